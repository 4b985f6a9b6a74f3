/*
 * Checks how the repositories behave when there is no backend client, and how typed text is turned
 * into a LIKE pattern. A table pairs a call on a repository with the kind of answer it must give;
 * outcomeOf() reduces the differing result types to one, so a single loop can run them all. Calls
 * that need the backend must report the no-backend error, while calls whose input is empty must
 * succeed without it.
 */
#include "data/auth_repository.h"
#include "data/chat_lookup_repository.h"
#include "data/community_repository.h"
#include "data/like_pattern.h"
#include "data/member_repository.h"
#include "data/message_repository.h"
#include "data/mini_chat_repository.h"
#include "data/moment_repository.h"
#include "data/notification_repository.h"
#include "data/poll_repository.h"
#include "data/presence_repository.h"
#include "data/profile_repository.h"
#include "data/push_token_repository.h"
#include "data/storage_repository.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// What a call answered: nothing for success, else its error.
using Outcome = std::optional<supabase::Error>;

// Waits for the call and keeps only whether it failed and why. Dropping the value is what lets
// calls with different result types share one table.
template <typename T> QCoro::Task<Outcome> outcomeOf(QCoro::Task<supabase::Result<T>> task)
{
    // A task can be moved but not copied, and it is taken by value so that this coroutine owns it
    // while it waits.
    const auto result = co_await std::move(task);
    if (result.ok())
        co_return Outcome();
    co_return Outcome(result.error());
}

// One row of the table. It holds a function and not a task, because a QCoro task starts as soon as
// it is made; this way a call begins only when the loop reaches it.
struct Call
{
    // Shown by QVERIFY2 on failure, which would otherwise not tell which of the calls went wrong.
    const char* name;
    std::function<QCoro::Task<Outcome>()> run;
    bool answersNoBackend; // false: answers an empty success without asking
};

} // namespace

// Every area's repository, run without a backend client: each call answers the no-backend error
// (never a crash on the missing client, never an empty success that reads as "no rows"), except
// those whose input needs no call at all.
class TestRepositories : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Typed text matches only itself: the wildcards the backend reads are neutralised.
    void likePatterns_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("literal");
        QTest::newRow("plain") << u"Ava"_s << u"Ava"_s;
        // Each of the three special characters gets a backslash in front, the backslash included:
        // a%b_c\d becomes a\%b\_c\\d.
        QTest::newRow("percent, underscore, backslash") << u"a%b_c\\d"_s << u"a\\%b\\_c\\\\d"_s;
        // A star is not escaped but swapped for a bare underscore, which in a LIKE pattern stands
        // for exactly one character. An underscore that was typed gets a backslash instead.
        QTest::newRow("star is one character") << u"a*b"_s << u"a_b"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void likePatterns()
    {
        QFETCH(QString, typed);
        QFETCH(QString, literal);
        QCOMPARE(likeLiteral(typed), literal);
        // The outer percent signs are added after escaping, so they stay wildcards. Empty text
        // gives "%%".
        QCOMPARE(likeContains(typed), u'%' + literal + u'%');
    }

    void withoutClient()
    {
        // The cast gives the null its pointer type, so that the constructor taking a client is the
        // one chosen. The context is declared before the repositories and so outlives them.
        const ServicesContext none(static_cast<supabase::Client*>(nullptr));
        MessageRepository messages(none);
        ChatLookupRepository lookups(none);
        CommunityRepository communities(none);
        MemberRepository members(none);
        ProfileRepository profiles(none);
        AuthRepository auth(none);
        NotificationRepository notifications(none);
        MiniChatRepository miniChats(none);
        PollRepository polls(none);
        MomentRepository moments(none);
        PresenceRepository presence(none);
        StorageRepository storage(none);
        PushTokenRepository tokens(none);

        // The lambdas capture the repositories by reference. That holds because every call is
        // finished within this function.
        const QList<Call> calls{
            {"latest messages", [&] { return outcomeOf(messages.latestMessages(u"c"_s, 5)); },
             true},
            {"insert message", [&] { return outcomeOf(messages.insertMessage({})); }, true},
            {"hide for user", [&] { return outcomeOf(messages.hideForUser(u"m"_s, u"u"_s)); },
             true},
            {"members (forward)", [&] { return outcomeOf(lookups.members(u"c"_s, {})); }, true},
            {"profiles (store)", [&] { return outcomeOf(lookups.profiles({u"p"_s})); }, true},
            {"drop update (forward)", [&] { return outcomeOf(lookups.updateDrop(u"d"_s, {})); },
             true},
            {"public communities", [&] { return outcomeOf(communities.publicCommunities()); },
             true},
            {"community by slug",
             [&] { return outcomeOf(communities.communityWhere(u"slug"_s, u"s"_s)); }, true},
            {"members", [&] { return outcomeOf(members.members(u"c"_s, {})); }, true},
            {"invite link", [&] { return outcomeOf(communities.inviteLink(u"c"_s)); }, true},
            {"communities without a profile",
             [&] { return outcomeOf(communities.userCommunities({})); }, false},
            {"profile", [&] { return outcomeOf(profiles.profile(u"p"_s)); }, true},
            {"accounts named",
             [&] { return outcomeOf(profiles.accountsNamed(u"%a%"_s, u"all"_s)); }, true},
            {"profiles of no ids", [&] { return outcomeOf(profiles.profiles({})); }, false},
            {"sign out", [&] { return outcomeOf(auth.signOut()); }, true},
            {"accounts naming", [&] { return outcomeOf(auth.accountsNaming({u"a"_s})); }, true},
            {"accounts linked to nothing", [&] { return outcomeOf(auth.accountsLinkedTo({}, {})); },
             false},
            {"notifier rows", [&] { return outcomeOf(notifications.notifierRows(u"u"_s)); }, true},
            {"mini chat of a pair",
             [&] { return outcomeOf(miniChats.findOrCreateChat(u"a"_s, u"b"_s)); }, true},
            {"mini chats without a profile", [&] { return outcomeOf(miniChats.chatsOf({})); },
             false},
            {"poll", [&] { return outcomeOf(polls.poll(u"p"_s)); }, true},
            {"moment update", [&] { return outcomeOf(moments.updateMoment(u"m"_s, {})); }, true},
            {"recent presence",
             [&] { return outcomeOf(presence.recentPresence({u"u"_s}, u"2025-01-01"_s)); }, true},
            {"profile photo",
             [&] {
                 return outcomeOf(storage.uploadProfilePhoto(u"u"_s, u"png"_s, u"image/png"_s, {}));
             },
             true},
            {"push token", [&] { return outcomeOf(tokens.upsertToken({})); }, true},
        };

        // Taken from the same function the library offers for this case, so the test does not
        // repeat the wording of the message.
        const supabase::Error expected = noBackendError();
        for (const Call& call : calls) {
            // Runs the event loop until this call is done, so the calls go one after another and a
            // failure belongs to the named one.
            const Outcome outcome = QCoro::waitFor(call.run());
            if (!call.answersNoBackend) {
                // An empty outcome stands for success: with no ids or no profile there is nothing
                // to ask, so the missing client must not matter.
                QVERIFY2(!outcome, call.name);
                continue;
            }
            // Has to come before the next check, which reads the error inside. On failure the
            // macro leaves the function, so an empty outcome is never dereferenced.
            QVERIFY2(outcome, call.name);
            QVERIFY2(outcome->kind == expected.kind && outcome->message == expected.message,
                     call.name);
        }
    }
};

// Starts a core application without a GUI: waiting for tasks needs an event loop, but nothing here
// needs a display.
QTEST_GUILESS_MAIN(TestRepositories)
#include "tst_repositories.moc"
