/*
 * Runs CommunityPollService against the local database and compares its answers with rows counted
 * by direct SQL. Tests that need polls or voters create their own, and they share only the backend
 * and the two clients set up in initTestCase. Services are cheap wrappers made on demand around a
 * client and a saved account lookup. Two tests change the schema for a while, by renaming the vote
 * function and by adding a refusing trigger, and must undo that because the other tests use the
 * same tables.
 */
#include "data/poll_repository.h"
#include "features/chat/rich/community_poll_service.h"
#include "live_backend.h"
#include "message_collector.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

namespace {

// No saved accounts on this machine: a voter is the id handed over or none.
SavedAccountLookup noSavedAccount()
{
    // An empty string stands for no account, so votePoll without a caller's id has no voter and is
    // refused.
    return []() -> QCoro::Task<QString> { co_return QString(); };
}

// Walks a getPoll answer through "poll" and "options" and returns the first option with this text.
// Without a match the map is empty and the id read from it is an empty string, so texts within one
// poll should differ.
QVariantMap optionNamed(const QVariantMap& view, const QString& text)
{
    for (const QVariant& entry : view.value(u"poll"_s).toMap().value(u"options"_s).toList()) {
        if (entry.toMap().value(u"text"_s).toString() == text)
            return entry.toMap();
    }
    return {};
}

} // namespace

// Polls on the local backend: created by one client, voted on from two, votes changed and
// counted; a vote that fails keeps the earlier one; a poll whose options fail goes again.
class TestPollsLive : public QObject
{
    Q_OBJECT

private:
    // Declared before the clients, so they are destroyed while the backend still exists.
    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<supabase::Client> m_first;
    std::unique_ptr<supabase::Client> m_second;

    // The service gets a raw client pointer, so the client must outlive it. The default lookup
    // finds no account, which makes every vote depend on the id passed in unless a test hands over
    // its own lookup.
    CommunityPollService service(supabase::Client* client,
                                 SavedAccountLookup lookup = noSavedAccount()) const
    {
        return CommunityPollService(ServicesContext(client), std::move(lookup));
    }

    // A new poll with these options; its id.
    QString createPoll(const QStringList& options, const QString& question = {}) const
    {
        // An empty question gets a unique one. The description is fixed, and
        // createVoteChangeAndCount reads it back.
        CommunityPollService::Draft draft;
        draft.question = question.isEmpty() ? u"Lunch %1?"_s.arg(uniqueSuffix()) : question;
        draft.description = u"Friday"_s;
        draft.options = options;
        // The temporary service lives until the end of this full expression, so it is still there
        // while awaitResult waits for its task.
        const auto created =
            awaitResult(service(m_first.get()).createPoll(u"c-"_s + uniqueSuffix(), draft));
        if (!created)
            qWarning("createPoll: %s", qPrintable(created.error().toString()));
        return created.value();
    }

    // Counts in the table itself, so a second row for the same voter shows up even if the
    // service's view would report just one choice.
    qint64 voteRows(const QString& pollId, const QString& userId) const
    {
        return m_backend
            ->sqlOrWarn(u"SELECT count(*) FROM public.community_poll_votes "
                        "WHERE poll_id = '%1' AND user_id = '%2'"_s.arg(pollId, userId))
            .toLongLong();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends QStandardPaths to its test locations, away from the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_first = m_backend->makeClient();
        m_second = m_backend->makeClient();
    }

    void createVoteChangeAndCount()
    {
        const QString pollId = createPoll({u"Pizza"_s, u"Soup"_s, u"Salad"_s});
        QVERIFY(!pollId.isEmpty());
        const QString ava = m_backend->createProfileOrWarn();
        const QString ben = m_backend->createProfileOrWarn();
        const CommunityPollService first = service(m_first.get());
        const CommunityPollService second = service(m_second.get());

        auto view = QCoro::waitFor(first.getPoll(pollId, ava));
        QVERIFY(view);
        QCOMPARE(view->value(u"total_votes"_s).toLongLong(), 0);
        QVERIFY(view->value(u"user_voted_option_id"_s).isNull());
        const QVariantMap poll = view->value(u"poll"_s).toMap();
        QCOMPARE(poll.value(u"description"_s).toString(), u"Friday"_s);
        QVERIFY(poll.value(u"creator_id"_s).isNull()); // no session
        QStringList texts;
        for (const QVariant& option : poll.value(u"options"_s).toList())
            texts.append(option.toMap().value(u"text"_s).toString());
        QCOMPARE(texts, (QStringList{u"Pizza"_s, u"Soup"_s, u"Salad"_s}));
        const QString pizza = optionNamed(*view, u"Pizza"_s).value(u"id"_s).toString();
        const QString soup = optionNamed(*view, u"Soup"_s).value(u"id"_s).toString();
        const QString salad = optionNamed(*view, u"Salad"_s).value(u"id"_s).toString();

        // Ava and Ben pick pizza, then Ava moves to soup and repeats it. That leaves one vote each
        // for pizza and soup: 2 in total, soup at 50 percent and salad at 0.
        QVERIFY(awaitResult(first.votePoll(pizza, pollId, ava)));
        QVERIFY(awaitResult(second.votePoll(pizza, pollId, ben)));
        QVERIFY(awaitResult(first.votePoll(soup, pollId, ava))); // changed
        QVERIFY(awaitResult(first.votePoll(soup, pollId, ava))); // the same again

        // Read through the second client, although Ava voted through the first, so the answer has
        // to come from the backend.
        view = QCoro::waitFor(second.getPoll(pollId, ava));
        QVERIFY(view);
        QCOMPARE(view->value(u"total_votes"_s).toLongLong(), 2);
        QCOMPARE(view->value(u"user_voted_option_id"_s).toString(), soup);
        QCOMPARE(optionNamed(*view, u"Pizza"_s).value(u"votes"_s).toLongLong(), 1);
        QCOMPARE(optionNamed(*view, u"Soup"_s).value(u"percentage"_s).toDouble(), 50.0);
        QCOMPARE(optionNamed(*view, u"Salad"_s).value(u"percentage"_s).toDouble(), 0.0);
        QCOMPARE(
            QCoro::waitFor(first.getPoll(pollId, ben))->value(u"user_voted_option_id"_s).toString(),
            pizza);
        QCOMPARE(voteRows(pollId, ava), 1);

        // The same voter from two clients at once: one vote remains.
        auto fromFirst = first.votePoll(salad, pollId, ava);
        // Both calls are made before either is awaited, so they can overlap. Which one lands last
        // is not fixed, so the checks cover the row count and the total of 2, with Ben's vote, but
        // not Ava's final option.
        auto fromSecond = second.votePoll(pizza, pollId, ava);
        QVERIFY(awaitResult(std::move(fromFirst)));
        QVERIFY(awaitResult(std::move(fromSecond)));
        QCOMPARE(voteRows(pollId, ava), 1);
        QCOMPARE(QCoro::waitFor(first.getPoll(pollId))->value(u"total_votes"_s).toLongLong(), 2);
    }

    // A vote the backend refuses leaves the earlier one in place.
    void failedVoteKeepsEarlierVote()
    {
        const QString pollId = createPoll({u"Yes"_s, u"No"_s});
        // Supplies an option id that exists but belongs to another poll.
        const QString otherPoll = createPoll({u"Up"_s, u"Down"_s});
        const QString ava = m_backend->createProfileOrWarn();
        const CommunityPollService polls = service(m_first.get());
        const auto view = QCoro::waitFor(polls.getPoll(pollId, ava));
        QVERIFY(view);
        const QString yes = optionNamed(*view, u"Yes"_s).value(u"id"_s).toString();
        const QString up = optionNamed(*QCoro::waitFor(polls.getPoll(otherPoll)), u"Up"_s)
                               .value(u"id"_s)
                               .toString();
        // This vote has to be accepted first, since it is the one the refused votes must leave
        // alone.
        QVERIFY(awaitResult(polls.votePoll(yes, pollId, ava)));

        MessageCollector log;
        // One id matches no option of these polls, the other is real but paired with the wrong
        // poll. The stored choice is read again after each refusal, so a loss is pinned to the id
        // that caused it.
        for (const QString& badOption : {u"preview_0"_s, up}) {
            const auto refused = awaitResult(polls.votePoll(badOption, pollId, ava));
            QVERIFY(!refused);
            QCOMPARE(QCoro::waitFor(polls.getPoll(pollId, ava))
                         ->value(u"user_voted_option_id"_s)
                         .toString(),
                     yes);
        }
        QCOMPARE(voteRows(pollId, ava), 1);
        QVERIFY(log.joined().contains(u"[CommunityPollService] vote error: "_s));
    }

    // The voter is the id handed over, not the first saved account; without either there is
    // no vote.
    void voterIsTheCallersId()
    {
        const QString pollId = createPoll({u"A"_s, u"B"_s});
        const QString saved = m_backend->createProfileOrWarn();
        const QString current = m_backend->createProfileOrWarn();
        // The coroutine reads the id through the lambda object that holds the capture, so that
        // object must live until the task is done.
        const SavedAccountLookup savedFirst = [saved]() -> QCoro::Task<QString> {
            co_return saved;
        };
        const CommunityPollService polls = service(m_first.get(), savedFirst);
        const QString a =
            optionNamed(*QCoro::waitFor(polls.getPoll(pollId)), u"A"_s).value(u"id"_s).toString();

        // The lookup would answer with the saved account here, so a row for the current one and
        // none for the saved one shows that the caller's id wins.
        QVERIFY(awaitResult(polls.votePoll(a, pollId, current)));
        QCOMPARE(voteRows(pollId, current), 1);
        QCOMPARE(voteRows(pollId, saved), 0);
        // Without an id from the caller the saved account votes.
        QVERIFY(awaitResult(polls.votePoll(a, pollId)));
        QCOMPARE(voteRows(pollId, saved), 1);

        MessageCollector log;
        // Made with the default lookup, so neither source gives a voter.
        const CommunityPollService nobody = service(m_first.get());
        const auto refused = awaitResult(nobody.votePoll(a, pollId));
        QVERIFY(!refused);
        QCOMPARE(refused.error().message, u"User authentication required to vote"_s);
        QVERIFY(log.joined().contains(
            u"[CommunityPollService] cannot vote: effectiveUserId is null"_s));
        const auto view = QCoro::waitFor(nobody.getPoll(pollId));
        QVERIFY(view);
        QVERIFY(view->value(u"user_voted_option_id"_s).isNull());
        // Still the votes of the current and the saved account; the refused one added nothing.
        QCOMPARE(view->value(u"total_votes"_s).toLongLong(), 2);
    }

    // A backend without the vote procedure: the earlier vote is deleted, then the new one
    // inserted.
    void voteWithoutProcedure()
    {
        const QString pollId = createPoll({u"Tea"_s, u"Coffee"_s});
        const QString ava = m_backend->createProfileOrWarn();
        const CommunityPollService polls = service(m_first.get());
        const auto view = QCoro::waitFor(polls.getPoll(pollId));
        QVERIFY(view);
        const QString tea = optionNamed(*view, u"Tea"_s).value(u"id"_s).toString();
        const QString coffee = optionNamed(*view, u"Coffee"_s).value(u"id"_s).toString();

        // The argument types are part of the name here, so exactly one function is meant even if
        // others share its name.
        const QString procedure =
            u"public.%1(text, text, text)"_s.arg(PollRepository::VoteProcedure);
        // Renamed rather than dropped, so the function can come back with its body and grants
        // unchanged.
        m_backend->sqlOrWarn(
            u"ALTER FUNCTION %1 RENAME TO %2_off"_s.arg(procedure, PollRepository::VoteProcedure));
        // A failing QVERIFY returns from the test at once. The guard restores the name on that way
        // out too, or the tests that follow would run without the procedure.
        const auto restore = qScopeGuard([&] {
            m_backend->sqlOrWarn(
                u"ALTER FUNCTION public.%1_off(text, text, text) RENAME TO %1"_s.arg(
                    PollRepository::VoteProcedure));
        });
        // The first vote finds nothing to delete. The second must remove Tea before it adds
        // Coffee, which leaves one row.
        QVERIFY(awaitResult(polls.votePoll(tea, pollId, ava)));
        QVERIFY(awaitResult(polls.votePoll(coffee, pollId, ava)));
        QCOMPARE(voteRows(pollId, ava), 1);
        QCOMPARE(
            QCoro::waitFor(polls.getPoll(pollId, ava))->value(u"user_voted_option_id"_s).toString(),
            coffee);
    }

    // The poll migrations apply again over themselves (a backend that already has them), in
    // order, in one transaction. It is rolled back: later migrations replace what these define,
    // and the suites after this one need the newest.
    void migrationRunsTwice()
    {
        QString script = u"BEGIN;\n"_s;
        for (const auto name : {"/0500_polls.sql", "/0982_private_rows.sql"}) {
            // Adjacent literals are joined, so the u prefix and the _s suffix also apply to the
            // directory from the macro.
            QFile file(u"" KORVANTIS_SQL_DIR ""_s + QLatin1StringView(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The added line break keeps a file that ends in a line comment from swallowing the
            // statement after it.
            script += QString::fromUtf8(file.readAll()) + u'\n';
        }
        const auto applied = m_backend->sql(script + u"ROLLBACK;"_s);
        QVERIFY2(applied.ok(), qPrintable(applied.error().toString()));
    }

    // An unknown id gives nullopt rather than an empty map, so callers must check the answer
    // before they dereference it.
    void missingPollAnswersNothing()
    {
        QCOMPARE(QCoro::waitFor(service(m_first.get()).getPoll(u"no-such-poll"_s)), std::nullopt);
    }

    // Options the backend refuses: the poll row goes again, so a retry leaves no empty poll.
    // A poll with options cannot be deleted by a client.
    void pollWithoutOptionsIsDeleted()
    {
        // The trigger refuses just this unique text, so other option inserts pass while it exists.
        // The function name is unique too, and the trigger shares it.
        const QString marker = u"refused-"_s + uniqueSuffix();
        const QString function = u"test_refuse_"_s + uniqueSuffix();
        m_backend->sqlOrWarn(
            u"CREATE FUNCTION public.%1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF NEW.option_text = '%2' THEN RAISE EXCEPTION 'refused option'; END IF; "
            "RETURN NEW; END $$; "
            "CREATE TRIGGER %1 BEFORE INSERT ON public.community_poll_options "
            "FOR EACH ROW EXECUTE FUNCTION public.%1();"_s.arg(function, marker));
        const QString question = u"Doomed %1?"_s.arg(uniqueSuffix());
        CommunityPollService::Draft draft{question, std::nullopt, {u"fine"_s, marker}};
        MessageCollector log;
        const auto created =
            awaitResult(service(m_first.get()).createPoll(u"c-"_s + uniqueSuffix(), draft));
        // Removed before the first check, because a failing QVERIFY would return and leave the
        // trigger on the shared table.
        m_backend->sqlOrWarn(
            u"DROP TRIGGER %1 ON public.community_poll_options; DROP FUNCTION public.%1();"_s.arg(
                function));
        QVERIFY(!created);
        // The community id was not kept, so the unique question is what finds the row. A count of
        // 0 means that no poll was left behind.
        QCOMPARE(m_backend->sqlOrWarn(
                     u"SELECT count(*) FROM public.community_polls WHERE question = '%1'"_s.arg(
                         question)),
                 u"0"_s);

        // This poll has both its options, so the delete from the second client must not remove it.
        // The count by direct SQL decides that.
        const QString kept = createPoll({u"x"_s, u"y"_s});
        // The answer does not matter: a refused delete and one that matches no row look alike.
        (void)awaitResult(
            m_second->from(u"community_polls"_s).remove().eq(u"id"_s, kept).execute());
        QCOMPARE(m_backend->sqlOrWarn(
                     u"SELECT count(*) FROM public.community_polls WHERE id = '%1'"_s.arg(kept)),
                 u"1"_s);
    }
};

// No window is needed, but waiting for the coroutines takes an event loop, which the core
// application provides.
QTEST_GUILESS_MAIN(TestPollsLive)
#include "tst_polls_live.moc"
