/*
 * Runs thread comments and message reports through a real client and then checks the rows in the
 * database with SQL, so that what the UI objects claim and what was stored are compared
 * separately. initTestCase() makes the profiles, the community and two database refusals that the
 * tests share, and cleanupTestCase() removes the refusals. Each test makes a fresh parent message
 * and sets services, community and current user on a ChatThread or MessageReport before opening
 * it. Posts and reads finish on the event loop, so tests either wait for the returned task or poll
 * with the QTRY macros.
 */
#include "fault_proxy.h"
#include "features/chat/screen/message_report.h"
#include "features/chat/threads/chat_thread.h"
#include "live_backend.h"
#include "live_chat.h"

#include <QSignalSpy>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;

// Thread comments and message reports against the local backend.
class TstChatThreadLive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_owner = m_backend->createProfileOrWarn();
        // The username is kept because later tests expect it as the shown author, in the reply
        // banner and in the stored reply_to_username.
        m_member = m_backend->createProfileOrWarn(&m_memberName);
        m_suffix = test::uniqueSuffix();
        m_community = test::createCommunity(*m_backend, m_owner, {m_member}, u"Threads"_s);
        QVERIFY(!m_community.isEmpty());
        // Comments and report notes starting with "reject-<suffix>" fail in the database.
        QVERIFY(refuseRows(*m_backend, u"reject_thread_"_s + m_suffix, u"message_threads"_s,
                           u"INSERT"_s, u"NEW.comment_text LIKE 'reject-%1%%'"_s.arg(m_suffix)));
        // refuseRows is found without `test::` because its LiveBackend argument lives in that
        // namespace. QString::arg fills in %1 and leaves both percent signs; in LIKE two wildcards
        // match the same as one, so whatever follows the suffix fits.
        QVERIFY(refuseRows(*m_backend, u"reject_report_"_s + m_suffix, u"user_reports"_s,
                           u"INSERT"_s, u"NEW.custom_note LIKE 'reject-%1%%'"_s.arg(m_suffix)));
        // Owner and member share this one client; which of them acts is decided by the `me`
        // property alone.
        m_client = m_backend->makeClient();
    }

    // Qt Test also runs this when initTestCase() failed or skipped, so the backend may be null.
    // The suffix is set before the first refusal is installed, so an empty one means there is
    // nothing to drop. The refusals live in the database and would outlast the process.
    void cleanupTestCase()
    {
        if (m_backend && !m_suffix.isEmpty()) {
            dropRefusal(*m_backend, u"reject_thread_"_s + m_suffix, u"message_threads"_s);
            dropRefusal(*m_backend, u"reject_report_"_s + m_suffix, u"user_reports"_s);
        }
    }

    // A comment is stored once, marks the parent with has_thread and shows with its author; an
    // answer to it stores the author's username and clears the reply target.
    void commentPostsAndCounts()
    {
        const QString message = newMessage();
        ChatThread thread;
        prepare(thread, m_member);
        QVERIFY(thread.open({{u"id"_s, message}, {u"message_text"_s, u"Parent"_s}}));
        QTRY_VERIFY(!thread.loading());
        QCOMPARE(thread.comments()->count(), 0);

        const QString text = u"first "_s + test::uniqueSuffix();
        // The first argument is the text to store, the second the text as typed, which is handed
        // back on failure. The list is read again on its own, hence the polling for the new row.
        QVERIFY(QCoro::waitFor(thread.post(text, text)));
        QTRY_COMPARE(thread.comments()->count(), 1);
        QTRY_VERIFY(!thread.loading());
        QCOMPARE(count(u"message_threads WHERE message_id = '%1'"_s.arg(message)), u"1"_s);
        QCOMPARE(
            m_backend->sqlOrWarn(
                u"SELECT has_thread FROM public.community_messages WHERE id = '%1'"_s.arg(message)),
            u"t"_s);
        const KeyedRowModel* shown = thread.comments();
        QCOMPARE(shown->value(0, "text").toString(), text);
        QCOMPARE(shown->value(0, "authorName").toString(), m_memberName);
        QCOMPARE(shown->value(0, "replyTo").toString(), QString());

        // A second thread object has to read the comment from the database. Having the owner
        // answer the member also makes sender_id and reply_to_username point at different people.
        ChatThread ownerThread;
        prepare(ownerThread, m_owner);
        QVERIFY(ownerThread.open({{u"id"_s, message}}));
        QTRY_COMPARE(ownerThread.comments()->count(), 1);
        QTRY_VERIFY(!ownerThread.loading());
        // Setting the target reads the list again; the same list leaves the shown one in place,
        // and a new comment is one inserted row.
        KeyedRowModel* model = ownerThread.comments();
        // The spies start after the first load has ended, so they count only what the re-read and
        // the new answer do to the model.
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        ownerThread.setReplyTarget(model->get(0));
        // Checked before the event loop runs again: the read must already have begun, or the wait
        // below would pass at once and the zero counts would prove nothing.
        QVERIFY(ownerThread.loading());
        QTRY_VERIFY(!ownerThread.loading());
        QCOMPARE(inserted.size() + removed.size() + changed.size() + reset.size(), 0);
        QCOMPARE(ownerThread.replyBanner(), u"Replying to @"_s + m_memberName);
        // Unlike post(), this gives no task to wait for. The padded text also shows the trimming,
        // as the row below holds just "answer".
        QVERIFY(ownerThread.postText(u"  answer  "_s));
        QTRY_COMPARE(ownerThread.comments()->count(), 2);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(removed.size() + reset.size(), 0);
        QVERIFY(ownerThread.replyTarget().isEmpty());
        // `||` gives NULL as soon as one part is NULL, so a missing username or sender can't slip
        // through. The newest row is the answer.
        QCOMPARE(m_backend->sqlOrWarn(
                     u"SELECT comment_text || '|' || reply_to_username || '|' || sender_id "
                     "FROM public.message_threads WHERE message_id = '%1' "
                     "ORDER BY created_at DESC LIMIT 1"_s.arg(message)),
                 u"answer|%1|%2"_s.arg(m_memberName, m_owner));
        // The answer is row 1, after the comment it answers at row 0.
        QCOMPARE(model->value(1, "replyTo").toString(), m_memberName);
    }

    // A refused comment gives its text back with a message and keeps the reply target.
    void failedCommentGivesTextBack()
    {
        const QString message = newMessage();
        ChatThread thread;
        prepare(thread, m_member);
        QVERIFY(thread.open({{u"id"_s, message}}));
        QTRY_VERIFY(!thread.loading());
        // Only the nested profiles.username is needed for the banner; no comment by "ben" has to
        // exist.
        const QVariantMap target{{u"profiles"_s, QVariantMap{{u"username"_s, u"ben"_s}}}};
        thread.setReplyTarget(target);
        QSignalSpy failed(&thread, &ChatThread::postFailed);
        // The refusal matches texts that begin with "reject-", so the trimmed form must be the one
        // inserted. The typed form keeps its outer spaces, which lets the check below tell which
        // of the two comes back.
        const QString typed = u" reject-"_s + m_suffix + u" nope "_s;
        QVERIFY(!QCoro::waitFor(thread.post(typed.trimmed(), typed)));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), typed);
        QCOMPARE(failed.at(0).at(1).toString(), u"Could not post the comment."_s);
        QCOMPARE(thread.replyBanner(), u"Replying to @ben"_s);
        QCOMPARE(count(u"message_threads WHERE message_id = '%1'"_s.arg(message)), u"0"_s);
        // The parent must not be marked as having a thread when no comment was stored.
        QCOMPARE(
            m_backend->sqlOrWarn(
                u"SELECT has_thread FROM public.community_messages WHERE id = '%1'"_s.arg(message)),
            u"f"_s);
    }

    // A comment stored though its answers and read-backs were lost is given back as not
    // posted; posted again unchanged it keeps its id and stays one row, and a message report
    // sent again after the same loss stays one report.
    void postedAgainAfterLostAnswersStaysOneRow()
    {
        // Only this client goes through the proxy; count() asks through m_backend and sees the
        // rows while the rules are active. The order of declaration matters: thread and report are
        // destroyed before the client they use, and the client before the proxy.
        test::FaultProxy proxy(m_backend->url());
        QVERIFY(proxy.listen());
        supabase::ClientOptions options = m_backend->options();
        options.url = proxy.url();
        supabase::Client client(options);
        const ServicesContext services(&client);
        const QString message = newMessage();
        ChatThread thread;
        thread.setServices(services);
        thread.setProperty("communityId", m_community);
        thread.setProperty("me", m_member);
        QVERIFY(thread.open({{u"id"_s, message}}));
        QTRY_VERIFY(!thread.loading());
        const QString text = u"lost "_s + test::uniqueSuffix();
        proxy.addRule({"POST", u"/message_threads"_s, test::FaultProxy::Fault::DropReply, -1});
        // Reads have to fail as well: if only the POST answer were lost, reading the row back
        // could still show that the comment was stored.
        proxy.addRule({"GET", u"/message_threads"_s, test::FaultProxy::Fault::HoldThenFail, -1});
        QVERIFY(!QCoro::waitFor(thread.post(text, text)));
        // One row exists although post() returned false. The second post() returns true and the
        // count is still 1, so it was recognised as the same comment.
        QCOMPARE(count(u"message_threads WHERE comment_text = '%1'"_s.arg(text)), u"1"_s);
        proxy.clearRules();
        QVERIFY(QCoro::waitFor(thread.post(text, text)));
        QCOMPARE(count(u"message_threads WHERE comment_text = '%1'"_s.arg(text)), u"1"_s);
        QTRY_COMPARE(thread.comments()->count(), 1);

        MessageReport report;
        report.setServices(services);
        report.setProperty("communityId", m_community);
        report.setProperty("me", m_member);
        report.open({{u"id"_s, message}, {u"sender_id"_s, m_owner}});
        const QString note = u"lost report "_s + test::uniqueSuffix();
        proxy.addRule({"POST", u"/user_reports"_s, test::FaultProxy::Fault::DropReply, -1});
        proxy.addRule({"GET", u"/user_reports"_s, test::FaultProxy::Fault::HoldThenFail, -1});
        QVERIFY(!QCoro::waitFor(report.send(note)));
        proxy.clearRules();
        // The report is not opened again in between; the repeat is the same object sending the
        // same note.
        QVERIFY(QCoro::waitFor(report.send(note)));
        QCOMPARE(count(u"user_reports WHERE custom_note = '%1'"_s.arg(note)), u"1"_s);
    }

    // What is typed in a thread outlives its drawer: the same account opening it again finds
    // the text and the reply target, another account or another thread finds none, and a
    // posted comment leaves nothing behind.
    void draftStaysWithItsThread()
    {
        const QString message = newMessage();
        const ServicesContext services(m_client.get());
        // Stands for a drawer made anew. The drafts are compared right after this returns, so
        // open() must have restored them without waiting for the comments to load.
        const auto opened = [&](const QString& me, const QString& id) {
            auto thread = std::make_unique<ChatThread>();
            thread->setServices(services);
            thread->setProperty("communityId", m_community);
            thread->setProperty("me", me);
            thread->open({{u"id"_s, id}});
            return thread;
        };
        const QVariantMap target{{u"profiles"_s, QVariantMap{{u"username"_s, u"ben"_s}}}};
        {
            // The block destroys the first thread, so the draft found afterwards can't come from
            // that object.
            auto first = opened(m_member, message);
            QVERIFY(first->draftText().isEmpty());
            first->setReplyTarget(target);
            first->keepText(u"half a reply"_s);
        }
        auto again = opened(m_member, message);
        QCOMPARE(again->draftText(), u"half a reply"_s);
        QCOMPARE(again->replyTarget(), target);
        // Each case differs from the draft's owner in one thing: the account, then the message.
        // The reference is needed because a unique_ptr in an initializer list can't be copied.
        for (const auto& other : {opened(m_owner, message), opened(m_member, newMessage())}) {
            QVERIFY(other->draftText().isEmpty());
            QVERIFY(other->replyTarget().isEmpty());
        }

        // Posted as the drawer posts (the field empties at once).
        QVERIFY(again->postText(again->draftText()));
        again->keepText({});
        // The target is cleared by a successful post and kept by a failed one, so its clearing is
        // the sign that the row can be counted.
        QTRY_VERIFY(again->replyTarget().isEmpty());
        QCOMPARE(count(u"message_threads WHERE message_id = '%1'"_s.arg(message)), u"1"_s);
        auto after = opened(m_member, message);
        QVERIFY(after->draftText().isEmpty());
        QVERIFY(after->replyTarget().isEmpty());
    }

    // A comment naming another community than its message's is refused.
    void commentStaysWithItsMessage()
    {
        const QString message = newMessage();
        ChatThread thread;
        prepare(thread, m_member);
        // Replaces the community set by prepare() before the thread opens; the message itself
        // stays valid, so the mismatch is the only thing wrong.
        thread.setProperty("communityId", u"not-the-community"_s);
        QVERIFY(thread.open({{u"id"_s, message}}));
        QVERIFY(!QCoro::waitFor(thread.post(u"elsewhere"_s, u"elsewhere"_s)));
        QCOMPARE(count(u"message_threads WHERE message_id = '%1'"_s.arg(message)), u"0"_s);
    }

    // A stored report thanks the user and holds the row as sent.
    void reportIsStored()
    {
        const QString message = newMessage();
        MessageReport report;
        prepare(report, m_member);
        // The sender_id given here ends up as reported_user_id in the stored row.
        report.open({{u"id"_s, message}, {u"sender_id"_s, m_owner}});
        report.setReason(u"hate_speech"_s);
        QSignalSpy finished(&report, &MessageReport::finished);
        QVERIFY(QCoro::waitFor(report.send(u"  rude words \n"_s)));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(finished.at(0).at(1).toString(), u"Thank you. Message report submitted."_s);
        QVERIFY(!report.submitting());
        // concat_ws skips NULLs together with their separator, so a missing category would leave
        // five parts instead of six and fail the comparison.
        QCOMPARE(m_backend->sqlOrWarn(
                     u"SELECT concat_ws('|', reporter_id, reported_user_id, content_type, "
                     "community_id, category, custom_note) FROM public.user_reports "
                     "WHERE content_id = '%1'"_s.arg(message)),
                 u"%1|%2|community_message|%3|hate_speech|rude words"_s.arg(m_member, m_owner,
                                                                            m_community));
    }

    // A refused insert, and a report without a current user, say it was not sent and keep the
    // chosen reason; nothing is stored. A second submit while one runs does nothing.
    void reportFailureKeepsTheChoice()
    {
        const QString message = newMessage();
        MessageReport report;
        prepare(report, m_member);
        report.open({{u"id"_s, message}, {u"sender_id"_s, m_owner}});
        report.setReason(u"spam"_s);
        QSignalSpy finished(&report, &MessageReport::finished);
        report.submit(u"reject-"_s + m_suffix);
        QVERIFY(report.submitting());
        // This note doesn't match the refusal, so if the second submit went out its row would be
        // stored and the final count would be 1.
        report.submit(u"second"_s);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(finished.at(0).at(1).toString(), u"Could not send the report."_s);
        QCOMPARE(report.reason(), u"spam"_s);

        MessageReport anonymous;
        prepare(anonymous, QString());
        anonymous.open({{u"id"_s, message}, {u"sender_id"_s, m_owner}});
        QVERIFY(!QCoro::waitFor(anonymous.send({})));
        // Covers both reports, since they name the same message.
        QCOMPARE(count(u"user_reports WHERE content_id = '%1'"_s.arg(message)), u"0"_s);
    }

private:
    // A template because ChatThread and MessageReport are set up by the same calls. setProperty()
    // with a misspelt name would silently create a dynamic property instead of failing.
    template <typename T> void prepare(T& piece, const QString& me)
    {
        piece.setServices(ServicesContext(m_client.get()));
        piece.setProperty("communityId", m_community);
        piece.setProperty("me", me);
    }
    // A new parent for each call keeps counts by message id independent of other tests. It belongs
    // to the owner, so the member can report it.
    QString newMessage()
    {
        return m_backend->sqlOrWarn(
            u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
            "message_type) VALUES ('%1', '%2', 'parent %3', 'text') RETURNING id"_s.arg(
                m_community, m_owner, test::uniqueSuffix()));
    }
    // Takes the table name without its schema, followed by the condition. The number comes back as
    // text, so callers compare it with strings such as "1".
    QString count(const QString& tableAndCondition)
    {
        return m_backend->sqlOrWarn(u"SELECT count(*) FROM public."_s + tableAndCondition);
    }

    std::unique_ptr<test::LiveBackend> m_backend;
    // Declared after the backend, so it is destroyed first. The pieces get it as a raw pointer and
    // are locals of the tests, gone before it.
    std::unique_ptr<supabase::Client> m_client;
    QString m_owner;
    QString m_member;
    QString m_memberName;
    QString m_community;
    QString m_suffix;
};

// The include after this line is needed because a Q_OBJECT class defined in a .cpp file must have
// its generated meta-object code compiled in the same file.
QTEST_MAIN(TstChatThreadLive)
#include "tst_chat_thread_live.moc"
