#include "fake_http_server.h"
#include "features/chat/drops/drop_onboarding.h"
#include "live_app.h"
#include "live_backend.h"
#include "live_chat.h"
#include "qml_scene.h"

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QTest>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

namespace {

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

// What the window shows of `item`: its box cut by every clipping item above it.
QRectF shownPart(QQuickItem* item)
{
    QRectF box = item->mapRectToScene(item->boundingRect());
    for (QQuickItem* above = item->parentItem(); above; above = above->parentItem()) {
        if (above->clip())
            box = box.intersected(above->mapRectToScene(above->boundingRect()));
    }
    return box;
}

// Turns the wheel over the middle of `list` by `turns` notches up, as a reader goes back.
void wheelUp(QQuickWindow& window, QQuickItem* list, int turns)
{
    const QPoint over = list->mapToScene(QPointF(list->width() / 2, list->height() / 2)).toPoint();
    for (int turn = 0; turn < turns; ++turn) {
        QWheelEvent wheel(over, window.mapToGlobal(over), {}, {0, 360}, Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&window, &wheel);
    }
}

// A chat shown by openChat().
struct ShownChat
{
    QString community;
    // The member who wrote its rows.
    QString other;
    std::unique_ptr<QmlScene> scene;
    QQuickItem* list = nullptr;
};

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

    // Another member's community named `name` with the user in it and the rows `rows` inserts
    // (SQL; %1 the community, %2 that member), its chat shown in a window of `size` and at rest
    // at its newest end, once the row reading `newest` is in the list.
    void openChat(const QString& name, const QString& rows, const QString& newest, QSize size,
                  ShownChat* shown)
    {
        shown->other = m_backend->createProfileOrWarn();
        shown->community = createCommunity(*m_backend, shown->other, {m_userId}, name);
        QVERIFY(!shown->community.isEmpty());
        m_app->app().preferences().setValue(chat::DropOnboarding::flagKey(shown->community), true);
        m_backend->sqlOrWarn(rows.arg(shown->community, shown->other) + u"; SELECT 'ok'"_s);
        shown->scene = std::make_unique<QmlScene>(
            routeScene(
                u"features/chat/screen/CommunityMessagesScreen.qml"_s,
                uR"({ communityId: "%1", profileId: "%2" })"_s.arg(shown->community, m_userId)),
            size);
        QQuickItem* content = shown->scene->window().contentItem();
        QTRY_VERIFY_WITH_TIMEOUT((shown->list = visibleBelow(content, u"messageList"_s)), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(rowWithText(shown->list, newest), 20000);
        QVERIFY(waitForRest(shown->list));
    }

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
            routeScene(u"features/chat/screen/CommunityMessagesScreen.qml"_s,
                       uR"({ communityId: "%1", profileId: "%2" })"_s.arg(community, m_userId)),
            {1280, 800});
        QQuickItem* content = scene.window().contentItem();
        QQuickItem* chip = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((chip = visibleBelow(content, u"replyChip"_s)), 20000);
        QQuickItem* list = visibleBelow(content, u"messageList"_s);
        QVERIFY(list);
        QVERIFY(waitForRest(list));
        scene.click(chip);

        // The reactions of the rows just loaded have arrived (the target shows its own), then
        // the glide and the rows settle.
        QTRY_VERIFY_WITH_TIMEOUT(rowWithText(list, target) &&
                                     visibleBelow(rowWithText(list, target), u"reactionPill"_s),
                                 10000);
        QVERIFY(waitForRest(list));
        QVERIFY(!pictures.requests().isEmpty());
        QQuickItem* row = rowWithText(list, target);
        QVERIFY(row);
        const qreal top = row->mapToItem(list, QPointF()).y();
        const qreal wanted = 0.2 * (list->height() - row->height());
        QVERIFY2(std::abs(top - wanted) <= 5,
                 qPrintable(u"top %1, wanted %2"_s.arg(top).arg(wanted)));
    }

    // The newest end stays in view for the reader there while a tall row arrives (its height
    // is known only once it is laid out), and one's own send brings the list to it from far up.
    void newestEndFollowsArrivalsAndOwnSends()
    {
        ShownChat chat;
        openChat(u"End lab"_s,
                 u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
                 "created_at) SELECT '%1', '%2', 'Row ' || n, now() - (100 - n) * interval "
                 "'1 minute' FROM generate_series(0, 59) n"_s,
                 u"Row 59"_s, {1280, 800}, &chat);
        if (QTest::currentTestFailed())
            return;
        QmlScene& scene = *chat.scene;
        QQuickItem* list = chat.list;
        const auto endInView = [&] {
            return list->property("contentHeight").toReal() + list->property("originY").toReal() -
                       list->property("contentY").toReal() - list->height() <=
                   2;
        };
        QTRY_VERIFY(endInView());

        QString tall = u"Tall"_s;
        while (tall.size() < 1200)
            tall += u" line after line"_s;
        m_backend->sqlOrWarn(
            u"INSERT INTO public.community_messages (community_id, sender_id, message_text) "
            "VALUES ('%1', '%2', '%3'); SELECT 'ok'"_s.arg(chat.community, chat.other, tall));
        QTRY_VERIFY_WITH_TIMEOUT(rowWithText(list, tall.left(280) + u"..."_s), 10000);
        QVERIFY(waitForRest(list));
        QTRY_VERIFY(endInView());

        // Far up, by the wheel, as a reader goes back.
        wheelUp(scene.window(), list, 12);
        QVERIFY(waitForRest(list));
        QVERIFY(!endInView());

        QQuickItem* field = visibleBelow(scene.window().contentItem(), u"composerField"_s);
        QVERIFY(field);
        scene.click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        for (const char key : QByteArrayLiteral("From far up"))
            QTest::keyClick(&scene.window(), key);
        QTest::keyClick(&scene.window(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(rowWithText(list, u"From far up"_s), 10000);
        QVERIFY(waitForRest(list));
        QTRY_VERIFY(endInView());
    }

    // At a narrow window, read a little way up from the newest end: the "scroll to bottom" pill
    // shows and covers no part of a row, so a voice message's player below it stays usable.
    void scrollPillCoversNoRow()
    {
        // Text rows with a voice note every third row.
        ShownChat chat;
        openChat(u"Pill lab"_s,
                 u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
                 "message_type, file_url, created_at) SELECT '%1', '%2', "
                 "CASE WHEN n % 3 = 0 THEN '' ELSE 'Row ' || n END, "
                 "CASE WHEN n % 3 = 0 THEN 'voice_note' ELSE 'text' END, "
                 "CASE WHEN n % 3 = 0 THEN 'http://127.0.0.1:9/voice' || n || '.m4a' END, "
                 "now() - (100 - n) * interval '1 minute' FROM generate_series(0, 59) n"_s,
                 u"Row 59"_s, {420, 800}, &chat);
        if (QTest::currentTestFailed())
            return;
        QQuickItem* list = chat.list;

        wheelUp(chat.scene->window(), list, 1);
        QQuickItem* pill = nullptr;
        QTRY_VERIFY(
            (pill = visibleBelow(chat.scene->window().contentItem(), u"scrollToBottomButton"_s)));
        QVERIFY(waitForRest(list));

        const QRectF pillBox = pill->mapRectToScene(pill->boundingRect());
        auto* rows = list->property("contentItem").value<QQuickItem*>();
        int voices = 0;
        for (QQuickItem* row : rows->childItems()) {
            if (!row->isVisible())
                continue;
            if (visibleBelow(row, u"audioPlayButton"_s))
                ++voices;
            const QRectF shown = shownPart(row);
            QVERIFY2(!shown.intersects(pillBox),
                     qPrintable(u"a row shown at %1,%2 %3x%4 lies under the pill"_s.arg(shown.x())
                                    .arg(shown.y())
                                    .arg(shown.width())
                                    .arg(shown.height())));
        }
        QVERIFY(voices > 0);
    }
};

QTEST_MAIN(TestChatJumpViewLive)
#include "tst_chat_jump_view_live.moc"
