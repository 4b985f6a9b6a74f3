/*
 * Loads small pieces of QML into a phone-sized window and checks what a user would see, trigger by
 * keys or taps, or hear from a screen reader. Each test builds its own scene, so no QML state
 * passes between tests or table rows; the application object made in initTestCase is what they
 * share, and it has to exist first. Items are found by object name, driven through properties, key
 * clicks or taps, and then read back as properties or signal counts. Slots ending in _data fill a
 * table, and Qt Test runs the matching slot once per row. The last test follows a tap on a profile
 * screen through to the opened drawer or the refusal notice.
 */
#include "application.h"
#include "control_names.h"
#include "fake_http_server.h"
#include "features/profiles/other_users_profile_screen.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

const QSize PhoneWindow{390, 844};

// Tells whether the named item exists and is effectively visible, which in Qt Quick also needs its
// parents to be visible. An item that isn't found counts as not shown, so a negated check passes
// both for a hidden item and for one that was never created.
bool shown(const test::QmlScene& scene, const QString& name)
{
    const QQuickItem* item = scene.item(name);
    return item && item->isVisible();
}

} // namespace

// The mini chat's views: the composer's two looks and keys, the header's status line and the
// bubble by kind.
class TestMiniChatViews : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestApplication> m_app;

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode redirects the standard writable locations to test directories. It comes before
        // the application is built, so that paths looked up during start-up are redirected too.
        QStandardPaths::setTestModeEnabled(true);
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
    }

    void composerLooks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("menuAndMic");
        QTest::addColumn<bool>("send");
        QTest::addColumn<bool>("sendEnabled");
        QTest::newRow("empty") << QString() << true << false << false;
        // Three spaces give the same look as an empty field: the text has to contain something
        // other than blanks before send replaces the menu and the microphone.
        QTest::newRow("only spaces") << u"   "_s << true << false << false;
        QTest::newRow("text") << u"hi"_s << false << true << true;
    }
    void composerLooks()
    {
        QFETCH(QString, text);
        QFETCH(bool, menuAndMic);
        QFETCH(bool, send);
        QFETCH(bool, sendEnabled);
        test::QmlScene scene("MiniComposer {}", PhoneWindow);
        QVERIFY(scene.root());
        // The text is set as a property, not typed, so this test depends on neither focus nor key
        // handling.
        scene.item(u"miniChatField"_s)->setProperty("text", text);
        QCOMPARE(shown(scene, u"miniChatMenu"_s), menuAndMic);
        QCOMPARE(shown(scene, u"miniChatMic"_s), menuAndMic);
        QCOMPARE(shown(scene, u"miniChatSend"_s), send);
        // The enabled state is compared only in rows that expect the send button to be visible;
        // the other rows' sendEnabled value is not read.
        if (send)
            QCOMPARE(scene.item(u"miniChatSend"_s)->isEnabled(), sendEnabled);
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // Enter sends; Shift+Enter starts a new line.
    void composerKeys()
    {
        test::QmlScene scene("MiniComposer {}", PhoneWindow);
        // The signal is declared in QML and has no C++ member to point to, hence the string form
        // of the spy.
        QSignalSpy sent(scene.root(), SIGNAL(send()));
        QQuickItem* field = scene.item(u"miniChatField"_s);
        // Key clicks are sent to the window, which passes them to the item with active focus.
        // Without this line the field would not be sure to get them.
        field->forceActiveFocus();
        QTest::keyClick(&scene.window(), Qt::Key_H);
        QTest::keyClick(&scene.window(), Qt::Key_I);
        QTest::keyClick(&scene.window(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(sent.size(), 0);
        QCOMPARE(field->property("text").toString(), u"hi\n"_s);
        QTest::keyClick(&scene.window(), Qt::Key_Return);
        QCOMPARE(sent.size(), 1);
        // Sending emits the signal and leaves the text alone: neither a second line break is added
        // nor the field cleared.
        QCOMPARE(field->property("text").toString(), u"hi\n"_s);
    }

    void headerStatus_data()
    {
        QTest::addColumn<bool>("typing");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("greenDot");
        QTest::newRow("typing and active") << true << true << u"Typing…"_s << true;
        // Typing decides the text even when the user is not active, while the dot follows active
        // alone.
        QTest::newRow("typing, not active") << true << false << u"Typing…"_s << false;
        QTest::newRow("active") << false << true << u"Active now"_s << true;
        QTest::newRow("neither") << false << false << u"Mini-chat"_s << false;
    }
    void headerStatus()
    {
        QFETCH(bool, typing);
        QFETCH(bool, active);
        QFETCH(QString, status);
        QFETCH(bool, greenDot);
        test::QmlScene scene(QByteArray("MiniChatHeader { username: 'ben'; mutedColor: 'gray'; ") +
                                 "typing: " + (typing ? "true" : "false") +
                                 "; active: " + (active ? "true" : "false") + " }",
                             PhoneWindow);
        QCOMPARE(scene.item(u"miniChatStatus"_s)->property("text").toString(), status);
        // The colour match is itself compared with the expected flag, so one line covers both the
        // green dot and the dot that must not be green.
        QCOMPARE(scene.item(u"miniChatStatusDot"_s)->property("color").value<QColor>() ==
                     QColor(u"#22c55e"_s),
                 greenDot);
        // No avatar: the person icon.
        QVERIFY(shown(scene, u"miniChatAvatarFallback"_s));
    }

    void bubbleByKind_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<double>("inset");
        // A negative height means that the row leaves the height unchecked.
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("spoken"); // what screen readers say for the bubble
        QTest::newRow("no type is text")
            << QByteArray("{message_text: 'hello'}") << false << u"miniBubble_text"_s << 12.0
            << -1.0 << u"User"_s << u"User: hello"_s;
        // The frame is the sticker's 170 plus the inset on both sides: 170 + 2 * 12 = 194. The GIF
        // row adds up the same way: 220 + 2 * 5 = 230.
        QTest::newRow("sticker") << QByteArray("{message_type: 'sticker', message_text: 'Sticker'}")
                                 << true << u"miniBubble_sticker"_s << 12.0 << 170.0 + 24
                                 << u"You"_s << u"You: Sticker"_s;
        QTest::newRow("gif") << QByteArray("{message_type: 'gif', message_text: 'GIF'}") << false
                             << u"miniBubble_gif"_s << 5.0 << 220.0 + 10 << u"User"_s
                             << u"User: GIF"_s;
        // The spoken name uses the word "Photo" here, not the caption, unlike the video row below,
        // which speaks its message text.
        QTest::newRow("photo with caption")
            << QByteArray("{message_type: 'photo', message_text: 'At the lake'}") << false
            << u"miniBubble_photo"_s << 5.0 << -1.0 << u"User"_s << u"User: Photo"_s;
        QTest::newRow("video as text")
            << QByteArray("{message_type: 'video', message_text: 'clip'}") << false
            << u"miniBubble_video"_s << 12.0 << -1.0 << u"User"_s << u"User: clip"_s;
        QTest::newRow("music without metadata")
            << QByteArray("{message_type: 'music', message_text: 'Song'}") << true
            << u"miniBubble_music"_s << 0.0 << 230.0 << u"You"_s << u"You: Song"_s;
    }
    void bubbleByKind()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, mine);
        QFETCH(QString, frame);
        QFETCH(double, inset);
        QFETCH(double, height);
        QFETCH(QString, label);
        // The parentheses around the message make QML read the braces as an object literal instead
        // of a block of statements.
        test::QmlScene scene("Item { width: 390; height: 600; MiniMessageBubble { services: "
                             "sceneServices; objectName: "
                             "'bubble'; width: 390; message: (" +
                                 message + "); isMine: " + (mine ? "true" : "false") + " } }",
                             PhoneWindow);
        QVERIFY2(scene.root(), qPrintable(scene.warnings().join(u'\n')));
        QQuickItem* bubble = scene.item(u"bubble"_s);
        QVERIFY(bubble);
        QCOMPARE(bubble->property("inset").toDouble(), inset);
        QQuickItem* box = scene.item(frame);
        QVERIFY2(box, qPrintable(frame));
        if (height > 0)
            QCOMPARE(box->height(), height);
        bool labelled = false;
        // The label is searched for by its text among all child items. Items without a text
        // property yield an empty string, which never equals a label.
        for (QQuickItem* item : scene.root()->findChildren<QQuickItem*>()) {
            if (item->property("text").toString() == label)
                labelled = true;
        }
        QVERIFY(labelled);
        // QTEST compares with the "spoken" column of the current row directly, so that column
        // needs no QFETCH.
        QTEST(test::accessibleNameOf(bubble), "spoken");
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // A tap on the song card shows the spinner while the preview is on its way and takes no
    // second tap meanwhile.
    void songCardBusyWhileLoading()
    {
        // Declared before the scene so that it is destroyed after it: the server is still there
        // for as long as the card may be loading.
        test::FakeHttpServer slow([](const test::FakeHttpServer::Request&) {
            return test::FakeHttpServer::Reply{200, QByteArray(2048, '\0'), 60000, "audio/mpeg"};
        });
        test::QmlScene scene("MiniMusicBubble { title: 'Song'; previewUrl: '" +
                                 (slow.origin() + u"/preview.mp3"_s).toUtf8() + "' }",
                             PhoneWindow);
        QQuickItem* toggle = scene.item(u"miniMusicToggle"_s);
        QVERIFY(toggle && !shown(scene, u"miniMusicBusy"_s));
        scene.click(toggle);
        QTRY_VERIFY(shown(scene, u"miniMusicBusy"_s));
        // The button's own text gives way to the spinner while loading.
        QVERIFY(toggle->property("text").toString().isEmpty());
        // If this tap were taken as a second toggle, the spinner could go away; it has to be still
        // there right after.
        scene.click(toggle);
        QVERIFY(shown(scene, u"miniMusicBusy"_s));
    }

    // The caption words of media messages show no caption; any other text does.
    void photoCaption()
    {
        for (const auto& [text, caption] :
             {std::pair{u"Photo"_s, false}, std::pair{u"At the lake"_s, true}}) {
            test::QmlScene scene(
                "MiniMessageBubble { services: sceneServices; width: 390; message: ({message_type: "
                "'photo', message_text: '" +
                    text.toUtf8() + "'}) }",
                PhoneWindow);
            bool shownCaption = false;
            for (QQuickItem* item : scene.root()->findChildren<QQuickItem*>()) {
                // Visibility matters as well as the text, because a hidden item may still hold the
                // caption word.
                if (item->property("text").toString() == text && item->isVisible())
                    shownCaption = true;
            }
            QCOMPARE(shownCaption, caption);
        }
    }

    // Another user's profile opens the mini chat sheet with that user; on the viewer's own
    // profile, or when the viewer is unknown, it says why instead.
    void profileOpensMiniChat()
    {
        struct Case
        {
            // Pasted into the QML source as it stands, so a string carries its own quotes and null
            // is the literal.
            QByteArray viewer;
            QString refusal; // empty: the mini chat opens
        };
        for (const Case& c :
             {Case{"'p-ava'", {}}, Case{"'p-ben'", u"You cannot mini-chat yourself."_s},
              Case{"null", u"Sign in to send a mini-chat."_s}}) {
            const QByteArray& viewer = c.viewer;
            // The user id is padded with spaces on purpose. It must still match the viewer 'p-ben'
            // in the second case, and reach the drawer as "p-ben" in the first.
            test::QmlScene scene("OtherUsersProfileScreen { services: sceneServices; userId: ' "
                                 "p-ben '; username: 'ben'; "
                                 "currentProfileId: " +
                                     viewer + " }",
                                 PhoneWindow);
            QQuickItem* button = scene.item(u"messageButton"_s);
            QVERIFY(button && button->isVisible());
            auto* state = scene.root()->findChild<OtherUsersProfileState*>();
            QVERIFY(state);
            // The spy is attached before the tap, so a notice sent at once is counted too.
            QSignalSpy notices(state, &OtherUsersProfileState::notice);
            scene.click(button);
            if (!c.refusal.isEmpty()) {
                QTRY_COMPARE(notices.count(), 1);
                QCOMPARE(notices.at(0).at(0).toString(), c.refusal);
                QVERIFY(!scene.root()->findChild<QObject*>(u"miniChatDrawer"_s));
                continue;
            }
            QObject* drawer = nullptr;
            // The lookup is repeated on each try because the drawer need not exist right after the
            // tap. The inner parentheses mark the assignment as intended, and the pointer found is
            // used below.
            QTRY_VERIFY((drawer = scene.root()->findChild<QObject*>(u"miniChatDrawer"_s)));
            const QVariantMap values = drawer->property("values").toMap();
            QCOMPARE(values.value(u"profileId"_s).toString(), u"p-ava"_s);
            QCOMPARE(values.value(u"otherUserId"_s).toString(), u"p-ben"_s);
            QCOMPARE(values.value(u"username"_s).toString(), u"ben"_s);
            // Opening may finish later than creation, so this is polled as well.
            QTRY_VERIFY(drawer->property("opened").toBool());
        }
    }
};

QTEST_MAIN(TestMiniChatViews)
#include "tst_mini_chat_views.moc"
