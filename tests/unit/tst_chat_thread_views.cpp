#include "features/chat/composer/composer_state.h"
#include "features/chat/screen/community_messages_screen.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QQuickItem>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// The thread drawer and the report sheet over a chat without a backend, with the role given.
QByteArray sheetsScene(const QString& role, const QString& me)
{
    return uR"(
Item {
    id: root
    property var snacks: []
    readonly property var chat: ({ communityId: "c1", me: "%2", permission: { myRole: "%1" } })
    ThreadDrawer { services: sceneServices; objectName: "drawer"; chat: root.chat }
    ReportSheet { services: sceneServices;
        objectName: "report"
        chat: root.chat
        onSnackRequested: (text, isError) => root.snacks = root.snacks.concat([text])
    }
})"_s.arg(role, me)
        .toUtf8();
}

// The viewer with a pins object recording what it toggled.
const QByteArray ViewerScene = R"(
Item {
    property alias toggled: pinsObject.toggled
    QtObject {
        id: pinsObject
        property var toggled: []
        function toggle(id) { toggled = toggled.concat([id]) }
    }
    ChatMediaViewerScreen {
        objectName: "viewer"
        anchors.fill: parent
        urls: ["qrc:/korvantis/assets/3.png"]
        pins: pinsObject
        pinMessageId: "m7"
    }
})";

bool shown(QQuickItem* item)
{
    return item && item->isVisible();
}

} // namespace

class TstChatThreadViews : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestApplication> m_app;

    static QQuickItem* inWindow(test::QmlScene& scene, const QString& name)
    {
        return test::findItem(scene.window().contentItem(), name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
    }
    void cleanupTestCase() { m_app.reset(); }

    // Where only admins comment, a member sees the lock line and no composer; an admin or the
    // owner gets the composer.
    void adminOnlyComposer_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("adminOnly");
        QTest::addColumn<bool>("composer");
        QTest::newRow("member, admin-only") << u"member"_s << true << false;
        QTest::newRow("admin, admin-only") << u"admin"_s << true << true;
        QTest::newRow("owner, admin-only") << u"owner"_s << true << true;
        QTest::newRow("member, open") << u"member"_s << false << true;
    }
    void adminOnlyComposer()
    {
        QFETCH(QString, role);
        QFETCH(bool, adminOnly);
        QFETCH(bool, composer);
        test::QmlScene scene(sheetsScene(role, u"u1"_s));
        auto* drawer = scene.find(u"drawer"_s);
        QVERIFY(drawer);
        QMetaObject::invokeMethod(
            drawer, "openFor",
            Q_ARG(QVariant, QVariantMap({{u"id"_s, u"m1"_s},
                                         {u"message_text"_s, u""_s},
                                         {u"thread_admin_only"_s, adminOnly}})));
        QTRY_VERIFY(drawer->property("opened").toBool());
        QCOMPARE(shown(inWindow(scene, u"threadComposer"_s)), composer);
        QCOMPARE(inWindow(scene, u"threadField"_s)->property("placeholderText").toString(),
                 u"Add a reply to thread..."_s);
        QCOMPARE(shown(inWindow(scene, u"threadLocked"_s)), !composer);
        QCOMPARE(inWindow(scene, u"threadTitle"_s)->property("text").toString(), u"Drop Moment"_s);
        // No backend: the thread reads as empty.
        QTRY_VERIFY(shown(inWindow(scene, u"threadEmpty"_s)));
        QCOMPARE(inWindow(scene, u"threadEmpty"_s)->property("text").toString(),
                 u"No comments in thread yet.\nStart the conversation below!"_s);
        QVERIFY(scene.warnings().isEmpty());
    }

    // Spaces alone post nothing and stay in the field; a row without an id opens nothing.
    void spacesStayInTheField()
    {
        test::QmlScene scene(sheetsScene(u"member"_s, u"u1"_s));
        auto* drawer = scene.find(u"drawer"_s);
        QMetaObject::invokeMethod(drawer, "openFor",
                                  Q_ARG(QVariant, QVariantMap({{u"id"_s, u""_s}})));
        QTest::qWait(50);
        QVERIFY(!drawer->property("opened").toBool());
        QMetaObject::invokeMethod(drawer, "openFor",
                                  Q_ARG(QVariant, QVariantMap({{u"id"_s, u"m1"_s}})));
        QTRY_VERIFY(drawer->property("opened").toBool());
        QQuickItem* field = inWindow(scene, u"threadField"_s);
        field->setProperty("text", u"   "_s);
        scene.click(inWindow(scene, u"threadSend"_s));
        QCOMPARE(field->property("text").toString(), u"   "_s);
    }

    // The field shows what was typed in a thread whenever that thread opens again, and nothing
    // of it in another thread or in another drawer's other thread.
    void fieldTakesItsThreadsDraft()
    {
        test::QmlScene scene(sheetsScene(u"member"_s, u"u1"_s));
        auto* drawer = scene.find(u"drawer"_s);
        // Drafts outlive the process: threads of this run's own, so no earlier run's text shows.
        const QString one = u"draft-1-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString two = u"draft-2-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const auto openThread = [&](const QString& id) {
            QMetaObject::invokeMethod(drawer, "openFor",
                                      Q_ARG(QVariant, QVariantMap({{u"id"_s, id}})));
            return inWindow(scene, u"threadField"_s)->property("text").toString();
        };
        QCOMPARE(openThread(one), QString());
        inWindow(scene, u"threadField"_s)->setProperty("text", u"to be finished"_s);
        QCOMPARE(openThread(two), QString());
        QCOMPARE(openThread(one), u"to be finished"_s);
        test::QmlScene other(sheetsScene(u"member"_s, u"u2"_s));
        QMetaObject::invokeMethod(other.find(u"drawer"_s), "openFor",
                                  Q_ARG(QVariant, QVariantMap({{u"id"_s, one}})));
        QCOMPARE(test::findItem(other.window().contentItem(), u"threadField"_s)
                     ->property("text")
                     .toString(),
                 QString());
        QVERIFY(scene.warnings().isEmpty());
    }

    // A report that cannot be sent says so in the sheet, which stays open with its reason.
    void reportNotSentKeepsTheSheet()
    {
        test::QmlScene scene(sheetsScene(u"member"_s, QString()));
        auto* sheet = scene.find(u"report"_s);
        QMetaObject::invokeMethod(
            sheet, "openFor",
            Q_ARG(QVariant, QVariantMap({{u"id"_s, u"m1"_s}, {u"sender_id"_s, u"s1"_s}})));
        QTRY_VERIFY(sheet->property("opened").toBool());
        QStringList labels;
        for (const char* code : {"harassment", "spam", "hate_speech", "misinformation", "other"})
            labels << inWindow(scene, u"reportReason_"_s + QLatin1String(code))
                          ->property("text")
                          .toString();
        QCOMPARE(labels, QStringList({u"HARASSMENT"_s, u"SPAM"_s, u"HATE SPEECH"_s,
                                      u"MISINFORMATION"_s, u"OTHER"_s}));
        scene.click(inWindow(scene, u"reportReason_spam"_s));
        scene.click(inWindow(scene, u"reportSubmit"_s));
        QTRY_VERIFY(shown(inWindow(scene, u"reportFailure"_s)));
        QCOMPARE(inWindow(scene, u"reportFailure"_s)->property("text").toString(),
                 u"Could not send the report."_s);
        QVERIFY(sheet->property("opened").toBool());
        auto* report = sheet->property("report").value<QObject*>();
        QCOMPARE(report->property("reason").toString(), u"spam"_s);
        QVERIFY(scene.root()->property("snacks").toList().isEmpty());
    }

    // A tapped picture opens the viewer over the chat with reply (which sets the composer's reply
    // target), save and forward (the forward page opens over the viewer with the row's payload,
    // and the viewer is still there once it closes); without the chat's pins there is no Pin. A
    // picture row without a locator opens nothing.
    void chatOpensTheViewer()
    {
        test::QmlScene scene(
            "CommunityMessagesScreen { services: sceneServices; communityId: \"c1\" }");
        const QVariantMap row{{u"id"_s, u"m1"_s},
                              {u"message_type"_s, u"image"_s},
                              {u"media_url"_s, u"qrc:/korvantis/assets/3.png"_s}};
        QQuickItem* top = scene.window().contentItem();
        QMetaObject::invokeMethod(scene.root(), "openMediaViewer", Q_ARG(QVariant, row),
                                  Q_ARG(QVariant, QStringList()), Q_ARG(QVariant, 0));
        QTest::qWait(50);
        QVERIFY(!test::findItem(top, u"mediaPager"_s));
        QMetaObject::invokeMethod(scene.root(), "openMediaViewer", Q_ARG(QVariant, row),
                                  Q_ARG(QVariant, QStringList{u"qrc:/korvantis/assets/3.png"_s}),
                                  Q_ARG(QVariant, 0));
        QTRY_VERIFY(test::findItem(top, u"mediaPager"_s));
        QVERIFY(shown(test::findItem(top, u"mediaActionReply"_s)));
        QVERIFY(shown(test::findItem(top, u"mediaActionSave"_s)));
        QVERIFY(!shown(test::findItem(top, u"mediaActionPin"_s)));
        scene.click(test::findItem(top, u"mediaActionReply"_s));
        auto* chat = scene.root()->findChild<CommunityMessagesScreenState*>();
        QVERIFY(chat && chat->composer());
        QCOMPARE(chat->composer()->replyingTo().value(u"id"_s).toString(), u"m1"_s);

        scene.click(test::findItem(top, u"mediaActionForward"_s));
        QQuickItem* forward = nullptr;
        QTRY_VERIFY((forward = test::findItem(top, u"messageForwardScreen"_s)));
        QVERIFY(test::findItem(top, u"mediaPager"_s));
        const QVariantMap payload = forward->property("payload").toMap();
        QCOMPARE(payload.value(u"files"_s).toStringList(),
                 QStringList{u"qrc:/korvantis/assets/3.png"_s});
        QCOMPARE(payload.value(u"mimeType"_s).toString(), u"image/*"_s);
        QMetaObject::invokeMethod(forward, "_close");
        QTRY_VERIFY(!test::findItem(top, u"messageForwardScreen"_s));
        QVERIFY(shown(test::findItem(top, u"mediaActionForward"_s)));
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // The viewer's Pin toggles the message through the chat's pins.
    void viewerPinsThroughPins()
    {
        test::QmlScene scene(ViewerScene);
        QQuickItem* pin = scene.item(u"mediaActionPin"_s);
        QVERIFY(shown(pin));
        scene.click(pin);
        QCOMPARE(scene.root()->property("toggled").toStringList(), QStringList{u"m7"_s});
        scene.find(u"viewer"_s)->setProperty("pins", QVariant::fromValue(nullptr));
        QVERIFY(!shown(scene.item(u"mediaActionPin"_s)));
    }
};

QTEST_MAIN(TstChatThreadViews)
#include "tst_chat_thread_views.moc"
