#include "application.h"
#include "live_app.h"
#include "live_backend.h"
#include "live_seed.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

namespace {

QQuickItem* inWindow(QmlScene& scene, const QString& name)
{
    return findItem(scene.window().contentItem(), name);
}

} // namespace

// The thread drawer, the report sheet and the media viewer as the program shows them, on an
// application whose backend is the local one.
class TstChatThreadViewsLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<TestApplication> m_app;
    QString m_owner;
    QString m_member;
    QString m_community;
    QString m_message;

    QString sql(const QString& statement) { return m_backend->sqlOrWarn(statement); }

    QByteArray scene(const QString& me, const QString& role) const
    {
        return uR"(
Item {
    id: root
    readonly property var chat: ({ communityId: "%1", me: "%2", permission: { myRole: "%3" } })
    ThreadDrawer { services: sceneServices; objectName: "drawer"; chat: root.chat }
    ReportSheet { services: sceneServices; objectName: "report"; chat: root.chat }
})"_s.arg(m_community, me, role)
            .toUtf8();
    }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_app = startLiveApp(*m_backend);
        QVERIFY(m_app->app().backend());
        QString ownerName;
        QString memberName;
        m_owner = m_backend->createProfileOrWarn(&ownerName);
        m_member = m_backend->createProfileOrWarn(&memberName);
        m_community = CommunitySeed(u"Thread views"_s).owner(m_owner).create(*m_backend);
        m_message =
            sql(u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
                "message_type, thread_admin_only) VALUES ('%1', '%2', 'Meetup on Friday?', 'text', "
                "false) RETURNING id"_s.arg(m_community, m_owner));
        QVERIFY(!m_message.isEmpty());
        QVERIFY(!sql(u"INSERT INTO public.message_threads (message_id, community_id, sender_id, "
                     "comment_text, reply_to_username, created_at) VALUES "
                     "('%1', '%2', '%3', 'Count me in!', NULL, now() - interval '3 minutes'), "
                     "('%1', '%2', '%4', 'Great, see you there', '%5', "
                     "now() - interval '2 minutes'); SELECT 'ok'"_s.arg(
                         m_message, m_community, m_member, m_owner, memberName))
                     .isEmpty());
    }

    void cleanupTestCase() { m_app.reset(); }

    // The drawer shows the thread oldest first with the answer's quote chip, and a comment
    // typed into it is stored once and shown.
    void drawerShowsAndPosts()
    {
        QmlScene view(scene(m_member, u"member"_s), {390, 844});
        auto* drawer = view.find(u"drawer"_s);
        QMetaObject::invokeMethod(
            drawer, "openFor",
            Q_ARG(QVariant, QVariantMap({{u"id"_s, m_message},
                                         {u"message_text"_s, u"Meetup on Friday?"_s}})));
        auto* thread = drawer->property("thread").value<QObject*>();
        const auto comments = [thread] {
            return thread->property("comments").value<QObject*>()->property("count").toInt();
        };
        QTRY_COMPARE(comments(), 2);
        QTRY_VERIFY(inWindow(view, u"threadComments"_s)->property("count").toInt() == 2);
        QTest::qWait(400); // the drawer's slide-in
        view.shoot(u"ThreadDrawer"_s);

        QQuickItem* field = inWindow(view, u"threadField"_s);
        const QString text = u"Bringing snacks "_s + uniqueSuffix();
        field->setProperty("text", text);
        view.click(inWindow(view, u"threadSend"_s));
        QCOMPARE(field->property("text").toString(), QString());
        QTRY_COMPARE(comments(), 3);
        QCOMPARE(sql(u"SELECT count(*) FROM public.message_threads WHERE comment_text = '%1'"_s.arg(
                     text)),
                 u"1"_s);
        QVERIFY2(view.warnings().isEmpty(), qPrintable(view.warnings().join(u'\n')));
    }

    // Reported from the sheet: the row is stored and the sheet closes.
    void reportFromTheSheet()
    {
        QmlScene view(scene(m_member, u"member"_s), {390, 844});
        auto* sheet = view.find(u"report"_s);
        QMetaObject::invokeMethod(
            sheet, "openFor",
            Q_ARG(QVariant, QVariantMap({{u"id"_s, m_message}, {u"sender_id"_s, m_owner}})));
        QTRY_VERIFY(sheet->property("opened").toBool());
        view.click(inWindow(view, u"reportReason_spam"_s));
        QTest::qWait(400);
        view.shoot(u"ReportSheet"_s);
        view.click(inWindow(view, u"reportSubmit"_s));
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(sql(u"SELECT category FROM public.user_reports WHERE content_id = '%1' AND "
                     "reporter_id = '%2'"_s.arg(m_message, m_member)),
                 u"spam"_s);
    }

    // The viewer with two pages and every action (for the screens).
    void mediaViewer()
    {
        QmlScene view(R"(
ChatMediaViewerScreen {
    urls: ["qrc:/korvantis/assets/3.png", "qrc:/korvantis/assets/5.png"]
    replyCallback: _ => {}
    saveCallback: _ => {}
    forwardCallback: _ => {}
    pins: QtObject { function toggle(id) {} }
    pinMessageId: "m1"
})",
                      {390, 844});
        QTRY_VERIFY(view.item(u"mediaHeading"_s));
        QCOMPARE(view.item(u"mediaHeading"_s)->property("text").toString(), u"1 / 2"_s);
        QVERIFY(view.item(u"mediaActionPin"_s)->isVisible());
        QTest::qWait(300);
        view.shoot(u"ChatMediaViewerScreen"_s);
    }
};

QTEST_MAIN(TstChatThreadViewsLive)
#include "tst_chat_thread_views_live.moc"
