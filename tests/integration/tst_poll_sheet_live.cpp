/*
 * Loads the sheet in a QML scene, points its state object at a live client and follows one poll
 * from typed text to stored rows. The test steers the sheet through QML properties and invoked
 * methods, and fills in the poll through the C++ state found beneath it. The steps build on each
 * other: reopening must clear the draft before the real poll is typed, and the spies must exist
 * before the poll is created. The result is then checked in the signal, the snack bar and the
 * tables.
 */
#include "features/chat/rich/poll_creation_sheet.h"
#include "live_backend.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

// The poll sheet writing to the local backend: it cannot be closed while the inserts run, and
// hands the new poll to the chat once they are done.
class TestPollSheetLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<TestApplication> m_app;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        KORVANTIS_LIVE_BACKEND(m_backend);
        Application::prepareUiRuntime();
        m_app = std::make_unique<TestApplication>();
    }

    void cleanupTestCase() { m_app.reset(); }

    void createsAndStaysOpenWhileWriting()
    {
        // Declared before the scene and so destroyed after it, because the sheet's state gets a
        // context built on this raw pointer.
        auto client = m_backend->makeClient();
        // A community of its own lets the queries at the end find this run's poll by community id
        // alone.
        const QString community = u"c-"_s + uniqueSuffix();
        QmlScene scene(
            u"Item { PollCreationSheet { services: sceneServices; objectName: \"sheet\"; communityId: \"%1\" } }"_s
                .arg(community)
                .toUtf8());
        QObject* sheet = scene.find(u"sheet"_s);
        QVERIFY(sheet);
        auto* state = sheet->findChild<PollCreationSheetState*>();
        QVERIFY(state);
        state->setServices(ServicesContext(client.get()));
        // Opened, closed and opened again: the second opening starts afresh and still hands
        // its poll over.
        QVERIFY(QMetaObject::invokeMethod(sheet, "open"));
        QTRY_VERIFY(sheet->property("opened").toBool());
        // Leaves a question and a third option behind, so the empty question and the count of 2
        // after reopening prove a reset.
        state->setQuestion(u"draft"_s);
        state->addOption();
        QVERIFY(QMetaObject::invokeMethod(sheet, "close"));
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QVERIFY(QMetaObject::invokeMethod(sheet, "open"));
        QTRY_VERIFY(sheet->property("opened").toBool());
        QCOMPARE(state->question(), QString());
        QCOMPARE(state->optionCount(), 2);

        const QString question = u"Movie night %1?"_s.arg(uniqueSuffix());
        // The outer spaces must be gone from the poll handed over. The blank option between the
        // two real ones must be dropped, which moves Horror from index 2 to position 1.
        state->setQuestion(u"  "_s + question + u" "_s);
        state->addOption();
        state->setOptionText(0, u"Comedy"_s);
        state->setOptionText(1, u"   "_s);
        state->setOptionText(2, u"Horror"_s);
        // The sheet is held as a plain QObject, so its signal is looked up by signature at run
        // time.
        QSignalSpy created(sheet, SIGNAL(created(QVariant)));
        QSignalSpy snacks(state, &PollCreationSheetState::snackRequested);

        state->createPoll();
        QVERIFY(state->creating());
        QCOMPARE(sheet->property("closePolicy").toInt(), 0); // no automatic close
        QQuickItem* closeButton =
            findItem(sheet->property("contentItem").value<QQuickItem*>(), u"closeButton"_s);
        QVERIFY(closeButton);
        QVERIFY(!closeButton->isEnabled());
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QVERIFY(sheet->property("visible").toBool());
        state->createPoll(); // inert while the first runs

        QTRY_COMPARE(created.size(), 1);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        const QVariantMap poll = created[0][0].toMap();
        QCOMPARE(poll.value(u"question"_s).toString(), question);
        QCOMPARE(poll.value(u"options"_s).toStringList(), (QStringList{u"Comedy"_s, u"Horror"_s}));
        QCOMPARE(snacks.last()[0].toString(), u"Poll created successfully"_s);
        // The snack bar shows over the window after the sheet has gone.
        const auto* snackBar = sheet->findChild<QObject*>(u"snackBar"_s);
        QVERIFY(snackBar);
        QTRY_VERIFY(snackBar->property("visible").toBool());
        QCOMPARE(snackBar->property("text").toString(), u"Poll created successfully"_s);
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
        // Also shows that the second createPoll() wrote nothing: another poll in this community
        // would give Comedy:0,Comedy:0,Horror:1,Horror:1.
        QCOMPARE(m_backend->sqlOrWarn(
                     u"SELECT string_agg(o.option_text || ':' || o.position, ',' ORDER BY "
                     "o.position) FROM public.community_polls p JOIN public.community_poll_options "
                     "o ON o.poll_id = p.id WHERE p.community_id = '%1'"_s.arg(community)),
                 u"Comedy:0,Horror:1"_s);
        QCOMPARE(m_backend->sqlOrWarn(
                     u"SELECT id FROM public.community_polls WHERE community_id = '%1'"_s.arg(
                         community)),
                 poll.value(u"poll_id"_s).toString());
    }
};

// The scene has a window and takes key events, so the test needs a GUI application.
QTEST_MAIN(TestPollSheetLive)
#include "tst_poll_sheet_live.moc"
