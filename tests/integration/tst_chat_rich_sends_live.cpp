/*
 * Sends GIFs, a meme, a poll, an event and links through real chat screens against a live backend,
 * then checks the timeline rows, the notices or signals, and mostly the stored database rows too.
 * One community with an owner and one member is made up front and shared by the tests, so rows
 * from earlier tests stay in it. Each test opens its own chats and waits for the permission, and
 * where needed for the realtime join, before it sends. Searches therefore mostly go by values that
 * are unique to the run or to the test.
 */
#include "features/chat/composer/composer_state.h"
#include "features/chat/composer/message_sender.h"
#include "features/chat/composer/rich_sends.h"
#include "features/chat/composer/send_permission_loader.h"
#include "features/chat/screen/community_messages_screen.h"
#include "features/chat/timeline/chat_realtime.h"
#include "features/chat/timeline/chat_timeline.h"
#include "live_backend.h"
#include "live_chat.h"

#include <QSignalSpy>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;
using korvantis::test::OpenChat;

namespace {

// The timeline's rows whose `column` is `value`; storedOnly leaves pending copies out.
int rowsWith(const ChatTimeline& timeline, const QString& column, const QString& value,
             bool storedOnly = false)
{
    int count = 0;
    for (const TimelineEntry& entry : timeline.rows().entries()) {
        // A row without the pending key reads as false, so it counts as stored. Values are
        // compared as strings, so an empty `value` would also match rows that lack the column.
        if (entry.row.value(column).toString() == value &&
            (!storedOnly || !entry.row.value(u"__pending"_s).toBool()))
            ++count;
    }
    return count;
}

} // namespace

class TstChatRichSendsLive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A failed check here stops the tests from running, but Qt Test still calls cleanupTestCase.
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_owner = m_backend->createProfileOrWarn();
        m_member = m_backend->createProfileOrWarn();
        // Has to be set before the refusal below, whose name and URL pattern are both built from
        // it.
        m_suffix = test::uniqueSuffix();
        m_community = test::createCommunity(*m_backend, m_owner, {m_member}, u"Rich sends"_s);
        QVERIFY(!m_community.isEmpty());
        // Inserts whose media_url starts with "https://reject-<suffix>" fail in the database.
        QVERIFY(test::refuseRows(*m_backend, u"reject_"_s + m_suffix, u"community_messages"_s,
                                 u"INSERT"_s,
                                 u"NEW.media_url LIKE 'https://reject-%1%%'"_s.arg(m_suffix)));
    }

    void cleanupTestCase()
    {
        // Both guards cover a setup that stopped early: without a backend there is nothing to
        // call, and without a suffix no refusal was named.
        if (m_backend && !m_suffix.isEmpty())
            test::dropRefusal(*m_backend, u"reject_"_s + m_suffix, u"community_messages"_s);
    }

    // A GIF shows its pending copy at once, which the stored row replaces; the other chat sees
    // one row, and the database holds one with an empty metadata map.
    void gifIsStoredOnce()
    {
        OpenChat sender = open(m_owner);
        OpenChat reader = open(m_member);
        // The reader must be joined before the send, or the row could be inserted before it
        // listens.
        QTRY_VERIFY(reader.screen->realtime()->isJoined());
        QTRY_VERIFY(sender.screen->permission()->canSendMessages());
        QTRY_VERIFY(!sender.screen->timeline()->loading());

        // Nothing in these tests inserts a message with this id. It only has to come back
        // unchanged in reply_to_message_id at the end.
        const QVariantMap replyTarget{{u"id"_s, u"00000000-0000-4000-8000-000000000007"_s},
                                      {u"message_text"_s, u"the question"_s}};
        sender.screen->composer()->setReplyingTo(replyTarget);
        const QString url = u"https://media.example/"_s + test::uniqueSuffix() + u".gif"_s;
        sender.screen->sends()->sendGif(url);
        // A plain compare, with no event loop run since the send: the copy must be in the
        // timeline, and the reply target cleared, by the time sendGif returns.
        QCOMPARE(rowsWith(*sender.screen->timeline(), u"media_url"_s, url), 1);
        QVERIFY(sender.screen->composer()->replyingTo().isEmpty());

        QTRY_COMPARE(rowsWith(*sender.screen->timeline(), u"media_url"_s, url, true), 1);
        // Counts pending copies too. Together with the line above, a total of 1 shows that the
        // stored row took the copy's place instead of joining it.
        QCOMPARE(rowsWith(*sender.screen->timeline(), u"media_url"_s, url), 1);
        QTRY_COMPARE(rowsWith(*reader.screen->timeline(), u"media_url"_s, url, true), 1);
        // With a count of 1, each min() is simply that row's value. A NULL in any column would
        // make the whole string NULL, so the compare also proves the columns are filled.
        QCOMPARE(m_backend->sqlOrWarn(
                     u"SELECT count(*) || ' ' || min(message_type) || ' ' || min(message_text) "
                     "|| ' ' || min(metadata::text) || ' ' || min(reply_to_message_id) FROM "
                     "public.community_messages WHERE media_url = '%1'"_s.arg(url)),
                 u"1 gif GIF {} "_s + replyTarget.value(u"id"_s).toString());
    }

    // A meme is stored with its file name as the text, and its arrival is announced to both
    // chats (which play it when autoplay is on).
    void memeArrivesLive()
    {
        OpenChat sender = open(m_owner);
        OpenChat reader = open(m_member);
        QTRY_VERIFY(sender.screen->realtime()->isJoined());
        QTRY_VERIFY(reader.screen->realtime()->isJoined());
        QTRY_VERIFY(sender.screen->permission()->canSendMessages());
        // The spies are attached after the joins and before the send, so they cannot miss the
        // arrival.
        QSignalSpy heard(reader.screen->realtime(), &ChatRealtime::memeArrived);
        QSignalSpy ownHeard(sender.screen->realtime(), &ChatRealtime::memeArrived);
        const QString path = u"assets/meme-call-soundboard/live-"_s + m_suffix + u".mp3"_s;
        sender.screen->sends()->sendMeme(path);
        QTRY_COMPARE(heard.size(), 1);
        QCOMPARE(heard.at(0).at(0).toString(), path);
        QTRY_COMPARE(ownHeard.size(), 1);
        QTRY_COMPARE(rowsWith(*sender.screen->timeline(), u"media_url"_s, path, true), 1);
        // The text is the file name without folder or extension: a path ending in /live-ab12.mp3
        // gives live-ab12.
        QCOMPARE(rowsWith(*sender.screen->timeline(), u"message_text"_s, u"live-"_s + m_suffix), 1);
    }

    // A failed insert keeps the copy, marked not sent, and names the kind in the error snack bar;
    // Retry sends it again (refused again, it stays), Delete takes it away.
    void failedGifStaysUntilDeleted()
    {
        OpenChat sender = open(m_owner);
        QTRY_VERIFY(sender.screen->permission()->canSendMessages());
        QTRY_VERIFY(!sender.screen->timeline()->loading());
        QSignalSpy snacks(sender.screen.get(), &CommunityMessagesScreenState::snackRequested);
        // Matches the pattern refused in initTestCase, so the insert fails in the database and not
        // in the client.
        const QString url = u"https://reject-"_s + m_suffix + u"/never.gif"_s;
        sender.screen->sends()->sendGif(url);
        QCOMPARE(rowsWith(*sender.screen->timeline(), u"media_url"_s, url), 1);
        QTRY_COMPARE(snacks.size(), 1);
        QCOMPARE(snacks.at(0).at(0).toString(), u"gif could not be sent"_s);
        // Gives the id of the copy marked as failed. An empty result can mean that there is no
        // copy, or that there is one without the mark.
        const auto failedCopy = [&]() -> QString {
            for (const TimelineEntry& entry : sender.screen->timeline()->rows().entries()) {
                if (entry.row.value(u"media_url"_s).toString() == url &&
                    entry.row.value(u"__send_failed"_s).toBool())
                    return entry.id;
            }
            return {};
        };
        const QString localId = failedCopy();
        QVERIFY(!localId.isEmpty());

        sender.screen->retryUnsent(localId);
        // The mark has to be gone as soon as retryUnsent returns. When the second refusal arrives,
        // it comes back under the same id, so the retry reuses the copy.
        QCOMPARE(failedCopy(), QString());
        QTRY_COMPARE(snacks.size(), 2);
        QCOMPARE(failedCopy(), localId);
        sender.screen->deleteUnsent(localId);
        QCOMPARE(rowsWith(*sender.screen->timeline(), u"media_url"_s, url), 0);
        // Neither the first send nor the retry may have left a row behind.
        QCOMPARE(m_backend->sqlOrWarn(u"SELECT count(*) FROM public.community_messages WHERE "
                                      "media_url = '%1'"_s.arg(url)),
                 u"0"_s);
    }

    // A poll and an event each store one message row, which reaches both chats by its insert
    // event; the event also stores one community_events row.
    void pollAndEventAreStoredOnce()
    {
        OpenChat sender = open(m_owner);
        OpenChat reader = open(m_member);
        QTRY_VERIFY(sender.screen->realtime()->isJoined());
        QTRY_VERIFY(reader.screen->realtime()->isJoined());
        QTRY_VERIFY(sender.screen->permission()->canSendMessages());
        QSignalSpy snacks(sender.screen.get(), &CommunityMessagesScreenState::snackRequested);

        const QString question = u"Which day? "_s + test::uniqueSuffix();
        // The explicit QString makes the value a real string even when + is set to yield a string
        // builder, which would not convert to a QVariant.
        sender.screen->sends()->sendPoll({{u"poll_id"_s, QString(u"poll-"_s + m_suffix)},
                                          {u"question"_s, question},
                                          {u"options"_s, QVariantList{u"Monday"_s, u"Friday"_s}}});
        // No copy: the row comes with its insert event.
        QCOMPARE(rowsWith(*sender.screen->timeline(), u"message_type"_s, u"poll"_s), 0);
        QTRY_COMPARE(snacks.size(), 1);
        QCOMPARE(snacks.at(0).at(0).toString(), u"Poll created and shared!"_s);

        const QString title = u"Meetup "_s + test::uniqueSuffix();
        sender.screen->sends()->sendEvent({{u"title"_s, title},
                                           {u"description"_s, u""_s},
                                           {u"location"_s, u"Hall"_s},
                                           {u"location_text"_s, u"Hall"_s},
                                           {u"start_at"_s, u"2027-02-01T18:00:00.000Z"_s},
                                           {u"start_time"_s, u"2027-02-01T18:00:00.000Z"_s}});
        // The spy keeps the poll's notice at index 0, so the event's is the second, at index 1.
        QTRY_COMPARE(snacks.size(), 2);
        QCOMPARE(snacks.at(1).at(0).toString(), u"Event created and shared"_s);

        for (const OpenChat* chat : {&sender, &reader}) {
            // Searching by type is enough because this is the only test that sends a poll to the
            // shared community.
            QTRY_COMPARE(rowsWith(*chat->screen->timeline(), u"message_type"_s, u"poll"_s), 1);
            QTRY_COMPARE(rowsWith(*chat->screen->timeline(), u"message_text"_s, title), 1);
        }
        QCOMPARE(
            m_backend->sqlOrWarn(
                u"SELECT count(*) || ' ' || min(attachment_metadata->>'poll_id') FROM "
                "public.community_messages WHERE attachment_metadata->>'question' = '%1'"_s.arg(
                    question)),
            u"1 poll-"_s + m_suffix);
        QCOMPARE(m_backend->sqlOrWarn(
                     u"SELECT count(*) || ' ' || min(message_type) FROM public.community_messages "
                     "WHERE message_text = '%1'"_s.arg(title)),
                 u"1 event"_s);
        // The event was sent without an end or coordinates, so both columns must be NULL. bool_and
        // turns into the text "true", which gives "1 true" and the owner's id.
        QCOMPARE(m_backend->sqlOrWarn(
                     u"SELECT count(*) || ' ' || bool_and(end_at IS NULL AND latitude IS NULL) "
                     "|| ' ' || min(creator_id) FROM public.community_events WHERE title = "
                     "'%1'"_s.arg(title)),
                 u"1 true "_s + m_owner);
    }

    // A link row is added from the insert's answer and stays one row when its insert event
    // arrives too.
    void linkIsAddedFromTheAnswer()
    {
        OpenChat sender = open(m_owner);
        QTRY_VERIFY(sender.screen->realtime()->isJoined());
        QTRY_VERIFY(sender.screen->permission()->canSendMessages());
        QSignalSpy sent(sender.screen->sends(), &RichSends::linkSent);
        const QString url = u"https://docs.example/"_s + test::uniqueSuffix();
        // A URL of blanks is turned down by the return value. The single linkSent expected below
        // also shows that this call announced nothing.
        QVERIFY(!sender.screen->sends()->sendLink(u"   "_s, u"x"_s));
        // The blanks around the URL are trimmed, and a blank title falls back to the URL.
        QVERIFY(sender.screen->sends()->sendLink(u"  "_s + url + u" "_s, u" "_s));
        QTRY_COMPARE(sent.size(), 1);
        QCOMPARE(rowsWith(*sender.screen->timeline(), u"link_url"_s, url), 1);
        // Runs the event loop until the sync has finished, which gives the same row another way
        // into the timeline. The count must still be 1.
        QCoro::waitFor(sender.screen->timeline()->syncLatest());
        QCOMPARE(rowsWith(*sender.screen->timeline(), u"link_url"_s, url), 1);
        // One arg() call fills both %1 places, so the text and the title must each equal the
        // trimmed URL.
        QCOMPARE(m_backend->sqlOrWarn(
                     u"SELECT count(*) || ' ' || min(message_text) || ' ' || min(link_title) FROM "
                     "public.community_messages WHERE link_url = '%1'"_s.arg(url)),
                 u"1 %1 %1"_s.arg(url));
    }

private:
    // Makes a fresh chat on the shared community for each call. The caller's local variable holds
    // it, so it ends with the test, before the backend goes.
    OpenChat open(const QString& profileId) const
    {
        return test::openCommunityChat(*m_backend, m_community, profileId);
    }

    std::unique_ptr<test::LiveBackend> m_backend;
    QString m_owner;
    QString m_member;
    QString m_community;
    // One value for the whole run, used in the refusal, the refused URL, the meme path and the
    // poll id. It stays empty until setup gets that far, which cleanupTestCase relies on.
    QString m_suffix;
};

// Runs on a QCoreApplication, so the screen states are tested without a window. The moc include
// below is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstChatRichSendsLive)
#include "tst_chat_rich_sends_live.moc"
