// Details a person meets on the screens: what a face says while it waits, titles in line with
// their switches, boxes that wrap their hints, and nothing floating over a control.

#include "application.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QStandardPaths>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Every visible item below `item` (itself included) that `accepts` takes.
void collect(QQuickItem* item, const std::function<bool(QQuickItem*)>& accepts,
             QList<QQuickItem*>& found)
{
    if (!item->isVisible() || item->opacity() <= 0.01)
        return;
    if (accepts(item))
        found.append(item);
    for (QQuickItem* child : item->childItems())
        collect(child, accepts, found);
}

QList<QQuickItem*> shownTexts(QQuickItem* root)
{
    QList<QQuickItem*> found;
    collect(
        root, [](QQuickItem* item) { return item->inherits("QQuickText"); }, found);
    return found;
}

} // namespace

class TestScreenDetails : public QObject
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

    // While the chat checks whether the user may write, the composer is the bar itself, locked:
    // the hint "Write a message..." beside a lock-and-clock icon, 52 high, and no spinner.
    void composerWaitsAsTheLockedBar()
    {
        test::QmlScene scene("Item { ComposerFace { objectName: 'face'; width: 420;"
                             " permission: ({ checked: false, blockedFace: {} }) } }",
                             {420, 200});
        QQuickItem* waiting = scene.item(u"composerWaiting"_s);
        QVERIFY(waiting && waiting->isVisible());
        QCOMPARE(waiting->height(), 52.0);
        QStringList texts;
        for (QQuickItem* text : shownTexts(scene.item(u"face"_s)))
            texts.append(text->property("text").toString());
        QCOMPARE(texts, QStringList{u"Write a message..."_s});
        QList<QQuickItem*> spinners;
        collect(
            scene.root(), [](QQuickItem* item) { return item->inherits("QQuickBusyIndicator"); },
            spinners);
        QVERIFY(spinners.isEmpty());
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // Back from the bio editor with typed text asks before it drops it: "Cancel" keeps the page
    // and the text, "Yes, discard" leaves. Untouched, back leaves at once.
    void bioEditorAsksBeforeDroppingText()
    {
        test::QmlScene scene(
            test::routeScene(u"features/profiles/BioEditorScreen.qml"_s, u"{ profileId: 'p1' }"_s),
            {420, 800});
        QQuickItem* field = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((field = scene.item(u"bioField"_s)) && field->isVisible(), 10000);
        QTRY_VERIFY(field->hasActiveFocus());
        for (const char key : QByteArray("Hello there"))
            QTest::keyClick(&scene.window(), key);
        QTRY_COMPARE(field->property("text").toString(), u"Hello there"_s);

        QQuickItem* top = scene.window().contentItem();
        scene.click(scene.item(u"bioEditorBack"_s));
        QQuickItem* cancel = nullptr;
        QTRY_VERIFY((cancel = test::findItem(top, u"bioDiscardCancel"_s)) && cancel->isVisible());
        QVERIFY(test::waitForRest(cancel));
        scene.click(cancel);
        QTRY_VERIFY(!cancel->isVisible());
        // Checked once everything is still: a pop started by the press would have ended by then.
        QVERIFY(test::waitForRest(top));
        QQuickItem* page = scene.item(u"bioEditorScreen"_s);
        QVERIFY(page && page->isVisible());
        QCOMPARE(field->property("text").toString(), u"Hello there"_s);

        scene.click(scene.item(u"bioEditorBack"_s));
        QQuickItem* discard = nullptr;
        QTRY_VERIFY((discard = test::findItem(top, u"bioDiscardYes"_s)) && discard->isVisible());
        QVERIFY(test::waitForRest(discard));
        scene.click(discard);
        QTRY_VERIFY(!scene.item(u"bioEditorScreen"_s));
    }

    // A count stands with its noun in the singular for exactly one.
    void countsNameTheirNoun_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << u"0 members"_s;
        QTest::newRow("1") << 1 << u"1 member"_s;
        QTest::newRow("2") << 2 << u"2 members"_s;
        QTest::newRow("21") << 21 << u"21 members"_s;
    }
    void countsNameTheirNoun()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        test::QmlScene scene("Item { property int count: " + QByteArray::number(count) +
                             "; property string text: Ui.counted(count, 'member', 'members') }");
        QCOMPARE(scene.root()->property("text").toString(), text);
    }

    // A multi-line box (as the sheets hold) wraps a long hint onto lines of its own height
    // instead of cutting it with "...".
    void multiLineBoxWrapsItsHint()
    {
        test::QmlScene scene("Item { InputArea { objectName: 'box'; width: 220;"
                             " placeholderText: 'Tell us what happened, who was involved and"
                             " when it started' } }",
                             {420, 300});
        QQuickItem* box = scene.item(u"box"_s);
        QVERIFY(box);
        QList<QQuickItem*> hints;
        collect(
            box,
            [](QQuickItem* item) {
                return item->inherits("QQuickText") &&
                       item->property("text").toString().startsWith(u"Tell us"_s);
            },
            hints);
        QCOMPARE(hints.size(), 1);
        QQuickItem* hint = hints.first();
        QVERIFY(!hint->property("truncated").toBool());
        QVERIFY(hint->property("lineCount").toInt() > 1);
        QVERIFY(box->height() >= hint->property("contentHeight").toReal());
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    void controlTitlesSitBesideTheirSwitches_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("420") << QSize(420, 900);
        QTest::newRow("1400") << QSize(1400, 900);
    }
    // Every channel-control title is centred on its switch, one line or two.
    void controlTitlesSitBesideTheirSwitches()
    {
        QFETCH(QSize, size);
        test::QmlScene scene("Item { ChannelControlsState { id: controls }\n"
                             "  ChannelControlsSheet { objectName: 'sheet'; controls: controls }\n"
                             "  Component.onCompleted: { Ui.windowWidth = width;"
                             " Ui.windowHeight = height } }",
                             size);
        QObject* sheet = scene.find(u"sheet"_s);
        QVERIFY2(sheet, qPrintable(scene.warnings().join(u'\n')));
        QMetaObject::invokeMethod(sheet, "open");
        QQuickItem* top = scene.window().contentItem();
        QTRY_VERIFY(test::findItem(top, u"controlSwitch_is_public"_s));
        QVERIFY(test::waitForRest(top));
        const QVariantList switches =
            scene.root()->findChild<QObject*>()->property("switches").toList();
        QCOMPARE(switches.size(), 8);
        QStringList off;
        for (const QVariant& entry : switches) {
            QString key = entry.toMap().value(u"key"_s).toString();
            if (key.isEmpty())
                key = u"is_public"_s;
            QQuickItem* title = test::findItem(top, u"controlTitle_"_s + key);
            QQuickItem* toggle = test::findItem(top, u"controlSwitch_"_s + key);
            QVERIFY(title && toggle);
            // Where the lines are drawn inside the title's box.
            const qreal lines = title->property("contentHeight").toReal();
            const int align = title->property("verticalAlignment").toInt();
            const qreal top = align == Qt::AlignVCenter  ? (title->height() - lines) / 2
                              : align == Qt::AlignBottom ? title->height() - lines
                                                         : 0;
            const QRectF drawn = title->mapRectToScene(QRectF(0, top, title->width(), lines));
            const qreal gap = qAbs(drawn.center().y() - sceneRect(toggle).center().y());
            if (gap > 1.5)
                off.append(key + u": "_s + QString::number(gap));
        }
        QVERIFY2(off.isEmpty(), qPrintable(off.join(u'\n')));
    }
};

QTEST_MAIN(TestScreenDetails)
#include "tst_screen_details.moc"
