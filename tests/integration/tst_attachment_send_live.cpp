/*
 * Sends files, pictures and voice notes from a community chat against a live backend, and checks
 * each result in the timelines' rows and in the database. The community and its two profiles are
 * made once and shared by the tests, so messages pile up from one test to the next; checks
 * therefore search for a unique name or count from a figure taken beforehand. A refusal installed
 * in the database at the start lets a test make chosen inserts fail. It outlives the process
 * unless it is dropped at the end.
 */
#include "fake_audio_recorder.h"
#include "features/chat/attachments/chat_audio.h"
#include "features/chat/composer/attachment_sender.h"
#include "features/chat/composer/composer_state.h"
#include "features/chat/composer/message_sender.h"
#include "features/chat/composer/send_permission_loader.h"
#include "features/chat/screen/community_messages_screen.h"
#include "features/chat/timeline/chat_realtime.h"
#include "features/chat/timeline/chat_timeline.h"
#include "live_backend.h"
#include "live_chat.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;
using korvantis::test::OpenChat;

namespace {

// The timeline's rows whose `column` holds `value`; `storedOnly`: rows with a stored id only.
QList<QVariantMap> rowsWhere(const ChatTimeline& timeline, const QString& column,
                             const QString& value, bool storedOnly = false)
{
    QList<QVariantMap> out;
    for (const TimelineEntry& entry : timeline.rows().entries()) {
        // Values are compared in text form, so a boolean true matches "true"; the search for
        // `__send_failed` rows relies on this.
        if (entry.row.value(column).toString() != value)
            continue;
        // A pending copy carries the same text as its stored row, so without this filter a caller
        // cannot tell a message that is shown from one that is stored.
        if (storedOnly && isClientMadeRow(entry.row))
            continue;
        out.append(entry.row);
    }
    return out;
}

} // namespace

// Qt Test runs the slots in the order they are declared. The ids set in initTestCase stay
// unchanged afterwards, and the tests open their own chats on them.
class TstAttachmentSendLive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        QVERIFY(m_files.isValid());
        m_owner = m_backend->createProfileOrWarn();
        m_member = m_backend->createProfileOrWarn();
        // The suffix goes into the table name, the refusal name and the refused text, which keeps
        // this run apart from others on the same database.
        m_suffix = test::uniqueSuffix();
        m_community = test::createCommunity(*m_backend, m_owner, {m_member}, u"Attachments"_s);
        QVERIFY(!m_community.isEmpty());
        // Rows whose text starts with "reject-<suffix>", and voice notes while the flag row
        // exists, fail in the database.
        QVERIFY(!m_backend
                     ->sqlOrWarn(u"CREATE TABLE public.reject_voice_%1 (on_ boolean); "
                                 "SELECT 'ok'"_s.arg(m_suffix))
                     .isEmpty());
        // QString::arg leaves `%%` as it is, and in a LIKE pattern two wildcards match the same
        // text as one.
        QVERIFY(test::refuseRows(
            *m_backend, u"reject_"_s + m_suffix, u"community_messages"_s, u"INSERT"_s,
            u"NEW.message_text LIKE 'reject-%1%%' OR (NEW.message_type = 'voice_note' AND "
            "EXISTS (SELECT 1 FROM public.reject_voice_%1))"_s.arg(m_suffix)));
    }

    void cleanupTestCase()
    {
        // Qt Test calls this slot even after initTestCase has failed or skipped, so the backend or
        // the suffix may not be there yet.
        if (m_backend && !m_suffix.isEmpty()) {
            // The refusal goes before the table because its condition reads that table; in the
            // other order an insert in between could fail on the missing table.
            test::dropRefusal(*m_backend, u"reject_"_s + m_suffix, u"community_messages"_s);
            m_backend->sqlOrWarn(
                u"DROP TABLE IF EXISTS public.reject_voice_%1; SELECT 'ok'"_s.arg(m_suffix));
        }
    }

    // A document sent alone: its pending copy at once, then one stored row in both chats, named
    // by the file, linked to the reply target, with the file in storage.
    void singleFileAppearsOnce()
    {
        OpenChat sender = open(m_owner);
        OpenChat reader = open(m_member);
        QTRY_VERIFY(sender.screen->permission()->canSendMessages());
        // The reader gets the new row through realtime, so it has to be joined before the file is
        // sent.
        QTRY_VERIFY(reader.screen->realtime()->isJoined());
        const QString name = u"report %1.pdf"_s.arg(test::uniqueSuffix());
        const QString path = makeFile(name, "%PDF-1.4 made for the test");
        // The question is written straight into the table, and RETURNING hands back its id for the
        // reply link checked below.
        const QString replyId = m_backend->sqlOrWarn(
            u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
            "message_type) VALUES ('%1', '%2', 'the question', 'text') RETURNING id"_s.arg(
                m_community, m_member));
        sender.screen->composer()->setReplyingTo({{u"id"_s, replyId}});

        // A caption of nothing but spaces counts as no caption: the row's text becomes the file
        // name, which is what the searches below look for.
        sender.screen->attachments()->sendFiles({path}, u"  "_s);
        // Compared without waiting, because the pending copy and the cleared reply must both be in
        // place when sendFiles returns, before the event loop runs again.
        QCOMPARE(rowsWhere(*sender.screen->timeline(), u"message_text"_s, name).size(), 1);
        QVERIFY(sender.screen->composer()->replyingTo().isEmpty());
        // With `storedOnly` set the pending copy does not count, so this waits until the
        // database's row has reached the sender.
        QTRY_COMPARE(rowsWhere(*sender.screen->timeline(), u"message_text"_s, name, true).size(),
                     1);
        // The realtime copy of the stored row may come before the insert's answer replaces the
        // pending copy: for that moment both show; then one stays.
        QTRY_COMPARE(rowsWhere(*sender.screen->timeline(), u"message_text"_s, name).size(), 1);
        QTRY_COMPARE(rowsWhere(*reader.screen->timeline(), u"message_text"_s, name).size(), 1);

        const QVariantMap row =
            rowsWhere(*reader.screen->timeline(), u"message_text"_s, name).first();
        QCOMPARE(row.value(u"message_type"_s), u"file"_s);
        QCOMPARE(row.value(u"reply_to_message_id"_s).toString(), replyId);
        QVERIFY(row.value(u"file_url"_s).toString().startsWith(u"http"_s));
        // The aggregates pack three checks into one text. The content is 26 bytes long, so the
        // answer is "1|report <suffix>.pdf|26"; a message stored twice would start with "2|".
        QCOMPARE(stored(u"message_text = '%1'"_s.arg(name),
                        u"count(*) || '|' || min(attachment_metadata->>'filename') || '|' || "
                        "min(media_size)"_s),
                 u"1|%1|%2"_s.arg(name).arg(QFileInfo(path).size()));
    }

    // A voice note recorded with the fake microphone: one stored row in both chats, its URL a
    // signed URL of the voice bucket, the recording gone afterwards.
    void voiceNoteAppearsOnce()
    {
        OpenChat sender = open(m_owner);
        OpenChat reader = open(m_member);
        QTRY_VERIFY(sender.screen->permission()->canSendMessages());
        QTRY_VERIFY(sender.screen->realtime()->isJoined());
        QTRY_VERIFY(reader.screen->realtime()->isJoined());
        // Voice notes have no unique text to search for, so the test counts them and expects
        // exactly one more.
        const int before =
            rowsWhere(*reader.screen->timeline(), u"message_type"_s, u"voice_note"_s).size();
        VoiceNoteRecorder* voice = sender.screen->voice();
        voice->startRecording();
        QVERIFY(voice->isRecording());
        voice->stopRecordingAndSend();
        // Stopping leads to a confirmation question that comes up later, so the test polls for it
        // and then answers yes to let the note go out.
        QTRY_VERIFY(voice->confirming());
        const QString recording = sender.microphone->path;
        voice->answer(true);

        QTRY_COMPARE(MessageSender::of(sender.services)->inFlight(), 0);
        QTRY_VERIFY(!QFile::exists(recording));
        const auto mine = [&] {
            return rowsWhere(*sender.screen->timeline(), u"message_type"_s, u"voice_note"_s);
        };
        // This count includes pending copies and the next one leaves them out. Both reaching
        // `before + 1` means that the stored row replaced the copy and did not join it.
        QTRY_COMPARE(mine().size(), before + 1);
        QTRY_COMPARE(
            rowsWhere(*sender.screen->timeline(), u"message_type"_s, u"voice_note"_s, true).size(),
            before + 1);
        QTRY_COMPARE(
            rowsWhere(*reader.screen->timeline(), u"message_type"_s, u"voice_note"_s, true).size(),
            before + 1);
        QCOMPARE(rowsWhere(*reader.screen->timeline(), u"message_type"_s, u"voice_note"_s).size(),
                 before + 1);
        // The starting figure came from the reader's timeline, so a match here also shows that
        // timeline and table agree.
        QCOMPARE(stored(u"message_type = 'voice_note'"_s, u"count(*)::text"_s),
                 QString::number(before + 1));
        // max() reduces the notes to one line, even if earlier ones exist. The path checked below
        // is the bucket, then the community id, then the sender's id.
        const QString url =
            stored(u"message_type = 'voice_note'"_s, u"max(media_url) || '|' || max(media_size)"_s);
        QVERIFY2(url.contains(u"/storage/v1/object/sign/voice-messages/"_s + m_community + u'/' +
                              m_owner + u'/'),
                 qPrintable(url));
        // The bar belongs to the check: without it, a larger size that merely ends in the same
        // digits would pass.
        QVERIFY(url.endsWith(u'|' + QString::number(test::tinyM4a().size())));
    }

    // Closing the chat while the note uploads still stores it once; the recording goes.
    void voiceNoteFinishesAfterTheChatCloses()
    {
        OpenChat sender = open(m_owner);
        QTRY_VERIFY(sender.screen->permission()->canSendMessages());
        // Counted in the database, since the timeline is gone by the time of the final check.
        const QString before = stored(u"message_type = 'voice_note'"_s, u"count(*)::text"_s);
        VoiceNoteRecorder* voice = sender.screen->voice();
        voice->startRecording();
        voice->stopRecordingAndSend();
        QTRY_VERIFY(voice->confirming());
        const QString recording = sender.microphone->path;
        voice->answer(true);
        // The screen goes right after the answer, with no turn of the event loop between, so the
        // work is still unfinished. The services and the microphone stay alive in `sender`.
        sender.screen.reset();
        QTRY_VERIFY(!QFile::exists(recording));
        QTRY_COMPARE(stored(u"message_type = 'voice_note'"_s, u"count(*)::text"_s),
                     QString::number(before.toInt() + 1));
    }

    // A voice note whose insert fails stays "not sent" with its recording; Retry stores it once.
    void failedVoiceNoteRetries()
    {
        OpenChat sender = open(m_owner);
        QTRY_VERIFY(sender.screen->permission()->canSendMessages());
        QTRY_VERIFY(!sender.screen->timeline()->loading());
        // One row in this table switches the refusal on for voice notes.
        QVERIFY(!m_backend
                     ->sqlOrWarn(u"INSERT INTO public.reject_voice_%1 VALUES (true); "
                                 "SELECT 'ok'"_s.arg(m_suffix))
                     .isEmpty());
        const QString before = stored(u"message_type = 'voice_note'"_s, u"count(*)::text"_s);
        QSignalSpy snacks(sender.screen.get(), &CommunityMessagesScreenState::snackRequested);
        VoiceNoteRecorder* voice = sender.screen->voice();
        voice->startRecording();
        voice->stopRecordingAndSend();
        QTRY_VERIFY(voice->confirming());
        const QString recording = sender.microphone->path;
        voice->answer(true);

        const auto failedCopies = [&] {
            return rowsWhere(*sender.screen->timeline(), u"__send_failed"_s, u"true"_s);
        };
        QTRY_COMPARE(failedCopies().size(), 1);
        QVERIFY(snacks.size() >= 1);
        QVERIFY(snacks.last().at(0).toString().startsWith(u"Failed to send voice: "_s));
        // The recording has to survive the failure, because the retry needs it.
        QVERIFY(QFile::exists(recording));

        // The refusal must be lifted before the retry, or the second insert would be turned down
        // like the first.
        QVERIFY(!m_backend
                     ->sqlOrWarn(u"DELETE FROM public.reject_voice_%1; SELECT 'ok'"_s.arg(m_suffix))
                     .isEmpty());
        // The id is taken now because the failed copy, and this id with it, leaves the timeline
        // once the retry succeeds.
        const QString localId = failedCopies().first().value(u"id"_s).toString();
        sender.screen->retryUnsent(localId);
        QTRY_VERIFY(sender.screen->timeline()->rows().indexOfId(localId) < 0);
        QTRY_VERIFY(!QFile::exists(recording));
        QCOMPARE(failedCopies().size(), 0);
        QCOMPARE(stored(u"message_type = 'voice_note'"_s, u"count(*)::text"_s),
                 QString::number(before.toInt() + 1));
    }

    // Twelve pictures make two bundle rows (ten and two); a failed single-file insert says so
    // and keeps its copy, marked not sent.
    void bundlesAndFailures()
    {
        OpenChat sender = open(m_owner);
        QTRY_VERIFY(sender.screen->permission()->canSendMessages());
        QTRY_VERIFY(!sender.screen->timeline()->loading());
        QStringList pictures;
        const QString tag = test::uniqueSuffix();
        for (int i = 0; i < 12; ++i) {
            QImage image(4, 4, QImage::Format_RGB32);
            // Hues run from 0 to 330 in steps of 30, so the twelve pictures differ in content as
            // well as in name.
            image.fill(QColor::fromHsv(i * 30, 200, 200));
            const QString path = m_files.filePath(u"p%1_%2.png"_s.arg(tag).arg(i));
            QVERIFY(image.save(path));
            pictures.append(path);
        }
        // Waits for the whole send, which is why the stored rows can be compared at once below.
        QCoro::waitFor(sender.screen->attachments()->sendFilesNow(pictures, u"trip "_s + tag));
        // The bundles are found by the name of their first item and sorted by size, largest first.
        // The caption goes to the bundle of ten, while the other gets a text made from its count:
        // "2 photos and videos".
        QCOMPARE(stored(u"attachment_metadata->'items'->0->>'filename' LIKE 'p%1%%'"_s.arg(tag),
                        u"string_agg(message_text || ':' || "
                        "jsonb_array_length(attachment_metadata->'items'), ',' ORDER BY "
                        "jsonb_array_length(attachment_metadata->'items') DESC)"_s),
                 u"trip %1:10,2 photos and videos:2"_s.arg(tag));
        QTRY_COMPARE(
            rowsWhere(*sender.screen->timeline(), u"message_text"_s, u"trip "_s + tag).size(), 1);

        // A pick goes out whole also when the chat closes right after the send.
        {
            OpenChat closing = open(m_owner);
            QTRY_VERIFY(closing.screen->permission()->canSendMessages());
            closing.screen->attachments()->sendFiles(pictures, u"closing "_s + tag);
            closing.screen.reset();
            // The same pictures were sent twice under one tag: two bundles from "trip" and two
            // from "closing" make four.
            QTRY_COMPARE(
                stored(u"attachment_metadata->'items'->0->>'filename' LIKE 'p%1%%'"_s.arg(tag),
                       u"count(*)::text"_s),
                u"4"_s);
        }

        QSignalSpy snacks(sender.screen.get(), &CommunityMessagesScreenState::snackRequested);
        // Sent without a caption, the file's name becomes the message text, and its
        // "reject-<suffix>" start is what the refusal matches.
        const QString name = u"reject-%1 notes.txt"_s.arg(m_suffix);
        sender.screen->attachments()->sendFiles({makeFile(name, "plain")}, {});
        QCOMPARE(rowsWhere(*sender.screen->timeline(), u"message_text"_s, name).size(), 1);
        QTRY_COMPARE(snacks.size(), 1);
        QCOMPARE(snacks.at(0).at(0), u"File could not be sent"_s);
        QCOMPARE(snacks.at(0).at(2).toInt(), 4000);
        const QList<QVariantMap> kept =
            rowsWhere(*sender.screen->timeline(), u"message_text"_s, name);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().value(u"__send_failed"_s), true);
    }

private:
    QString makeFile(const QString& name, const QByteArray& content)
    {
        // Returns an empty path if the file cannot be opened. The QFile closes on return, so the
        // content is on disk before a caller uses the path.
        const QString path = m_files.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(content);
        return path;
    }

    // `what` over the community's rows matching `where`.
    QString stored(const QString& where, const QString& what) const
    {
        // The three values go in with a single arg() call, so a `%` inside `where` is not taken
        // for a place marker. A `where` with a top-level OR needs its own parentheses, or it would
        // reach rows of other communities.
        return m_backend->sqlOrWarn(u"SELECT %1 FROM public.community_messages WHERE "
                                    "community_id = '%2' AND %3"_s.arg(what, m_community, where));
    }

    // Separate calls give separate chats, which lets one test act as sender and reader at once.
    // The fake microphone spares the tests a real audio device.
    OpenChat open(const QString& profileId) const
    {
        return test::openCommunityChat(*m_backend, m_community, profileId,
                                       {.fakeMicrophone = true});
    }

    std::unique_ptr<test::LiveBackend> m_backend;
    // Removed together with the test files when the test object is destroyed.
    QTemporaryDir m_files;
    QString m_owner;
    QString m_member;
    QString m_community;
    QString m_suffix;
};

QTEST_GUILESS_MAIN(TstAttachmentSendLive)
#include "tst_attachment_send_live.moc"
