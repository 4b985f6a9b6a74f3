#include "data/chat_lookup_repository.h"
#include "data/keyed_insert.h"
#include "data/message_repository.h"
#include "fault_proxy.h"
#include "features/chat/attachments/chat_audio.h"
#include "features/chat/composer/attachment_sender.h"
#include "features/chat/composer/message_payloads.h"
#include "features/chat/composer/message_sender.h"
#include "features/chat/composer/send_permission_loader.h"
#include "features/chat/screen/community_messages_screen.h"
#include "features/chat/timeline/chat_timeline.h"
#include "features/minichat/mini_chat_screen.h"
#include "live_backend.h"
#include "live_chat.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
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
