#include "fake_http_server.h"
#include "features/chat/drop_onboarding.h"
#include "live_app.h"
#include "live_backend.h"
#include "live_chat.h"
#include "qml_scene.h"

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

namespace {

QQuickItem* visibleBelow(QQuickItem* from, const QString& name)
{
    if (!from || !from->isVisible())
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem* child : from->childItems()) {
        if (QQuickItem* found = visibleBelow(child, name))
            return found;
    }
    return nullptr;
}

// The list's row (its delegate) whose message text reads `text`.
QQuickItem* rowWithText(QQuickItem* list, const QString& text)
{
    auto* content = list->property("contentItem").value<QQuickItem*>();
    for (QQuickItem* row : content->childItems()) {
        QQuickItem* shown = visibleBelow(row, u"messageText"_s);
        if (shown && shown->property("text").toString() == text)
            return row;
    }
    return nullptr;
}

QByteArray png()
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// A jump in the chat as the program shows it, on a signed-in application against the local
// backend, with the pictures of the rows on the way still loading.
class TestChatJumpViewLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<TestApplication> m_app;
    QString m_userId;

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_app = startLiveApp(*m_backend);
        m_userId = signInNewProfile(*m_backend, m_app->app());
        QVERIFY(!m_userId.isEmpty());
    }

    void cleanupTestCase() { m_app.reset(); }

    // The first jump to a replied message, into the older page it loads, lands it a fifth down
    // the list once the rows above have their heights: the reactions of the rows just loaded
    // arrive after the glide, and the pictures on the way load slowly.
    void firstJumpLandsOnceRowsSettle()
    {
        const QByteArray picture = png();
        FakeHttpServer pictures([&](const FakeHttpServer::Request&) {
            return FakeHttpServer::Reply{200, picture, 2500, "image/png"};
        });
        const QString other = m_backend->createProfileOrWarn();
        const QString community = createCommunity(*m_backend, other, {m_userId}, u"Jump lab"_s);
        QVERIFY(!community.isEmpty());
        m_app->app().preferences().setValue(chat::DropOnboarding::flagKey(community), true);
        const QString target = u"The message replied to"_s;
        // 40 older rows with a reaction each, the target among them; 60 newer rows, every other
        // one a picture; the user's reply to the target, newest.
        const QString targetId = m_backend->sqlOrWarn(
            u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
            "created_at) SELECT '%1', '%2', CASE WHEN n = 30 THEN '%3' ELSE 'Older ' || n END, "
            "now() - (300 - n) * interval '1 minute' FROM generate_series(0, 39) n; "
            "INSERT INTO public.community_message_reactions (message_id, user_id, emoji) "
            "SELECT id, '%2', '👍' FROM public.community_messages WHERE community_id = '%1'; "
            "INSERT INTO public.community_messages (community_id, sender_id, message_text, "
            "message_type, file_url, created_at) SELECT '%1', '%2', 'Line ' || n, "
            "CASE WHEN n % 2 = 0 THEN 'image' ELSE 'text' END, "
            "CASE WHEN n % 2 = 0 THEN '%4/p' || n || '.png' END, "
            "now() - (110 - n) * interval '1 minute' FROM generate_series(0, 59) n; "
            "SELECT id FROM public.community_messages WHERE community_id = '%1' AND "
            "message_text = '%3'"_s.arg(community, other, target, pictures.origin()));
        QVERIFY(!targetId.isEmpty());
        m_backend->sqlOrWarn(
            u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
            "reply_to_message_id) VALUES ('%1', '%2', 'The answer', '%3'); SELECT 'ok'"_s.arg(
                community, m_userId, targetId));

        QmlScene scene(
            routeScene(u"features/chat/CommunityMessagesScreen.qml"_s,
                       uR"({ communityId: "%1", profileId: "%2" })"_s.arg(community, m_userId)),
            {1280, 800});
        QQuickItem* content = scene.window().contentItem();
        QQuickItem* chip = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((chip = visibleBelow(content, u"replyChip"_s)), 20000);
        QQuickItem* list = visibleBelow(content, u"messageList"_s);
        QVERIFY(list);
        QTest::qWait(300);
        scene.click(chip);

        // The glide has ended and the reactions of the rows just loaded have arrived.
        QTest::qWait(1200);
        QVERIFY(waitForRest(list));
        QVERIFY(!pictures.requests().isEmpty());
        QQuickItem* row = rowWithText(list, target);
        QVERIFY(row);
        const qreal top = row->mapToItem(list, QPointF()).y();
        const qreal wanted = 0.2 * (list->height() - row->height());
        QVERIFY2(std::abs(top - wanted) <= 5,
                 qPrintable(u"top %1, wanted %2"_s.arg(top).arg(wanted)));
    }
};

QTEST_MAIN(TestChatJumpViewLive)
#include "tst_chat_jump_view_live.moc"
