/*
 * Checks that unsent chat messages survive the end of the process, by copying the data folder at a
 * chosen moment and opening a second chat on the copy. The clients talk to the backend through a
 * fault proxy whose rules fail or delay chosen requests, while the checks read the database by SQL
 * beside it. Both restart tests follow one path: let a message fail, hold another on its way, copy
 * the folder, let the held one be stored, reopen from the copy, then retry. The sign-out test puts
 * two accounts in one folder and sees one leave. All share the community and proxy from
 * initTestCase, and cleanup() clears the rules between them.
 */
#include "application.h"
#include "fault_proxy.h"
#include "faulted_community.h"
#include "features/chat/composer/attachment_sender.h"
#include "features/chat/composer/composer_state.h"
#include "features/chat/composer/message_sender.h"
#include "features/chat/composer/send_permission_loader.h"
#include "features/chat/composer/send_queue.h"
#include "features/chat/screen/community_messages_screen.h"
#include "features/chat/timeline/chat_timeline.h"
#include "features/minichat/mini_chat_screen.h"
#include "features/minichat/mini_chat_sends.h"
#include "features/profiles/settings_screen.h"
#include "live_backend.h"
#include "live_chat.h"
#include "live_seed.h"
#include "platform/secure_store.h"
#include "test_platform.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;
using namespace korvantis::test;
using Fault = FaultProxy::Fault;

namespace {

// Request paths the proxy rules match on. A picture touches two of them, its upload and its
// message row, so failing both kinds of send takes a rule for each path.
const QString MessageInserts = u"/rest/v1/community_messages"_s;
const QString MiniChatInserts = u"/rest/v1/mini_chat_messages"_s;
const QString Uploads = u"/storage/v1/object/"_s;

// The texts of the timeline's copies marked not sent.
QStringList failedTexts(const ChatTimeline& timeline)
{
    QStringList texts;
    for (const TimelineEntry& entry : timeline.rows().entries()) {
        if (entry.row.value(u"__send_failed"_s).toBool())
            texts.append(entry.row.value(u"message_text"_s).toString());
    }
    // Sorted, so that a compare does not depend on the order of the rows: "not sent ..." comes
    // before "picture ..." whichever failed first.
    texts.sort();
    return texts;
}

// The same reading for the mini chat, whose rows are plain variant maps instead of timeline
// entries.
QStringList failedTexts(const MiniChatScreenState& state)
{
    QStringList texts;
    for (const QVariant& entry : state.rows()) {
        if (entry.toMap().value(u"__send_failed"_s).toBool())
            texts.append(entry.toMap().value(u"message_text"_s).toString());
    }
    texts.sort();
    return texts;
}

// The shown rows (copies or stored) that carry `text`.
QList<QVariantMap> rowsWithText(const ChatTimeline& timeline, const QString& text)
{
    // Returns a list and not the first match, because the size is the point: a kept copy shown
    // beside its stored row would give 2. The texts searched for carry a unique suffix, so other
    // messages do not match.
    QList<QVariantMap> rows;
    for (const TimelineEntry& entry : timeline.rows().entries()) {
        if (entry.row.value(u"message_text"_s).toString() == text)
            rows.append(entry.row);
    }
    return rows;
}

QList<QVariantMap> rowsWithText(const MiniChatScreenState& state, const QString& text)
{
    QList<QVariantMap> rows;
    for (const QVariant& entry : state.rows()) {
        if (entry.toMap().value(u"message_text"_s).toString() == text)
            rows.append(entry.toMap());
    }
    return rows;
}

// What `from` holds, as it is at this moment, copied into `to`: the files a process that ended
// now would leave behind.
void copyFolder(const QString& from, const QString& to)
{
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // Keeps the path below the folder: with from "/a" and to "/b", "/a/unsent/x.json" goes to
        // "/b/unsent/x.json".
        const QString target = to + path.mid(from.size());
        // QFile::copy creates no folders and does not overwrite, so the parent is made first and
        // `to` should start out empty.
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(path, target);
    }
}

// Every file under `folder` whose name ends in .json.
QStringList jsonFiles(const QString& folder)
{
    // Searches subfolders too, so the tests can count the kept files without knowing how they are
    // laid out.
    QStringList found;
    QDirIterator files(folder, {u"*.json"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        found.append(files.next());
    return found;
}

} // namespace

// Unsent messages outlive the process: kept on disk per account as they change, they come back
// after a restart as not sent (or as the stored row, when the row was stored meanwhile), never
// in another account's view, and leave with their account's sign-out.
class TstUnsentRestoreLive : public QObject
{
    Q_OBJECT

private:
    FaultedCommunity m_set;
    std::unique_ptr<TestApplication> m_app;

    // The client gets the proxy's address, which puts its requests under the fault rules. A chat
    // that has not loaded within 20 seconds only logs a warning and is returned all the same; the
    // caller's own checks then fail.
    OpenChat open(const QString& profile, const QString& folder) const
    {
        OpenChat chat = openCommunityChat(*m_set.backend, m_set.community, profile,
                                          {.url = m_set.proxy->url(), .dataFolder = folder});
        if (!QTest::qWaitFor([&] { return !chat.timeline().loading(); }, 20000))
            qWarning("the chat never loaded");
        return chat;
    }

    // Takes the services from the caller, who owns the client behind them and must keep it alive
    // longer than the returned state. Both ids are set before start(), as they name the
    // conversation to load.
    std::unique_ptr<MiniChatScreenState> openMini(const ServicesContext& services,
                                                  const QString& profile, const QString& other)
    {
        auto state = std::make_unique<MiniChatScreenState>(services);
        state->setProfileId(profile);
        state->setOtherUserId(other);
        state->start();
        if (!QTest::qWaitFor([&] { return !state->loading(); }, 20000))
            qWarning("the mini chat never loaded");
        return state;
    }

    // Asks the backend directly and not through a chat's client, so the answer shows what is
    // stored whatever the chat believes.
    QString sql(const QString& query) const { return m_set.backend->sqlOrWarn(query); }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_set.backend);
        QVERIFY(m_set.start(u"Unsent restore"_s, true));
        Application::prepareUiRuntime();
        m_app = std::make_unique<TestApplication>();
    }

    void cleanupTestCase() { m_app.reset(); }
    // Runs after each test, also one that stopped at a failed check, so its rules cannot spill
    // over into the next.
    void cleanup() { m_set.proxy->clearRules(); }

    // The client ends with a text and a picture not sent and a text on its way: started again,
    // the two show not sent with what they held (reply target, picture), the one stored meanwhile
    // shows once as stored; a torn file beside them costs nothing; another account sees none;
    // Retry stores each once under its row id, and then nothing is kept.
    void communityChatAfterARestart()
    {
        QTemporaryDir data;
        QTemporaryDir ended; // the files as the process left them
        QVERIFY(data.isValid() && ended.isValid());
        // Stored straight away by the other member, which gives the failed text a real row id to
        // reply to.
        const QString question =
            sql(u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
                "message_type) VALUES ('%1', '%2', 'the question', 'text') RETURNING id"_s.arg(
                    m_set.community, m_set.member));
        QVERIFY(!question.isEmpty());
        const QString failedText = u"not sent "_s + uniqueSuffix();
        const QString caption = u"picture "_s + uniqueSuffix();
        const QString heldText = u"on its way "_s + uniqueSuffix();
        const QString draft = u"half typed "_s + uniqueSuffix();
        {
            // The block is the first run of the app: its chat is gone before the second one opens.
            OpenChat chat = open(m_set.owner, data.path());
            QTRY_VERIFY_WITH_TIMEOUT(chat.screen->permission()->canSendMessages(), 20000);
            // Made before the sends, so that neither of the two failures can slip by.
            QSignalSpy failures(SendQueue::of(chat.services), &SendQueue::failed);
            m_set.proxy->addRule({"POST", MessageInserts, Fault::HoldThenFail, -1});
            m_set.proxy->addRule({"POST", Uploads, Fault::HoldThenFail, -1});
            chat.screen->composer()->setReplyingTo(
                {{u"id"_s, question}, {u"message_text"_s, u"the question"_s}});
            chat.screen->composer()->edit(failedText, -1);
            chat.screen->sendMessage();
            chat.screen->attachments()->sendFiles({m_set.picture(caption + u".png"_s)}, caption);
            QVERIFY(QTest::qWaitFor([&] { return failures.size() >= 2; }, 20000));
            QCOMPARE(failedTexts(chat.timeline()), (QStringList{failedText, caption}));

            // The failing rules go first, or the next text would fail too. The new rule applies to
            // one insert, which it keeps for 1500 ms and then passes on.
            m_set.proxy->clearRules();
            m_set.proxy->addRule({"POST", MessageInserts, Fault::HoldThenForward, 1,
                                  std::chrono::milliseconds(1500)});
            chat.screen->composer()->edit(heldText, -1);
            chat.screen->sendMessage();
            chat.screen->composer()->edit(draft, -1);
            // The moment the process "ends": the insert is still held, so the disk knows the text
            // as on its way although the server is about to store it. No event loop runs since the
            // last edit, so the draft must already be on disk as well.
            copyFolder(data.path(), ended.path());
            // Lets the held insert reach the database before the second run starts; the count
            // below makes sure it did.
            QTRY_COMPARE(MessageSender::of(chat.services)->inFlight(), 0);
        }
        QCOMPARE(sql(u"SELECT count(*) FROM public.community_messages WHERE message_text = "
                     "'%1'"_s.arg(heldText)),
                 u"1"_s);
        // A file cut short beside the account's own: read as nothing.
        const QStringList written = jsonFiles(ended.path());
        QVERIFY(!written.isEmpty());
        // The list was taken before any torn file existed, so the loop does not meet its own
        // output. Each torn file holds the first 40 bytes of a good one, which breaks off the JSON
        // in the middle.
        for (const QString& path : written) {
            QFile whole(path);
            QVERIFY(whole.open(QIODevice::ReadOnly));
            QFile torn(QFileInfo(path).dir().filePath(u"torn.json"_s));
            QVERIFY(torn.open(QIODevice::WriteOnly));
            torn.write(whole.readAll().left(40));
        }

        // The member opens the copied folder first. The owner's messages coming back afterwards
        // also shows that this visit did not remove them.
        OpenChat other = open(m_set.member, ended.path());
        QCOMPARE(failedTexts(other.timeline()), QStringList());
        OpenChat chat = open(m_set.owner, ended.path());
        QCOMPARE(failedTexts(chat.timeline()), (QStringList{failedText, caption}));
        // The text is known twice, as a kept copy and as a stored row, and has to settle into one
        // row without the failed mark.
        QTRY_COMPARE(rowsWithText(chat.timeline(), heldText).size(), 1);
        QVERIFY(!rowsWithText(chat.timeline(), heldText).first().contains(u"__send_failed"_s));
        QCOMPARE(chat.screen->composer()->text(), draft);
        const QVariantMap failedCopy = rowsWithText(chat.timeline(), failedText).first();
        QCOMPARE(failedCopy.value(u"reply_to_message_id"_s).toString(), question);

        // Retry goes by the id of the shown copy, looked up here because the second run builds its
        // rows from disk.
        chat.screen->retryUnsent(failedCopy.value(u"id"_s).toString());
        chat.screen->retryUnsent(
            rowsWithText(chat.timeline(), caption).first().value(u"id"_s).toString());
        QTRY_COMPARE_WITH_TIMEOUT(failedTexts(chat.timeline()), QStringList(), 20000);
        // Both settled: the picture's upload is no insert in flight, so wait for the queue.
        QTRY_VERIFY_WITH_TIMEOUT(
            SendQueue::of(chat.services)->sends(m_set.owner, m_set.community).isEmpty(), 20000);
        // One string checks two things: "1|" followed by the question's id. Two rows would start
        // with "2|", and a lost reply target would make the whole result NULL, as || does in
        // PostgreSQL.
        QCOMPARE(sql(u"SELECT count(*) || '|' || min(reply_to_message_id::text) FROM "
                     "public.community_messages WHERE message_text = '%1'"_s.arg(failedText)),
                 u"1|"_s + question);
        QCOMPARE(sql(u"SELECT count(*) FROM public.community_messages WHERE message_text = "
                     "'%1' AND media_url ~ '^https?://'"_s.arg(caption)),
                 u"1"_s);
        // A new queue on the same folder, so the answer comes from the files and not from the
        // memory of the one still running.
        QCOMPARE(SendQueue(MessageSender::of(chat.services), ended.filePath(u"unsent"_s))
                     .failedCopies(m_set.owner, m_set.community),
                 QList<QVariantMap>());
    }

    // The mini chat the same way: a failed text comes back not sent under its id, one stored
    // meanwhile shows once, another account sees none, and Retry stores one row.
    void miniChatAfterARestart()
    {
        QTemporaryDir data;
        QTemporaryDir ended;
        QVERIFY(data.isValid() && ended.isValid());
        // The backend's own options with just the address changed, so the clients made from them
        // pass through the proxy.
        supabase::ClientOptions options = m_set.backend->options();
        options.url = m_set.proxy->url();
        const QString ava = m_set.backend->createProfileOrWarn();
        const QString ben = m_set.backend->createProfileOrWarn();
        const QString failedText = u"mini not sent "_s + uniqueSuffix();
        const QString heldText = u"mini on its way "_s + uniqueSuffix();
        QString failedId;
        {
            // Declared before the state that uses it, so that the state is destroyed first at the
            // end of the block.
            supabase::Client client(options);
            const ServicesContext services = ServicesContext(&client).withDataFolder(data.path());
            auto state = openMini(services, ava, ben);
            m_set.proxy->addRule({"POST", MiniChatInserts, Fault::HoldThenFail, -1});
            QVERIFY(state->sendText(failedText));
            QTRY_COMPARE_WITH_TIMEOUT(failedTexts(*state), QStringList{failedText}, 20000);
            m_set.proxy->clearRules();
            // Remembered across the restart: the copy must come back under this id, and the stored
            // row must carry it in the end.
            failedId = rowsWithText(*state, failedText).first().value(u"id"_s).toString();
            m_set.proxy->addRule({"POST", MiniChatInserts, Fault::HoldThenForward, 1,
                                  std::chrono::milliseconds(1500)});
            QVERIFY(state->sendText(heldText));
            // Copied while the second text is held, as in the community test. The wait after it
            // lets that text be stored before the second run loads.
            copyFolder(data.path(), ended.path());
            QTRY_VERIFY(!state->sending());
        }

        supabase::Client client(options);
        const ServicesContext services = ServicesContext(&client).withDataFolder(ended.path());
        // Ben opens the same conversation on the same folder as Ava. Her failed text did not reach
        // the server, so he may see it neither as not sent nor as an ordinary row.
        auto bens = openMini(services, ben, ava);
        QCOMPARE(failedTexts(*bens), QStringList());
        QCOMPARE(rowsWithText(*bens, failedText).size(), 0);
        auto state = openMini(services, ava, ben);
        QCOMPARE(failedTexts(*state), QStringList{failedText});
        QCOMPARE(rowsWithText(*state, failedText).first().value(u"id"_s).toString(), failedId);
        QCOMPARE(rowsWithText(*state, heldText).size(), 1);
        QVERIFY(!rowsWithText(*state, heldText).first().contains(u"__send_failed"_s));

        state->retryUnsent(failedId);
        QTRY_VERIFY(!state->sending());
        QCOMPARE(failedTexts(*state), QStringList());
        // Joins the ids of all rows with this text. A double send would read "id1,id2", so
        // equality with failedId proves one row and the right id at once.
        QCOMPARE(sql(u"SELECT string_agg(id::text, ',') FROM public.mini_chat_messages WHERE "
                     "message_text = '%1'"_s.arg(failedText)),
                 failedId);
        // No sender is needed to look at what is kept. Entries are asked for by account and
        // conversation, hence the chat id from the state.
        QCOMPARE(SendQueue(nullptr, ended.filePath(u"unsent"_s)).sends(ava, state->chatId()).size(),
                 0);
    }

    // Signing out takes the account's unsent messages of both chats off the disk; another
    // account's stay.
    void signOutRemovesTheAccountsOwn()
    {
        // One folder for both accounts, as on a device they take turns on.
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QString ownersText = u"owner's unsent "_s + uniqueSuffix();
        {
            OpenChat owners = open(m_set.owner, data.path());
            QTRY_VERIFY_WITH_TIMEOUT(owners.screen->permission()->canSendMessages(), 20000);
            QSignalSpy failures(SendQueue::of(owners.services), &SendQueue::failed);
            m_set.proxy->addRule({"POST", MessageInserts, Fault::HoldThenFail, -1});
            owners.screen->composer()->edit(ownersText, -1);
            owners.screen->sendMessage();
            QVERIFY(QTest::qWaitFor([&] { return failures.size() == 1; }, 20000));
            // Lifted before the leaver's setup; the owner's failed text stays behind in the folder
            // when the block closes the chat.
            m_set.proxy->clearRules();
        }

        supabase::ClientOptions options = m_set.backend->options();
        options.url = m_set.proxy->url();
        supabase::Client client(options);
        // Signing out needs a real session, so this account is a signed-in user and not just a
        // profile row.
        const QString userId = m_set.backend->signInNewUser(client);
        QVERIFY(!userId.isEmpty());
        // The profile takes the id of the signed-in user, and the membership added next is what
        // lets it send to the community.
        const QString leaver =
            sql(u"INSERT INTO public.profiles (id) VALUES ('%1') RETURNING id"_s.arg(userId));
        QVERIFY(!leaver.isEmpty());
        QVERIFY(addMembers(*m_set.backend, m_set.community, {{leaver}}));
        MemorySecureStore secureStore;
        const ServicesContext services =
            ServicesContext(&client, nullptr, &secureStore).withDataFolder(data.path());
        // Built by hand instead of with open(), so that the chat, the mini chat and the settings
        // all work on the same services, and with them the same session and folder.
        auto chat = std::make_unique<CommunityMessagesScreenState>();
        chat->setProperty("communityId", m_set.community);
        chat->setProperty("profileId", leaver);
        chat->setServices(services);
        chat->start();
        QTRY_VERIFY_WITH_TIMEOUT(chat->permission()->canSendMessages(), 20000);
        auto mini = openMini(services, leaver, m_set.owner);
        // Both chats put their sends into one queue, so a single spy sees the failure of each.
        QSignalSpy failures(SendQueue::of(services), &SendQueue::failed);
        m_set.proxy->addRule({"POST", MessageInserts, Fault::HoldThenFail, -1});
        m_set.proxy->addRule({"POST", MiniChatInserts, Fault::HoldThenFail, -1});
        chat->composer()->edit(u"leaver's unsent"_s, -1);
        chat->sendMessage();
        QVERIFY(mini->sendText(u"leaver's mini unsent"_s));
        QVERIFY(QTest::qWaitFor([&] { return failures.size() == 2; }, 20000)); // one each chat
        QTRY_COMPARE_WITH_TIMEOUT(failedTexts(*mini).size(), 1, 20000);
        m_set.proxy->clearRules();
        // Taken before the sign-out, to ask afterwards for the mini chat's entries.
        const QString miniChat = mini->chatId();
        // A file belongs to an account, not to a message or a chat: three failed messages make two
        // files.
        QCOMPARE(jsonFiles(data.path()).size(), 2); // the owner's, the leaver's (both chats)

        SettingsScreenState settings;
        settings.setServices(services);
        // Names the account whose messages the sign-out has to take away.
        settings.setAccount({{u"profile_id"_s, leaver}});
        QSignalSpy signedOut(&settings, &SettingsScreenState::signedOut);
        QCoro::waitFor(settings._signOut());
        QCOMPARE(signedOut.size(), 1);

        QCOMPARE(jsonFiles(data.path()).size(), 1);
        // A single remaining file does not tell whose it is. Reading the folder afresh does:
        // nothing for the leaver in either chat, and one failed text for the owner.
        const SendQueue kept(nullptr, data.filePath(u"unsent"_s));
        QCOMPARE(kept.failedCopies(leaver, m_set.community), QList<QVariantMap>());
        QCOMPARE(kept.sends(leaver, miniChat).size(), 0);
        QCOMPARE(kept.failedCopies(m_set.owner, m_set.community).size(), 1);
    }
};

QTEST_MAIN(TstUnsentRestoreLive)
#include "tst_unsent_restore_live.moc"
