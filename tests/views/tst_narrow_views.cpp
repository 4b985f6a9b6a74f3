// Screens in a narrow window (a phone, or a small desktop window): texts keep to the cards that
// hold them and show whole, and the page scrolls to what lies below the window's edge.

#include "application.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <QTest>
#include <QWheelEvent>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool isA(const QObject* object, const char* className)
{
    return object->inherits(className);
}

// Every shown text below `item` that leaves `card` or is cut short, one line each.
void collectCutTexts(QQuickItem* item, const QRectF& card, QStringList& cut)
{
    if (!item->isVisible() || item->opacity() <= 0.01)
        return;
    if (isA(item, "QQuickText") && !item->property("text").toString().isEmpty()) {
        const QRectF drawn =
            item->mapRectToScene(QRectF(0, 0, item->property("contentWidth").toReal(),
                                        item->property("contentHeight").toReal()));
        if (!card.adjusted(-1, -1, 1, 1).contains(drawn) || item->property("truncated").toBool())
            cut.append(item->property("text").toString());
    }
    for (QQuickItem* child : item->childItems())
        collectCutTexts(child, card, cut);
}

} // namespace

class TestNarrowViews : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestApplication> m_app;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Application::prepareUiRuntime(); // the program's fonts: the texts take their own room
        m_app = std::make_unique<test::TestApplication>();
    }
    void cleanupTestCase() { m_app.reset(); }

    // The texts of a card show whole and inside it in a narrow window: the card grows with
    // the lines they wrap to.
    void cardTextsShowWhole_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QString>("card");
        QTest::newRow("no links yet") << u"features/profiles/ProfileLinksScreen.qml"_s
                                      << u"{ profileId: 'p1' }"_s << u"noLinksCard"_s;
        for (const QString& card :
             {u"reportsCard"_s, u"developerCard"_s, u"airdropCard"_s, u"supportCard"_s})
            QTest::newRow(qPrintable(u"partner hub "_s + card))
                << u"features/earnings/PartnerDashboardScreen.qml"_s << u"{}"_s << card;
    }
    void cardTextsShowWhole()
    {
        QFETCH(QString, page);
        QFETCH(QString, properties);
        QFETCH(QString, card);
        test::QmlScene scene(test::routeScene(page, properties), {360, 800});
        QQuickItem* item = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((item = scene.item(card)) && item->isVisible(), 10000);
        QVERIFY(test::waitForRest(scene.root()));
        QStringList cut;
        collectCutTexts(item, sceneRect(item), cut);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

    // The mouse wheel over the help centre's empty problem field scrolls the page, so that
    // "Send request" below it comes into reach.
    void helpCentreScrollsUnderTheWheel()
    {
        test::QmlScene scene(test::routeScene(u"features/profiles/HelpCentreScreen.qml"_s, u"{}"_s),
                             {420, 900});
        QQuickItem* field = nullptr;
        QTRY_VERIFY((field = scene.item(u"helpProblemField"_s)) && field->isVisible());
        QVERIFY(test::waitForRest(scene.root()));
        QQuickItem* page = nullptr;
        for (QQuickItem* item = field->parentItem(); item; item = item->parentItem())
            if (isA(item, "QQuickFlickable"))
                page = item; // the outermost
        QVERIFY(page);
        QVERIFY(page->property("contentHeight").toReal() > page->height());
        const QPointF at = field->mapToScene(QPointF(field->width() / 2, 20));
        QVERIFY(at.y() < scene.window().height());
        QWheelEvent wheel(at, scene.window().mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(&scene.window(), &wheel);
        QTRY_VERIFY(page->property("contentY").toReal() > 1);
    }
};

QTEST_MAIN(TestNarrowViews)
#include "tst_narrow_views.moc"
