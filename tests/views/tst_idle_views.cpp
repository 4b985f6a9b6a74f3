// Nothing animates that cannot be seen: looping animations, repeating timers, Lottie
// animations and the games carousel run only while their item is visible and its window shown.

#include "qml_scene.h"
#include "test_platform.h"

#include <QStandardPaths>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// What keeps running below `root`, one line each (type and the object it sits in).
QStringList running(QObject* root)
{
    QStringList found;
    QList<QObject*> objects = root->findChildren<QObject*>();
    objects.prepend(root);
    for (QObject* object : std::as_const(objects)) {
        const QMetaObject* meta = object->metaObject();
        bool runs = false;
        if (object->inherits("QQuickAbstractAnimation"))
            runs = object->property("running").toBool();
        else if (object->inherits("QQmlTimer"))
            runs = object->property("running").toBool() && object->property("repeat").toBool();
        else if (meta->indexOfProperty("playing") >= 0 && meta->indexOfMethod("pause()") >= 0)
            runs = object->property("playing").toBool(); // LottieAnimation
        else if (meta->indexOfProperty("autoScrolling") >= 0)
            runs = object->property("autoScrolling").toBool(); // the games carousel's timer
        if (runs) {
            QString where = u"-"_s;
            if (QObject* owner = object->parent())
                where = owner->objectName() + u' ' +
                        QString::fromLatin1(owner->metaObject()->className());
            found.append(QString::fromLatin1(meta->className()) + u" in "_s + where);
        }
    }
    return found;
}

} // namespace

class TestIdleViews : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestApplication> m_app;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        m_app = std::make_unique<test::TestApplication>();
    }
    void cleanupTestCase() { m_app.reset(); }

    // The maintenance overlay's glow and dots run while it is open, never while it is closed.
    void closedOverlayRunsNothing()
    {
        test::QmlScene scene("Item { MaintenanceOverlay { objectName: \"overlay\"; "
                             "title: \"Under Maintenance\" } }");
        QVERIFY(scene.root());
        auto* overlay = scene.find(u"overlay"_s);
        QVERIFY2(running(scene.root()).isEmpty(), qPrintable(running(scene.root()).join(u'\n')));
        QMetaObject::invokeMethod(overlay, "open");
        QTRY_VERIFY(!running(scene.root()).isEmpty());
        QMetaObject::invokeMethod(overlay, "close");
        QTRY_VERIFY2(running(scene.root()).isEmpty(),
                     qPrintable(running(scene.root()).join(u'\n')));
    }

    // Views with looping decorations: they loop while shown, and stop when the view is hidden
    // (a page the route stack covers), when the window is hidden and when it is minimised.
    void hiddenViewRunsNothing_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QString>("how");
        const QList<QByteArray> views{
            "MorphSlider {}",
            "SearchBar {}",
            "CommunityHomeSkeleton {}",
            "AnimatedGradientOutline {}",
            "NavIcon { lottieAsset: \"qrc:/korvantis/assets/VeltoAi.json\" }",
            "GamesCatalogSection {}",
        };
        for (const QByteArray& view : views) {
            for (const QString& how : {u"item"_s, u"window"_s, u"minimised"_s}) {
                QTest::addRow("%s %s", view.left(view.indexOf(' ')).constData(), qPrintable(how))
                    << view << how;
            }
        }
    }
    void hiddenViewRunsNothing()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QString, how);
        test::QmlScene scene(qml);
        QVERIFY(scene.root());
        QTRY_VERIFY2(!running(scene.root()).isEmpty(), "nothing loops while shown");
        if (how == u"item"_s)
            scene.root()->setVisible(false);
        else if (how == u"window"_s)
            scene.window().hide();
        else
            scene.window().showMinimized();
        QTRY_VERIFY2(running(scene.root()).isEmpty(),
                     qPrintable(running(scene.root()).join(u'\n')));
        scene.root()->setVisible(true);
        scene.window().showNormal();
        QTRY_VERIFY2(!running(scene.root()).isEmpty(), "does not loop again once shown");
    }
};

QTEST_MAIN(TestIdleViews)
#include "tst_idle_views.moc"
