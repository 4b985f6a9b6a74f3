#include "data/chat_lookup_repository.h"
#include "data/community_repository.h"
#include "data/earnings_repository.h"
#include "data/follow_repository.h"
#include "data/help_centre_repository.h"
#include "data/keyed_insert.h"
#include "data/member_repository.h"
#include "data/message_repository.h"
#include "data/mini_chat_repository.h"
#include "data/moderation_repository.h"
#include "data/moment_repository.h"
#include "data/notes_repository.h"
#include "data/poll_repository.h"
#include "data/push_token_repository.h"
#include "data/reaction_repository.h"
#include "data/thread_repository.h"
#include "fault_proxy.h"
#include "features/chat/attachments/chat_audio.h"
#include "features/chat/composer/attachment_sender.h"
#include "features/chat/composer/composer_state.h"
#include "features/chat/composer/message_payloads.h"
#include "features/chat/composer/message_sender.h"
#include "features/chat/composer/send_permission_loader.h"
#include "features/chat/composer/send_queue.h"
#include "features/chat/screen/community_messages_screen.h"
#include "features/chat/timeline/chat_timeline.h"
#include "features/minichat/mini_chat_screen.h"
#include "features/minichat/mini_chat_sends.h"
#include "live_backend.h"
#include "live_chat.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;
using namespace korvantis::test;
using Fault = FaultProxy::Fault;

Q_DECLARE_METATYPE(korvantis::test::FaultProxy::Fault)

namespace {

const QString CommunityInserts = u"/rest/v1/community_messages"_s;
const QString MiniChatInserts = u"/rest/v1/mini_chat_messages"_s;

QString nowUtc()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace

// Message sends whose answer goes wrong after the backend stored the row (the connection drops,
// the body arrives cut or garbled): each stores exactly one row and is reported stored.
class TstSendFaultsLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<FaultProxy> m_proxy;
    std::unique_ptr<supabase::Client> m_client; // through the proxy
    // Signed in through the proxy as m_me: for the rows only their owner's session may write.
    std::unique_ptr<supabase::Client> m_signedIn;
    QString m_me;
    QString m_owner;
    QString m_community;

    QString rowsWith(const QString& marker) const
    {
        return m_backend->sqlOrWarn(u"SELECT count(*) FROM public.community_messages WHERE "
                                    "community_id = '%1' AND (message_text LIKE '%%%2%%' OR "
                                    "media_url LIKE '%%%2%%')"_s.arg(m_community, marker));
    }

    QString storedIdWith(const QString& marker) const
    {
        return m_backend->sqlOrWarn(u"SELECT string_agg(id, ',') FROM public.community_messages "
                                    "WHERE community_id = '%1' AND (message_text LIKE '%%%2%%' OR "
                                    "media_url LIKE '%%%2%%')"_s.arg(m_community, marker));
    }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_proxy = std::make_unique<FaultProxy>(m_backend->url());
        QVERIFY(m_proxy->listen());
        supabase::ClientOptions options = m_backend->options();
        options.url = m_proxy->url();
        options.timeout = std::chrono::seconds(10);
        m_client = std::make_unique<supabase::Client>(options);
        m_signedIn = std::make_unique<supabase::Client>(options);
        m_me = m_backend->signInNewUser(*m_signedIn);
        QVERIFY(!m_me.isEmpty());
        m_owner = m_backend->createProfileOrWarn();
        m_community = createCommunity(*m_backend, m_owner, {}, u"Send faults"_s);
        QVERIFY(!m_community.isEmpty());
    }

    void init() { m_proxy->clearRules(); }

    void communitySendIsStoredOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("times");
        QTest::newRow("text, reply dropped once") << u"text"_s << Fault::DropReply << 1;
        QTest::newRow("text, every reply dropped") << u"text"_s << Fault::DropReply << -1;
        QTest::newRow("text, body corrupt") << u"text"_s << Fault::CorruptBody << 1;
        QTest::newRow("text, body cut") << u"text"_s << Fault::CutBody << 1;
        QTest::newRow("gif, reply dropped once") << u"gif"_s << Fault::DropReply << 1;
        QTest::newRow("gif, body corrupt") << u"gif"_s << Fault::CorruptBody << 1;
        QTest::newRow("link, reply dropped once") << u"link"_s << Fault::DropReply << 1;
        QTest::newRow("link, body corrupt") << u"link"_s << Fault::CorruptBody << 1;
        QTest::newRow("location, reply dropped once") << u"location"_s << Fault::DropReply << 1;
    }

    // The sender announces the stored row (the one row the database holds) and no failure.
    void communitySendIsStoredOnce()
    {
        QFETCH(QString, kind);
        QFETCH(Fault, fault);
        QFETCH(int, times);
        m_proxy->addRule({"POST", CommunityInserts, fault, times});
        const QString marker = u"fault-"_s + uniqueSuffix();
        auto messages = std::make_shared<MessageRepository>(m_client.get());
        const SendRepositories repositories{messages,
                                            std::make_shared<ChatLookupRepository>(m_client.get())};
        MessageSender sender;
        QSignalSpy textStored(&sender, &MessageSender::textStored);
        QSignalSpy textFailed(&sender, &MessageSender::textFailed);
        QSignalSpy attachmentStored(&sender, &MessageSender::attachmentStored);
        QSignalSpy attachmentFailed(&sender, &MessageSender::attachmentFailed);
        QSignalSpy structuredStored(&sender, &MessageSender::structuredStored);
        QSignalSpy structuredFailed(&sender, &MessageSender::structuredFailed);

        QVariantMap storedRow;
        if (kind == u"text") {
            sender.insertText(repositories, TextSend{m_community, m_owner, marker, {}, newRowId()},
                              u"local_1"_s, nowUtc(), PushContext{});
            QTRY_COMPARE_WITH_TIMEOUT(textStored.size() + textFailed.size(), 1, 20000);
            QCOMPARE(textFailed.size(), 0);
            QCOMPARE(textStored.first().at(1).toString(), u"local_1"_s);
            storedRow = textStored.first().at(2).toMap();
        } else if (kind == u"gif") {
            AttachmentSend gif =
                gifAttachment(m_community, m_owner, {}, u"https://media.example.test/"_s + marker);
            gif.rowId = newRowId();
            sender.insertAttachment(repositories, gif, u"gif_1"_s, PushContext{});
            QTRY_COMPARE_WITH_TIMEOUT(attachmentStored.size() + attachmentFailed.size(), 1, 20000);
            QCOMPARE(attachmentFailed.size(), 0);
            storedRow = attachmentStored.first().at(2).toMap();
        } else {
            StructuredSend send{m_community, m_owner, {}, {}};
            if (kind == u"link"_s)
                send.row = linkInsertRow(m_community, m_owner, u"https://example.test/"_s, marker,
                                         nowUtc());
            else
                send.row = locationInsertRow(
                    m_community, m_owner,
                    {{u"placeName"_s, marker}, {u"latitude"_s, 1.5}, {u"longitude"_s, 2.5}});
            send.row.insert(u"id"_s, newRowId());
            sender.insertStructured(messages, send, kind + u"_1"_s);
            QTRY_COMPARE_WITH_TIMEOUT(structuredStored.size() + structuredFailed.size(), 1, 20000);
            QCOMPARE(structuredFailed.size(), 0);
            QCOMPARE(structuredStored.first().at(1).toString(), QString(kind + u"_1"_s));
            storedRow = structuredStored.first().at(2).toMap();
        }
        QVERIFY(m_proxy->requestsSeen("POST", CommunityInserts) >= 1);
        QCOMPARE(rowsWith(marker), u"1"_s);
        if (!storedRow.isEmpty())
            QCOMPARE(storedRow.value(u"id"_s).toString(), storedIdWith(marker));
        QCOMPARE(sender.inFlight(), 0);
    }

    void actionStoresOneRow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("times");
        const QList<std::pair<const char*, Fault>> faults{
            {"reply dropped once", Fault::DropReply},
            {"every reply dropped", Fault::DropReply},
            {"body cut", Fault::CutBody},
            {"500 after storing", Fault::ServerErrorAfter},
            {"body corrupt", Fault::CorruptBody}};
        for (const QString& kind :
             {u"thread comment"_s, u"message report"_s, u"community report"_s, u"poll"_s, u"vote"_s,
              u"follow"_s, u"reaction"_s, u"help request"_s, u"drop"_s, u"note media"_s,
              u"community"_s, u"owner membership"_s, u"mini chat"_s, u"connect request"_s,
              u"bank account"_s, u"push token"_s, u"saved restore"_s}) {
            for (const auto& [name, fault] : faults) {
                const int times = QByteArray(name).startsWith("every") ? -1 : 1;
                QTest::addRow("%s, %s", qPrintable(kind), name) << kind << fault << times;
            }
        }
    }

    // Whatever happens to the answer of an insert a person's action makes, the action stores one
    // row (a poll with all its options, a drop with all its assets) and is reported done.
    void actionStoresOneRow()
    {
        QFETCH(QString, kind);
        QFETCH(Fault, fault);
        QFETCH(int, times);
        const QString marker = u"act-"_s + uniqueSuffix();
        const QString other = m_backend->createProfileOrWarn();
        QString table;
        QString where;
        supabase::Result<void> done;
        const auto broken = [&](const QString& name) {
            table = name;
            m_proxy->addRule({"POST", u"/rest/v1/"_s + name, fault, times});
        };
        if (kind == u"thread comment") {
            const QString parent = m_backend->sqlOrWarn(
                u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
                "message_type) VALUES ('%1', '%2', 'parent', 'text') RETURNING id"_s.arg(
                    m_community, m_owner));
            broken(u"message_threads"_s);
            where = u"comment_text = '%1'"_s.arg(marker);
            done = awaitResult(ThreadRepository(m_client.get())
                                   .insertThreadComment({{u"message_id"_s, parent},
                                                         {u"community_id"_s, m_community},
                                                         {u"sender_id"_s, m_owner},
                                                         {u"comment_text"_s, marker}}));
        } else if (kind == u"message report") {
            broken(u"user_reports"_s);
            where = u"custom_note = '%1'"_s.arg(marker);
            done = awaitResult(MessageRepository(m_client.get())
                                   .insertReport({{u"reporter_id"_s, m_owner},
                                                  {u"reported_user_id"_s, other},
                                                  {u"content_type"_s, u"community_message"_s},
                                                  {u"content_id"_s, newRowId()},
                                                  {u"community_id"_s, m_community},
                                                  {u"category"_s, u"spam"_s},
                                                  {u"custom_note"_s, marker}}));
        } else if (kind == u"community report") {
            broken(u"community_reports"_s);
            where = u"reason = '%1'"_s.arg(marker);
            done = awaitResult(
                ModerationRepository(m_client.get()).reportCommunity(m_community, m_owner, marker));
        } else if (kind == u"poll") {
            broken(u"community_poll"_s); // the poll and its options
            const PollRepository polls(m_client.get());
            const auto poll = awaitResult(polls.insertPoll({{u"community_id"_s, m_community},
                                                            {u"creator_id"_s, m_owner},
                                                            {u"question"_s, marker}}));
            QVERIFY2(poll.ok(), qPrintable(poll.ok() ? QString() : poll.error().toString()));
            QVERIFY(poll.value());
            const QString pollId = poll.value()->value(u"id"_s).toString();
            done = awaitResult(polls.insertOptions(
                {QJsonObject{
                     {u"poll_id"_s, pollId}, {u"option_text"_s, u"yes"_s}, {u"position"_s, 0}},
                 QJsonObject{
                     {u"poll_id"_s, pollId}, {u"option_text"_s, u"no"_s}, {u"position"_s, 1}}}));
            QCOMPARE(m_backend->sqlOrWarn(u"SELECT count(*) FROM public.community_poll_options "
                                          "WHERE poll_id = '%1'"_s.arg(pollId)),
                     u"2"_s);
            where = u"question = '%1'"_s.arg(marker);
            table = u"community_polls"_s;
        } else if (kind == u"vote") {
            const QString pollId = m_backend->sqlOrWarn(
                u"INSERT INTO public.community_polls (community_id, creator_id, question) VALUES "
                "('%1', '%2', '%3') RETURNING id"_s.arg(m_community, m_owner, marker));
            const QString optionId = m_backend->sqlOrWarn(
                u"INSERT INTO public.community_poll_options (poll_id, option_text, position) "
                "VALUES ('%1', 'yes', 0) RETURNING id"_s.arg(pollId));
            broken(u"community_poll_votes"_s);
            where = u"poll_id = '%1' AND option_id = '%2'"_s.arg(pollId, optionId);
            done =
                awaitResult(PollRepository(m_client.get()).insertVote(pollId, optionId, m_owner));
        } else if (kind == u"follow") {
            broken(u"followers"_s);
            where = u"follower_id = '%1' AND following_id = '%2'"_s.arg(m_owner, other);
            done =
                awaitResult(FollowRepository(m_client.get()).follow(m_owner, other, u"accepted"_s));
        } else if (kind == u"reaction") {
            const QString message = m_backend->sqlOrWarn(
                u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
                "message_type) VALUES ('%1', '%2', '%3', 'text') RETURNING id"_s.arg(
                    m_community, other, marker));
            broken(u"community_message_reactions"_s);
            where = u"message_id = '%1'"_s.arg(message);
            done = awaitResult(
                ReactionRepository(m_client.get()).addReaction(message, m_owner, u"👍"_s));
        } else if (kind == u"drop") {
            broken(u"moment"_s); // the drop and its assets
            const MomentRepository moments(m_client.get());
            const auto moment = awaitResult(moments.insertMoment(
                {{u"user_id"_s, m_owner}, {u"caption"_s, marker}, {u"moment_type"_s, u"text"_s}}));
            QVERIFY2(moment.ok(), qPrintable(moment.ok() ? QString() : moment.error().toString()));
            QCOMPARE(moment.value(),
                     m_backend->sqlOrWarn(u"SELECT string_agg(id, ',') FROM public.moments WHERE "
                                          "caption = '%1'"_s.arg(marker)));
            QJsonArray assets;
            for (int layer : {0, 1})
                assets.append(QJsonObject{{u"moment_id"_s, moment.value()},
                                          {u"user_id"_s, m_owner},
                                          {u"asset_type"_s, u"text"_s},
                                          {u"layer_index"_s, layer}});
            done = awaitResult(moments.insertAssets(assets));
            QCOMPARE(m_backend->sqlOrWarn(u"SELECT count(*) FROM public.moment_assets WHERE "
                                          "moment_id = '%1'"_s.arg(moment.value())),
                     u"2"_s);
            table = u"moments"_s;
            where = u"caption = '%1'"_s.arg(marker);
        } else if (kind == u"note media") {
            const QString note = m_backend->sqlOrWarn(
                u"INSERT INTO public.notes (user_id, content, expires_at) VALUES ('%1', '%2', "
                "now() + interval '1 day') RETURNING id"_s.arg(m_me, marker));
            broken(u"notes_media"_s);
            NewNoteMedia media;
            media.noteId = note;
            media.mediaType = u"image"_s;
            media.mediaUrl = u"https://media.example.test/"_s + marker;
            const bool stored = awaitResult(NotesRepository(m_signedIn.get()).insertMedia(media));
            done = stored ? supabase::Result<void>()
                          : supabase::Error::make(supabase::ErrorKind::Server, u"not stored"_s);
            where = u"note_id = '%1'"_s.arg(note);
            QCOMPARE(m_backend->sqlOrWarn(
                         u"SELECT count(*) FROM public.note_media WHERE %1"_s.arg(where)),
                     u"0"_s); // nor a second row in the other media table
        } else if (kind == u"community") {
            broken(u"communities"_s);
            NewCommunity community;
            community.ownerId = m_owner;
            community.name = marker;
            community.handle = marker;
            const auto id =
                awaitResult(CommunityRepository(m_client.get())
                                .insertCommunity(community, QDateTime::currentDateTimeUtc()));
            done = id.ok() ? supabase::Result<void>() : id.error();
            where = u"name = '%1'"_s.arg(marker);
            if (id.ok())
                QCOMPARE(id.value(),
                         m_backend->sqlOrWarn(
                             u"SELECT id FROM public.communities WHERE %1"_s.arg(where)));
        } else if (kind == u"owner membership") {
            const QString community = m_backend->sqlOrWarn(
                u"INSERT INTO public.communities (owner_id, name) VALUES ('%1', '%2') "
                "RETURNING id"_s.arg(m_owner, marker));
            broken(u"community_members"_s);
            done = awaitResult(
                MemberRepository(m_client.get()).addOwnerMembership(community, m_owner, true));
            where = u"community_id = '%1' AND user_id = '%2'"_s.arg(community, m_owner);
        } else if (kind == u"mini chat") {
            broken(u"mini_chats"_s);
            const auto chat =
                awaitResult(MiniChatRepository(m_client.get()).findOrCreateChat(m_owner, other));
            done = chat.ok() ? supabase::Result<void>() : chat.error();
            where = u"created_by = '%1' AND '%2' IN (participant_low, participant_high)"_s.arg(
                m_owner, other);
            if (chat.ok())
                QCOMPARE(chat.value(),
                         m_backend->sqlOrWarn(
                             u"SELECT id FROM public.mini_chats WHERE %1"_s.arg(where)));
        } else if (kind == u"connect request") {
            broken(u"creator_connect"_s);
            done = awaitResult(EarningsRepository(m_signedIn.get())
                                   .insertConnectRequest(m_me, u"collab"_s, marker, std::nullopt));
            where = u"message = '%1'"_s.arg(marker);
        } else if (kind == u"bank account") {
            broken(u"saved_bank_accounts"_s);
            const auto id = awaitResult(
                EarningsRepository(m_signedIn.get())
                    .insertBankAccount({{u"user_id"_s, m_me},
                                        {u"bank_name"_s, marker},
                                        {u"account_number_or_iban"_s, u"DE89370400440532013000"_s},
                                        {u"bank_identifier"_s, u"X1"_s}}));
            done = id.ok() ? supabase::Result<void>() : id.error();
            where = u"bank_name = '%1'"_s.arg(marker);
            if (id.ok())
                QCOMPARE(id.value(),
                         m_backend->sqlOrWarn(
                             u"SELECT id FROM public.saved_bank_accounts WHERE %1"_s.arg(where)));
        } else if (kind == u"push token") {
            broken(u"fcm_tokens"_s);
            done = awaitResult(PushTokenRepository(m_client.get())
                                   .insertToken({{u"token"_s, marker},
                                                 {u"user_id"_s, m_owner},
                                                 {u"platform"_s, u"linux"_s}}));
            where = u"token = '%1'"_s.arg(marker);
        } else if (kind == u"saved restore") {
            const QString message = m_backend->sqlOrWarn(
                u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
                "message_type) VALUES ('%1', '%2', '%3', 'text') RETURNING id"_s.arg(
                    m_community, other, marker));
            broken(u"saved_community_resources"_s);
            done = awaitResult(
                MessageRepository(m_signedIn.get())
                    .restoreSavedMessage(
                        {{u"id"_s, newRowId()}, {u"user_id"_s, m_me}, {u"message_id"_s, message}}));
            where = u"message_id = '%1'"_s.arg(message);
        } else {
            broken(u"velto_help_centre_requests"_s);
            where = u"subject = '%1'"_s.arg(marker);
            HelpRequest request;
            request.userId = m_owner;
            request.category = u"account"_s;
            request.subject = marker;
            request.problemText = u"locked out"_s;
            done = awaitResult(HelpCentreRepository(m_client.get()).submit(request));
        }
        QVERIFY2(done.ok(), qPrintable(done.ok() ? QString() : done.error().toString()));
        QVERIFY(m_proxy->requestsSeen("POST", u"/rest/v1/"_s + table) >= 1);
        QCOMPARE(
            m_backend->sqlOrWarn(u"SELECT count(*) FROM public.%1 WHERE %2"_s.arg(table, where)),
            u"1"_s);
    }

    // An insert that never reached the backend is still a failure, and stores nothing.
    void unsentTextFails()
    {
        m_proxy->addRule({"POST", CommunityInserts, Fault::HoldThenFail, -1});
        const QString marker = u"held-"_s + uniqueSuffix();
        MessageSender sender;
        QSignalSpy stored(&sender, &MessageSender::textStored);
        QSignalSpy failed(&sender, &MessageSender::textFailed);
        sender.insertText({std::make_shared<MessageRepository>(m_client.get()),
                           std::make_shared<ChatLookupRepository>(m_client.get())},
                          TextSend{m_community, m_owner, marker, {}, newRowId()}, u"local_2"_s,
                          nowUtc(), PushContext{});
        QTRY_COMPARE_WITH_TIMEOUT(stored.size() + failed.size(), 1, 20000);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(rowsWith(marker), u"0"_s);
    }

    // A read-back that gets no answer is asked again: the row it then finds is the send's.
    void readBackIsAskedAgain()
    {
        m_proxy->addRule({"POST", CommunityInserts, Fault::DropReply, -1});
        m_proxy->addRule({"GET", CommunityInserts, Fault::HoldThenFail, 2});
        const QString marker = u"again-read-"_s + uniqueSuffix();
        const int reads = m_proxy->requestsSeen("GET", CommunityInserts);
        MessageRepository messages(m_client.get());
        const auto stored = awaitResult(messages.insertMessage(
            textInsertRow(TextSend{m_community, m_owner, marker, {}, newRowId()}, nowUtc())));
        QVERIFY2(stored.ok(), qPrintable(stored.ok() ? QString() : stored.error().toString()));
        QCOMPARE(stored.value().value(u"id"_s).toString(), storedIdWith(marker));
        QCOMPARE(m_proxy->requestsSeen("GET", CommunityInserts) - reads, 3);
    }

    // Sending the same row again (a retry) stores it once and answers the stored row.
    void repeatedInsertStoresOneRow()
    {
        const QString marker = u"again-"_s + uniqueSuffix();
        MessageRepository messages(m_client.get());
        const QVariantMap row =
            textInsertRow(TextSend{m_community, m_owner, marker, {}, newRowId()}, nowUtc());
        const auto first = awaitResult(messages.insertMessage(row));
        QVERIFY2(first.ok(), qPrintable(first.error().toString()));
        const auto second = awaitResult(messages.insertMessage(row));
        QVERIFY2(second.ok(), qPrintable(second.error().toString()));
        QCOMPARE(second.value().value(u"id"_s), first.value().value(u"id"_s));
        QCOMPARE(rowsWith(marker), u"1"_s);
    }

    // A voice note whose answer and read-back were both lost is shown failed though stored;
    // Retry sends its row id again and the note stays one row.
    void voiceNoteRetryAfterALostAnswerStoresOnce()
    {
        // No live channel, so that only the send's own answers reach the copy.
        m_proxy->addRule({{}, u"/realtime/"_s, Fault::HoldThenFail, -1});
        OpenChat chat = openCommunityChat(*m_backend, m_community, m_owner,
                                          {.fakeMicrophone = true, .url = m_proxy->url()});
        QTRY_VERIFY(chat.screen->permission()->canSendMessages());
        QTRY_VERIFY(!chat.timeline().loading());
        const auto voiceNotes = [&] {
            return m_backend->sqlOrWarn(
                u"SELECT count(*) FROM public.community_messages WHERE "
                "community_id = '%1' AND message_type = 'voice_note'"_s.arg(m_community));
        };
        const auto failedCopies = [&] {
            QStringList ids;
            for (const TimelineEntry& entry : chat.timeline().rows().entries()) {
                if (entry.row.value(u"__send_failed"_s).toBool())
                    ids.append(entry.id);
            }
            return ids;
        };
        const int before = voiceNotes().toInt();
        m_proxy->addRule({"POST", CommunityInserts, Fault::DropReply, -1});
        m_proxy->addRule({"GET", CommunityInserts, Fault::HoldThenFail, -1});
        VoiceNoteRecorder* voice = chat.screen->voice();
        voice->startRecording();
        voice->stopRecordingAndSend();
        QTRY_VERIFY(voice->confirming());
        voice->answer(true);
        QTRY_COMPARE_WITH_TIMEOUT(failedCopies().size(), 1, 20000);
        QCOMPARE(voiceNotes(), QString::number(before + 1));

        m_proxy->clearRules();
        const QString localId = failedCopies().first();
        chat.screen->retryUnsent(localId);
        QTRY_VERIFY_WITH_TIMEOUT(chat.timeline().rows().indexOfId(localId) < 0, 20000);
        QCOMPARE(failedCopies().size(), 0);
        QCOMPARE(voiceNotes(), QString::number(before + 1));
    }

    void storedTextGivenUpAsNotSent_data()
    {
        QTest::addColumn<bool>("retry");
        QTest::newRow("its row arrives") << false;
        QTest::newRow("Retry") << true;
    }

    // A text stored though its answer and every read-back were lost is shown not sent. When its
    // row arrives it takes the copy's place and is no longer kept for Retry; Retry sends the same
    // id again and stores nothing more.
    void storedTextGivenUpAsNotSent()
    {
        QFETCH(bool, retry);
        m_proxy->addRule({{}, u"/realtime/"_s, Fault::HoldThenFail, -1});
        OpenChat chat =
            openCommunityChat(*m_backend, m_community, m_owner, {.url = m_proxy->url()});
        QTRY_VERIFY_WITH_TIMEOUT(chat.screen->permission()->canSendMessages(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!chat.timeline().loading(), 20000);
        const auto failedCopies = [](const ChatTimeline& timeline) {
            QStringList ids;
            for (const TimelineEntry& entry : timeline.rows().entries()) {
                if (entry.row.value(u"__send_failed"_s).toBool())
                    ids.append(entry.id);
            }
            return ids;
        };
        m_proxy->addRule({"POST", CommunityInserts, Fault::DropReply, -1});
        m_proxy->addRule({"GET", CommunityInserts, Fault::HoldThenFail, -1});
        const QString marker = u"lost-"_s + uniqueSuffix();
        QSignalSpy failures(SendQueue::of(chat.services), &SendQueue::failed);
        chat.screen->composer()->edit(marker, -1);
        chat.screen->sendMessage();
        QVERIFY(QTest::qWaitFor([&] { return !failures.isEmpty(); }, 30000));
        QCOMPARE(failedCopies(chat.timeline()).size(), 1);
        QCOMPARE(rowsWith(marker), u"1"_s);
        const QString localId = failedCopies(chat.timeline()).first();
        const QString rowId = storedIdWith(marker);

        m_proxy->clearRules();
        if (retry) {
            chat.screen->retryUnsent(localId);
            QVERIFY(failedCopies(chat.timeline()).isEmpty()); // on its way again
        } else {
            chat.timeline().syncLatest();
        }
        QVERIFY(QTest::qWaitFor(
            [&] {
                return chat.timeline().rows().indexOfId(rowId) >= 0 &&
                       MessageSender::of(chat.services)->inFlight() == 0;
            },
            20000));
        QVERIFY(chat.timeline().rows().indexOfId(localId) < 0);
        QCOMPARE(failedCopies(chat.timeline()), QStringList());
        QVERIFY(SendQueue::of(chat.services)->failedCopies(m_owner, m_community).isEmpty());
        QCOMPARE(rowsWith(marker), u"1"_s);

        // Opened again, the chat shows the row once and no copy.
        chat.screen.reset();
        CommunityMessagesScreenState again;
        again.setProperty("communityId", m_community);
        again.setProperty("profileId", m_owner);
        again.setServices(chat.services);
        again.start();
        QTRY_VERIFY_WITH_TIMEOUT(!again.timeline()->loading(), 20000);
        QVERIFY(again.timeline()->rows().indexOfId(rowId) >= 0);
        QCOMPARE(failedCopies(*again.timeline()), QStringList());
        QVERIFY(again.timeline()->rows().indexOfId(localId) < 0);
    }

    // A send that failed while the live connection stood (the backend behind it failing): the
    // first sync answered after it says the way is open again, with Retry.
    void backendBackAfterAFailedSendIsSaid()
    {
        OpenChat chat =
            openCommunityChat(*m_backend, m_community, m_owner, {.url = m_proxy->url()});
        QTRY_VERIFY_WITH_TIMEOUT(chat.screen->permission()->canSendMessages(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!chat.timeline().loading(), 20000);
        QSignalSpy snacks(chat.screen.get(), &CommunityMessagesScreenState::snackRequested);
        m_proxy->addRule({"POST", CommunityInserts, Fault::HoldThenFail, -1});
        chat.screen->composer()->edit(u"down-"_s + uniqueSuffix(), -1);
        chat.screen->sendMessage();
        const auto said = [&](const QString& text) {
            return std::any_of(snacks.cbegin(), snacks.cend(), [&](const QList<QVariant>& snack) {
                return snack.first().toString().startsWith(text);
            });
        };
        QVERIFY(QTest::qWaitFor([&] { return said(u"Message could not be sent"_s); }, 30000));
        m_proxy->clearRules();
        chat.timeline().syncLatest();
        // The next sync answers (this one or the periodic one): the way is said to be open.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return said(u"Connection is back. Tap Retry under a message that was not sent."_s);
            },
            20000));
    }

    // The read-back accepts only the row this insert wrote: under an id another's row holds,
    // the insert fails and nothing is stored or taken for it.
    void insertUnderAnotherRowsIdFails()
    {
        const QString other = m_backend->createProfileOrWarn();
        MessageRepository messages(m_client.get());
        const QString id = newRowId();
        const QString theirs = u"theirs-"_s + uniqueSuffix();
        QVERIFY(
            m_backend
                ->sql(u"INSERT INTO public.community_messages (id, community_id, sender_id, "
                      "message_text, message_type) VALUES ('%1', '%2', '%3', '%4', 'text')"_s.arg(
                          id, m_community, other, theirs))
                .ok());
        const QString mine = u"mine-"_s + uniqueSuffix();
        const auto answer = awaitResult(messages.insertMessage(
            textInsertRow(TextSend{m_community, m_owner, mine, {}, id}, nowUtc())));
        QVERIFY(!answer.ok());
        QCOMPARE(rowsWith(mine), u"0"_s);
        QCOMPARE(rowsWith(theirs), u"1"_s);
    }

    // A mini chat text stored though its answer and every read-back were lost shows not sent;
    // the chat opened again finds it stored: one row under the copy's id, nothing kept to retry.
    void miniChatTextGivenUpAsNotSentIsFoundStored()
    {
        const QString ava = m_backend->createProfileOrWarn();
        const QString ben = m_backend->createProfileOrWarn();
        const ServicesContext services(m_client.get());
        auto state = std::make_unique<MiniChatScreenState>(services);
        state->setProfileId(ava);
        state->setOtherUserId(ben);
        state->start();
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 20000);
        const QString chatId = state->chatId();
        QVERIFY(!chatId.isEmpty());
        minichat::MiniChatSends* sends = minichat::MiniChatSends::of(services);
        QSignalSpy failures(sends, &minichat::MiniChatSends::failed);
        m_proxy->addRule({"POST", MiniChatInserts, Fault::DropReply, -1});
        m_proxy->addRule({"GET", MiniChatInserts, Fault::HoldThenFail, -1});
        const QString text = u"mini lost "_s + uniqueSuffix();
        QVERIFY(state->sendText(text));
        const QString copyId = state->rows().first().toMap().value(u"id"_s).toString();
        QVERIFY(QTest::qWaitFor([&] { return !failures.isEmpty(); }, 30000));
        QCOMPARE(sends->copies(ava, chatId).size(), 1);
        QVERIFY(minichat::MiniChatSends::isFailed(sends->copies(ava, chatId).first()));

        m_proxy->clearRules();
        state = std::make_unique<MiniChatScreenState>(services);
        state->setProfileId(ava);
        state->setOtherUserId(ben);
        state->setInitialChatId(chatId);
        state->start();
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 20000);
        QCOMPARE(state->rows().size(), 1);
        const QVariantMap shown = state->rows().first().toMap();
        QCOMPARE(shown.value(u"id"_s).toString(), copyId);
        QVERIFY(!minichat::MiniChatSends::isFailed(shown));
        QVERIFY(sends->copies(ava, chatId).isEmpty());
        QCOMPARE(m_backend->sqlOrWarn(u"SELECT count(*) FROM public.mini_chat_messages WHERE "
                                      "chat_id = '%1'"_s.arg(chatId)),
                 u"1"_s);
    }

    void miniChatSendIsStoredOnce_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("reply dropped once") << Fault::DropReply;
        QTest::newRow("body corrupt") << Fault::CorruptBody;
    }

    // The mini chat shows its copy at once and then the one stored row in its place, under the
    // copy's id, never a copy marked not sent.
    void miniChatSendIsStoredOnce()
    {
        QFETCH(Fault, fault);
        const QString ava = m_backend->createProfileOrWarn();
        const QString ben = m_backend->createProfileOrWarn();
        MiniChatScreenState state{ServicesContext(m_client.get())};
        state.setProfileId(ava);
        state.setOtherUserId(ben);
        state.start();
        QTRY_VERIFY(!state.loading());
        QVERIFY(!state.chatId().isEmpty());
        m_proxy->addRule({"POST", MiniChatInserts, fault, 1});
        const QString text = u"mini "_s + uniqueSuffix();
        QVERIFY(state.sendText(text));
        QCOMPARE(state.rows().size(), 1);
        const QString copyId = state.rows().first().toMap().value(u"id"_s).toString();
        QTRY_VERIFY_WITH_TIMEOUT(!state.sending(), 20000);
        QCOMPARE(m_backend->sqlOrWarn(
                     u"SELECT string_agg(id::text, ',') FROM public.mini_chat_messages WHERE "
                     "chat_id = '%1' AND message_text = '%2'"_s.arg(state.chatId(), text)),
                 copyId);
        QCOMPARE(state.rows().size(), 1);
        const QVariantMap shown = state.rows().first().toMap();
        QCOMPARE(shown.value(u"id"_s).toString(), copyId);
        QCOMPARE(shown.value(u"message_text"_s).toString(), text);
        QVERIFY(!shown.contains(u"__send_failed"_s));
        QVERIFY(!shown.contains(u"__pending"_s));
    }
};

QTEST_GUILESS_MAIN(TstSendFaultsLive)
#include "tst_send_faults_live.moc"
