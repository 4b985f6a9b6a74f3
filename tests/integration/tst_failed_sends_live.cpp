/*
 * Drives the community chat against a live backend through a proxy that breaks chosen requests,
 * and checks that a send is neither lost, stored twice nor wrongly reported as failed. A test
 * opens a chat whose client talks to the proxy, adds a rule for the message inserts or the
 * uploads, sends something, and waits on the send queue's failure signal or the sender's in-flight
 * count. It then compares the timeline's copies with the rows in the database, which it reads past
 * the proxy, so that a fault cannot distort that view. The tests share one community, so each
 * finds its own rows by a unique marker or by a count taken beforehand.
 */
#include "fake_audio_recorder.h"
#include "fault_proxy.h"
#include "faulted_community.h"
#include "features/chat/attachments/chat_audio.h"
#include "features/chat/composer/attachment_sender.h"
#include "features/chat/composer/message_sender.h"
#include "features/chat/composer/rich_sends.h"
#include "features/chat/composer/send_permission_loader.h"
#include "features/chat/composer/send_queue.h"
#include "features/chat/screen/community_messages_screen.h"
#include "features/chat/timeline/chat_timeline.h"
#include "live_backend.h"
#include "live_chat.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;
using namespace korvantis::test;
using Fault = FaultProxy::Fault;

// Lets Fault be a test data column, which QTest stores by its metatype. The macro specialises a Qt
// template, so it stands outside the namespaces and spells the type in full.
Q_DECLARE_METATYPE(korvantis::test::FaultProxy::Fault)

namespace {

// The path serves two methods: a rule with POST breaks the insert, one with GET breaks the reading
// back of the row.
const QString MessageInserts = u"/rest/v1/community_messages"_s;
// Also compared with the data row's failing path, to tell the upload cases from the insert case.
const QString Uploads = u"/storage/v1/object/"_s;

// The ids of the timeline's copies marked not sent.
QStringList failedCopies(const ChatTimeline& timeline)
{
    // A row without the __send_failed key gives an invalid QVariant, which reads as false, so
    // stored rows are passed over.
    QStringList ids;
    for (const TimelineEntry& entry : timeline.rows().entries()) {
        if (entry.row.value(u"__send_failed"_s).toBool())
            ids.append(entry.id);
    }
    return ids;
}

// Waits up to 30 s for `count` failures on `failures` (SendQueue::failed): the wait ends
// with the sends' outcome, so a check that follows fails at once rather than at a timeout.
bool sendsFailed(const QSignalSpy& failures, int count)
{
    // The count runs from the creation of the spy, not from the last call: a test that waits for 1
    // and then sends again waits for 2 on the same spy. The spy must exist before the send, since
    // it records nothing emitted earlier.
    return QTest::qWaitFor([&] { return failures.size() >= count; }, 30000);
}

// Waits up to 30 s for the sends of `services` to end.
bool sendsEnded(const ServicesContext& services)
{
    // Zero is also the count before a send has begun, so call this after the retry is started or
    // the row is seen stored; earlier it could return true at once.
    return QTest::qWaitFor([&] { return MessageSender::of(services)->inFlight() == 0; }, 30000);
}

} // namespace

// Sends of every kind that fail on a flaky network: each stays in the timeline marked not sent,
// also after the chat is closed and opened again, and Retry stores it exactly once.
class TstFailedSendsLive : public QObject
{
    Q_OBJECT

private:
    FaultedCommunity m_set;

    OpenChat open() const
    {
        // The proxy's address makes the chat's own requests subject to the rules. The fake
        // microphone lets the voice tests record without a device and gives them the recording's
        // path.
        return openCommunityChat(*m_set.backend, m_set.community, m_set.owner,
                                 {.fakeMicrophone = true, .url = m_set.proxy->url()});
    }

    // Closes `chat`'s screen and opens the chat again in its context (its client and its
    // sends), loaded.
    std::unique_ptr<CommunityMessagesScreenState> reopen(OpenChat& chat) const
    {
        // The old screen is destroyed before the new one is built, so an unsent copy shown
        // afterwards comes from what outlives a screen, not from the screen that sent it.
        chat.screen.reset();
        auto screen = std::make_unique<CommunityMessagesScreenState>();
        screen->setProperty("communityId", m_set.community);
        screen->setProperty("profileId", m_set.owner);
        screen->setServices(chat.services);
        screen->start();
        // A timeout only warns and the screen is still returned, never null; the caller's own
        // comparisons then decide the test.
        if (!QTest::qWaitFor([&] { return !screen->timeline()->loading(); }, 20000))
            qWarning("the reopened chat never loaded");
        return screen;
    }

    // Both arguments are raw SQL. The condition follows an AND, which binds tighter than OR, so a
    // condition with an OR needs its own brackets or it would match rows of other communities.
    QString stored(const QString& where, const QString& what = u"count(*)::text"_s) const
    {
        // The three-argument arg() fills all places in one pass, so percent signs inside the
        // condition, such as those of a LIKE pattern, are not taken for places.
        return m_set.backend->sqlOrWarn(
            u"SELECT %1 FROM public.community_messages WHERE "
            "community_id = '%2' AND %3"_s.arg(what, m_set.community, where));
    }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_set.backend);
        QVERIFY(m_set.start(u"Failed sends"_s, false));
    }

    // Runs before each data row too. A test may return with its rule still in place, as
    // everyKindUnderFaults does after a held insert, and that rule would break the next row's
    // sends.
    void init() { m_set.proxy->clearRules(); }

    void failedPictureRetries_data()
    {
        // The path whose POST fails; it goes into the proxy's rule as it stands.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("fileGone");
        QTest::newRow("insert fails after the upload") << MessageInserts << false;
        QTest::newRow("upload fails") << Uploads << false;
        // The file is removed only in an upload case: after a failed insert the picture is already
        // up and Retry does not need the file.
        QTest::newRow("upload fails, then the file is gone") << Uploads << true;
    }

    // A picture whose send failed stays after the chat is opened again. Retry only inserts what
    // went up, or uploads the kept file again; a file gone meanwhile is said so and its copy
    // stays until deleted.
    void failedPictureRetries()
    {
        QFETCH(QString, failing);
        QFETCH(bool, fileGone);
        OpenChat chat = open();
        QTRY_VERIFY_WITH_TIMEOUT(chat.screen->permission()->canSendMessages(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!chat.timeline().loading(), 20000);
        // The unique name is what finds the row again, through the filename in its metadata, so
        // pictures stored by earlier rows do not count.
        const QString name = u"pic-%1.png"_s.arg(uniqueSuffix());
        const QString path = m_set.picture(name);
        QVERIFY(!path.isEmpty());
        const QString where = u"attachment_metadata->>'filename' = '%1'"_s.arg(name);

        m_set.proxy->addRule({"POST", failing, Fault::HoldThenFail, -1});
        QSignalSpy failures(SendQueue::of(chat.services), &SendQueue::failed);
        chat.screen->attachments()->sendFiles({path}, u"caption "_s + name);
        QVERIFY(sendsFailed(failures, 1));
        QCOMPARE(failedCopies(chat.timeline()).size(), 1);
        // The copy's id is the handle for everything that follows: it must survive the reopening
        // unchanged, because retryUnsent and deleteUnsent are called with it.
        const QString localId = failedCopies(chat.timeline()).first();
        auto again = reopen(chat);
        QCOMPARE(failedCopies(*again->timeline()), QStringList{localId});
        QCOMPARE(again->timeline()
                     ->rows()
                     .at(again->timeline()->rows().indexOfId(localId))
                     .row.value(u"message_text"_s)
                     .toString(),
                 u"caption "_s + name);
        QCOMPARE(stored(where), u"0"_s);

        m_set.proxy->clearRules();
        // Removed after the failure and before the retry, so the first attempt had its file and
        // only the second finds it missing.
        if (fileGone)
            QVERIFY(QFile::remove(path));
        QSignalSpy snacks(again.get(), &CommunityMessagesScreenState::snackRequested);
        // Taken just before the retry, so the first attempt's uploads drop out of the difference.
        // If the insert failed, the picture's upload is already in this number and the retry adds
        // 0; if the upload failed, the retry adds 1.
        const int uploads = m_set.proxy->requestsSeen("POST", Uploads);
        again->retryUnsent(localId);
        if (fileGone) {
            QTRY_COMPARE(failedCopies(*again->timeline()), QStringList{localId});
            QCOMPARE(snacks.size(), 1);
            QVERIFY(snacks.first().at(0).toString().contains(u"no longer on this device"_s));
            again->deleteUnsent(localId);
            // A negative index means that the timeline holds no entry with this id.
            QVERIFY(again->timeline()->rows().indexOfId(localId) < 0);
            QCOMPARE(stored(where), u"0"_s);
            return;
        }
        QVERIFY(sendsEnded(chat.services));
        QTRY_VERIFY(again->timeline()->rows().indexOfId(localId) < 0);
        QCOMPARE(failedCopies(*again->timeline()), QStringList());
        // One string checks the count and the caption together: a second row would make it begin
        // with 2 instead of 1.
        QCOMPARE(stored(where, u"count(*) || ' ' || min(message_text)"_s), u"1 caption "_s + name);
        // What went up before is only inserted; a failed upload goes up again.
        QCOMPARE(m_set.proxy->requestsSeen("POST", Uploads) - uploads, failing == Uploads ? 1 : 0);
    }

    void failedStructuredSendRetries_data()
    {
        // The name doubles as the expected message_type, both in the unsent copy and in the stored
        // row.
        QTest::addColumn<QString>("type");
        QTest::newRow("poll") << u"poll"_s;
        QTest::newRow("event") << u"event"_s;
        QTest::newRow("location") << u"location"_s;
        QTest::newRow("link") << u"link"_s;
    }

    // A poll, event, location or link whose insert failed shows as not sent with its content,
    // also after the chat is opened again; Retry stores it once (an event with its one calendar
    // row) and the stored row takes the copy's place.
    void failedStructuredSendRetries()
    {
        QFETCH(QString, type);
        OpenChat chat = open();
        QTRY_VERIFY_WITH_TIMEOUT(chat.screen->permission()->canSendMessages(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!chat.timeline().loading(), 20000);
        // Used as title, question, place name or link text, so that one search finds any of the
        // four kinds.
        const QString marker = type + u"-"_s + uniqueSuffix();
        m_set.proxy->addRule({"POST", MessageInserts, Fault::HoldThenFail, -1});
        QSignalSpy snacks(chat.screen.get(), &CommunityMessagesScreenState::snackRequested);
        QSignalSpy failures(SendQueue::of(chat.services), &SendQueue::failed);
        RichSends* sends = chat.screen->sends();
        if (type == u"poll"_s)
            sends->sendPoll({{u"poll_id"_s, marker},
                             {u"question"_s, marker},
                             {u"options"_s, QVariantList{u"yes"_s, u"no"_s}}});
        else if (type == u"event"_s)
            sends->sendEvent({{u"title"_s, marker}, {u"start_at"_s, u"2027-02-01T18:00:00Z"_s}});
        else if (type == u"location"_s)
            sends->sendLocation(
                {{u"placeName"_s, marker}, {u"latitude"_s, 1.5}, {u"longitude"_s, 2.5}});
        else
            QVERIFY(sends->sendLink(u"https://example.test/"_s + marker, marker));
        QVERIFY(sendsFailed(failures, 1));
        QCOMPARE(failedCopies(chat.timeline()).size(), 1);
        QCOMPARE(snacks.size(), 1);
        QVERIFY(snacks.first().at(1).toBool());
        const QString localId = failedCopies(chat.timeline()).first();
        auto again = reopen(chat);
        QCOMPARE(failedCopies(*again->timeline()), QStringList{localId});
        const QVariantMap copy =
            again->timeline()->rows().at(again->timeline()->rows().indexOfId(localId)).row;
        QCOMPARE(copy.value(u"message_type"_s).toString(), type);
        // values() looks only at the top level of the metadata, so the marker must be a direct
        // value there or be the whole message text; a marker nested deeper would not be found.
        QVERIFY(copy.value(u"attachment_metadata"_s).toMap().values().contains(marker) ||
                copy.value(u"message_text"_s).toString() == marker);

        m_set.proxy->clearRules();
        // A poll is found by the question in its metadata, the other kinds by their message text.
        // The brackets keep the OR inside the community condition that stored() puts before it.
        const QString where =
            u"(message_text = '%1' OR attachment_metadata->>'question' = '%1')"_s.arg(marker);
        again->retryUnsent(localId);
        // Checked without waiting: retryUnsent must take the mark off before it returns, not when
        // the new attempt ends.
        QCOMPARE(failedCopies(*again->timeline()), QStringList());
        QVERIFY(sendsEnded(chat.services));
        QCOMPARE(stored(where, u"count(*) || ' ' || min(message_type)"_s), u"1 "_s + type);
        // The retried copy gave way to the stored row.
        QTRY_VERIFY(again->timeline()->rows().indexOfId(localId) < 0);
        // The id is read from the database again on each try, and the timeline must hold an entry
        // under that id, not merely lack the copy.
        QTRY_COMPARE(again->timeline()->rows().indexOfId(stored(where, u"min(id)::text"_s)) >= 0,
                     true);
        if (type == u"event"_s)
            QCOMPARE(m_set.backend->sqlOrWarn(u"SELECT count(*) FROM public.community_events WHERE "
                                              "title = '%1'"_s.arg(marker)),
                     u"1"_s);
    }

    void everyKindUnderFaults_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("times");
        QTest::addColumn<bool>("readBackLost");
        struct Case
        {
            const char* name;
            Fault fault;
            int times;
            bool readBackLost;
        };
        // The last case is the first one with a second rule: the GET on the same path fails as
        // well, so the sender cannot find out whether its insert was stored.
        const Case faults[] = {{"reply dropped", Fault::DropReply, -1, false},
                               {"held then failed", Fault::HoldThenFail, -1, false},
                               {"cut", Fault::CutBody, 1, false},
                               {"500 after storing", Fault::ServerErrorAfter, 1, false},
                               {"read-back lost", Fault::DropReply, -1, true}};
        // Seven kinds under five faults make 35 rows, named like "sticker, cut".
        for (const char* kind :
             {"sticker", "file", "bundle", "picture", "voice", "poll", "event"}) {
            for (const Case& c : faults)
                QTest::addRow("%s, %s", kind, c.name)
                    << QString::fromLatin1(kind) << c.fault << c.times << c.readBackLost;
        }
    }

    // Whatever happens to a send's insert, each kind stores one row, shown once and never as not
    // sent while its row could be read back; or, when nothing reached the backend, shows one
    // copy not sent that keeps what was typed and picked.
    void everyKindUnderFaults()
    {
        QFETCH(QString, kind);
        QFETCH(Fault, fault);
        QFETCH(int, times);
        QFETCH(bool, readBackLost);
        OpenChat chat = open();
        QTRY_VERIFY_WITH_TIMEOUT(chat.screen->permission()->canSendMessages(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!chat.timeline().loading(), 20000);
        const QString marker = u"k"_s + uniqueSuffix();
        // A voice note carries no typed text to search for, so it is found by its type alone. For
        // the rest the coalesce calls matter: in SQL, NULL joined to text is NULL, and a row with
        // one empty column would never match. QString leaves the doubled percent signs as they
        // are, so a marker kab gives '%%kab%%', which LIKE reads like single ones.
        const QString where =
            kind == u"voice"_s
                ? u"message_type = 'voice_note'"_s
                : u"(coalesce(message_text, '') || coalesce(media_url, '') || "
                  "coalesce(attachment_metadata::text, '')) LIKE '%%%1%%'"_s.arg(marker);
        // Zero for a kind with a marker, but voice notes of earlier rows are counted here. With 2
        // already stored, the test expects 3 at the end.
        const int before = stored(where).toInt();
        const auto picture = [&](const QString& name) { return m_set.picture(name); };

        m_set.proxy->addRule({"POST", MessageInserts, fault, times});
        if (readBackLost)
            m_set.proxy->addRule({"GET", MessageInserts, Fault::HoldThenFail, -1});
        QSignalSpy failures(SendQueue::of(chat.services), &SendQueue::failed);
        // The sender's own word, which the row arriving live would otherwise cover up.
        MessageSender* sender = MessageSender::of(chat.services);
        QSignalSpy attachmentFailed(sender, &MessageSender::attachmentFailed);
        QSignalSpy structuredFailed(sender, &MessageSender::structuredFailed);
        QSignalSpy snacks(chat.screen.get(), &CommunityMessagesScreenState::snackRequested);
        // Recognises a failure by the words of the message, so a failure text with neither "fail"
        // nor "could not" in it would slip past. It looks back over all messages at the end, while
        // the listener below judges each one at the moment it appears.
        const auto failureSaid = [&] {
            return std::any_of(snacks.cbegin(), snacks.cend(), [](const QList<QVariant>& snack) {
                const QString text = snack.first().toString();
                return text.contains(u"fail"_s, Qt::CaseInsensitive) ||
                       text.contains(u"could not"_s, Qt::CaseInsensitive);
            });
        };
        // A row seen stored before the send gave up took its copy's place: nothing failed then.
        bool failureSaidOverItsRow = false;
        const QObject listening; // gone before what the listener reads
        // The listening object is the connection's context, and its destruction cuts the
        // connection. Locals die in reverse order, so it goes before the flag and the strings
        // captured by reference, while chat, declared earlier, could still emit.
        connect(chat.screen.get(), &CommunityMessagesScreenState::snackRequested, &listening,
                [&](const QString& text) {
                    const bool failure = text.contains(u"fail"_s, Qt::CaseInsensitive) ||
                                         text.contains(u"could not"_s, Qt::CaseInsensitive);
                    // Both conditions count: a failure message is accepted while the row is stored
                    // but not yet in the timeline, and is wrong once the timeline shows it.
                    if (failure && stored(where).toInt() > before &&
                        chat.timeline().rows().indexOfId(stored(where, u"max(id)"_s)) >= 0)
                        failureSaidOverItsRow = true;
                });
        // Stays empty for a sticker, poll or event, for which the file check below has nothing to
        // look at.
        QStringList picked; // the files the copy needs
        if (kind == u"sticker"_s) {
            chat.screen->sends()->sendSticker(u"https://media.example.test/"_s + marker +
                                              u".webp"_s);
        } else if (kind == u"file"_s) {
            const QString path = m_set.files.filePath(marker + u".pdf"_s);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4 made for the test");
            // Closed before the send, so that the buffered bytes are on disk when the file is
            // read.
            file.close();
            picked = {path};
        } else if (kind == u"bundle"_s) {
            picked = {picture(marker + u"-0.png"_s), picture(marker + u"-1.png"_s)};
        } else if (kind == u"picture"_s) {
            picked = {picture(marker + u".png"_s)};
        } else if (kind == u"voice"_s) {
            // Stopping does not send yet: the recorder first asks for confirmation, and
            // answer(true) starts the send. The recording is listed as picked because an unsent
            // copy needs it for a retry.
            VoiceNoteRecorder* voice = chat.screen->voice();
            voice->startRecording();
            voice->stopRecordingAndSend();
            QTRY_VERIFY(voice->confirming());
            voice->answer(true);
            picked = {chat.microphone->path};
        } else if (kind == u"poll"_s) {
            chat.screen->sends()->sendPoll({{u"poll_id"_s, marker},
                                            {u"question"_s, marker},
                                            {u"options"_s, QVariantList{u"yes"_s, u"no"_s}}});
        } else {
            chat.screen->sends()->sendEvent(
                {{u"title"_s, marker}, {u"start_at"_s, u"2027-02-01T18:00:00Z"_s}});
        }
        if (kind == u"file"_s || kind == u"bundle"_s || kind == u"picture"_s) {
            // An empty path stands for a picture that could not be made; without this check the
            // send would fail for a reason that has nothing to do with the fault.
            QVERIFY(!picked.contains(QString()));
            chat.screen->attachments()->sendFiles(picked, u"caption "_s + marker);
        }

        if (fault == Fault::HoldThenFail) {
            QVERIFY(sendsFailed(failures, 1));
            // The held insert must not have reached the backend, so the count is unchanged; had a
            // row been stored, a retry of the copy would store a second.
            QCOMPARE(stored(where).toInt(), before);
            const QStringList copies = failedCopies(chat.timeline());
            QCOMPARE(copies.size(), 1);
            const QVariantMap copy =
                chat.timeline().rows().at(chat.timeline().rows().indexOfId(copies.first())).row;
            // The whole copy is searched as JSON, so the marker may sit at any depth, in the text
            // or the metadata. A voice note has no marker to look for.
            if (kind != u"voice"_s)
                QVERIFY2(QJsonDocument(QJsonObject::fromVariantMap(copy))
                             .toJson()
                             .contains(marker.toUtf8()),
                         "the copy lost what was typed");
            for (const QString& path : std::as_const(picked))
                QVERIFY2(QFile::exists(path), qPrintable(path + u" is gone"_s));
            return;
        }

        // Stored once; with its read-back lost the copy may say not sent until the row comes.
        QVERIFY(QTest::qWaitFor([&] { return stored(where).toInt() > before; }, 20000));
        QVERIFY(sendsEnded(chat.services));
        if (readBackLost) {
            QVERIFY2(!failureSaidOverItsRow, "a send was said to have failed beside its row");
            // Cleared before the sync, whose reading of the messages would otherwise fail under
            // the same GET rule.
            m_set.proxy->clearRules();
            chat.timeline().syncLatest();
        } else {
            QCOMPARE(failures.size(), 0);
            // Zero in the sum means zero in both, whichever of the two signals this kind of send
            // would use.
            QCOMPARE(attachmentFailed.size() + structuredFailed.size(), 0);
            QVERIFY2(!failureSaid(), "a stored send was said to have failed");
        }
        // The highest id among the matching rows is the one just stored, also for voice notes,
        // where older rows match too.
        const QString id = stored(where, u"max(id)"_s);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return chat.timeline().rows().indexOfId(id) >= 0 &&
                       failedCopies(chat.timeline()).isEmpty();
            },
            20000));
        // Counted again after the waits, so that a second insert by a repeated attempt shows up
        // here.
        QCOMPARE(stored(where).toInt(), before + 1);
        // No copy beside it: the row stands alone.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The list is kept in a local so that both iterators belong to the same one. A row
                // without the __pending key reads as false and passes.
                const auto entries = chat.timeline().rows().entries();
                return std::none_of(entries.cbegin(), entries.cend(), [](const auto& entry) {
                    return entry.row.value(u"__pending"_s).toBool();
                });
            },
            20000));
    }

    // Voice notes whose insert failed stay, with their recordings, after the chat is opened
    // again: Delete takes one away with its recording; Retry stores the other once, and only
    // then is its recording gone.
    void failedVoiceNoteOutlivesTheChat()
    {
        OpenChat chat = open();
        QTRY_VERIFY_WITH_TIMEOUT(chat.screen->permission()->canSendMessages(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!chat.timeline().loading(), 20000);
        const QString voiceNotes = u"message_type = 'voice_note'"_s;
        const int before = stored(voiceNotes).toInt();
        // Records and sends one voice note and returns the path of its recording, read before the
        // next recording replaces it.
        const auto record = [&](CommunityMessagesScreenState& screen) {
            VoiceNoteRecorder* voice = screen.voice();
            voice->startRecording();
            voice->stopRecordingAndSend();
            // Only a warning, because QVERIFY leaves with a plain return, which a lambda that
            // returns a path cannot contain.
            if (!QTest::qWaitFor([&] { return voice->confirming(); }, 5000))
                qWarning("the recorder never asked to send");
            voice->answer(true);
            return chat.microphone->path;
        };
        m_set.proxy->addRule({"POST", MessageInserts, Fault::HoldThenFail, -1});
        QSignalSpy failures(SendQueue::of(chat.services), &SendQueue::failed);
        const QString kept = record(*chat.screen);
        QVERIFY(sendsFailed(failures, 1));
        QCOMPARE(failedCopies(chat.timeline()).size(), 1);
        const QString keptId = failedCopies(chat.timeline()).first();
        const QString deleted = record(*chat.screen);
        QVERIFY(deleted != kept);
        QVERIFY(sendsFailed(failures, 2));
        QCOMPARE(failedCopies(chat.timeline()).size(), 2);
        // The second copy is found by taking the first one's id out, so the test does not depend
        // on the order of the timeline.
        QStringList ids = failedCopies(chat.timeline());
        ids.removeOne(keptId);
        const QString deletedId = ids.first();

        auto again = reopen(chat);
        QCOMPARE(failedCopies(*again->timeline()).size(), 2);
        QVERIFY(QFile::exists(kept));
        QVERIFY(QFile::exists(deleted));
        again->deleteUnsent(deletedId);
        // Checked at once: deleteUnsent must have removed the recording by the time it returns.
        QVERIFY(!QFile::exists(deleted));
        QCOMPARE(failedCopies(*again->timeline()), QStringList{keptId});

        m_set.proxy->clearRules();
        again->retryUnsent(keptId);
        QVERIFY(sendsEnded(chat.services));
        QTRY_VERIFY(again->timeline()->rows().indexOfId(keptId) < 0);
        QCOMPARE(failedCopies(*again->timeline()), QStringList());
        // This removal may come a little after the send ends, hence the wait.
        QTRY_VERIFY(!QFile::exists(kept));
        // Two notes were recorded but one was deleted unsent, so the count grows by exactly 1.
        QCOMPARE(stored(voiceNotes), QString::number(before + 1));
    }
};

// Runs on a QCoreApplication: the waits have an event loop, but a test added here cannot open a
// window or a QML scene.
QTEST_GUILESS_MAIN(TstFailedSendsLive)
#include "tst_failed_sends_live.moc"
