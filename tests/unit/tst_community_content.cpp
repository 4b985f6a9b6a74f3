/*
 * Runs CommunityContentState against fake repositories whose answers come from the members of the
 * test class. makeState() wires the fakes, a fixed clock and an account into a state and starts
 * it, which makes the first load, so a test sets its answers before that call. Live messages and
 * changes are then passed straight to the state's _apply methods, and the checks read the row
 * models, the signals and the counts of calls made. Closing a gate holds a read halfway, which is
 * how the tests look at the state while a load or refresh is still running. The fakes read the
 * members when they answer, not when they are built, so a test can change the next answer at any
 * point.
 */
#include "features/communities/community_content.h"
#include "features/home/home_rules.h"
#include "gate.h"
#include "utils/keyed_row_model.h"

#include <QAbstractItemModelTester>
#include <QCoro/QCoroSignal>
#include <QPersistentModelIndex>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <supabase/realtime.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using test::Gate;

namespace {

// The id is inserted last, so it wins over an "id" among the fields.
QVariantMap row(const QString& id, QVariantMap fields = {})
{
    fields.insert(u"id"_s, id);
    return fields;
}

// A row without an id gives an empty string, so the result has as many entries as the rows and a
// bad row shows in the comparison.
QStringList idsOf(const QVariantList& rows)
{
    QStringList ids;
    for (const QVariant& entry : rows)
        ids.append(entry.toMap().value(u"id"_s).toString());
    return ids;
}

// The accounts of these tests differ in the profile id alone, so what changes after a switch comes
// from the profile.
QVariantMap account(const QString& profileId)
{
    return {{u"profile_id"_s, profileId}, {u"username"_s, u"ava"_s}};
}

} // namespace

// Answers the page's three list reads through the functions it is given.
class ScriptedRepository : public CommunityRepository
{
public:
    using Lists = std::function<QCoro::Task<supabase::Result<QVariantList>>(QString profileId)>;
    Lists mine;
    Lists publicRows;
    // No method of this class calls it. makeState() copies it into ScriptedMiniChats, so that one
    // builder can script all three reads.
    Lists miniChatRows;

    bool hasBackend() const override { return true; }
    QCoro::Task<supabase::Result<QVariantList>> userCommunities(QString profileId) override
    {
        return mine(profileId);
    }
    QCoro::Task<supabase::Result<QVariantList>> publicCommunities() override
    {
        return publicRows(QString());
    }
};

// Answers the mini-chat read, which goes through a repository of its own, with the function copied
// from the community fake.
class ScriptedMiniChats : public MiniChatRepository
{
public:
    ScriptedRepository::Lists rows;

    QCoro::Task<supabase::Result<QVariantList>> chatsOf(QString profileId) override
    {
        return rows(profileId);
    }
};

// The page's state without a backend: the reads are fakes that answer fixed lists, so the
// rules of the live updates, the filters, the dots, the coalesced loads and the refresh can be
// driven step by step.
class TestCommunityContent : public QObject
{
    Q_OBJECT

private:
    // What the fakes answer, per profile id.
    QHash<QString, QVariantList> m_mine;
    QVariantList m_public;
    // An entry without a value makes that read fail, while an empty list is a successful answer
    // with no chats. The refresh rules treat the two differently.
    QList<std::optional<QVariantList>> m_miniAnswers; // consumed in order; the last one repeats
    // Both counters go up when a read starts, before its gate, so a read that is still held is
    // already counted.
    int m_userCalls = 0;
    int m_miniCalls = 0;
    bool m_listsFail = false; // the two community reads fail
    // Holds the read of the profile's own communities. The public read has no gate and answers at
    // once.
    Gate m_loadGate;
    Gate m_miniGate;
    // The state asks for the time through a function, and this is what it gets: a message without
    // a time is stamped 2025-03-05T16:07:00.000Z.
    QDateTime m_now = QDateTime(QDate(2025, 3, 5), QTime(16, 7), Qt::UTC);

    // A null profile id makes a guest, as setAccount() is then not called at all. With the gates
    // open the first load is complete when this returns, so tests read the lists right away.
    // `start` is false where something must be set up before that load.
    std::unique_ptr<CommunityContentState> makeState(const QString& profileId, bool start = true)
    {
        auto state = std::make_unique<CommunityContentState>();
        auto repository = makeRepository();
        auto miniChats = std::make_unique<ScriptedMiniChats>();
        // The function must be copied before the repository is moved into the state below.
        miniChats->rows = repository->miniChatRows;
        state->setServices(ServicesContext().withClock([this] { return m_now; }),
                           std::move(repository), std::move(miniChats));
        // An hour is longer than a test runs, so the timer adds no calls and the tests can compare
        // exact counts of mini-chat reads.
        state->setMiniChatRefreshInterval(std::chrono::hours(1));
        if (!profileId.isNull())
            state->setAccount(account(profileId));
        if (start)
            state->start();
        return state;
    }

    // The lambdas are coroutines, and what they capture lives in the lambda, not in the
    // coroutine's frame. The function objects, and so the repositories that own them, must
    // therefore outlive a read held at a gate.
    std::unique_ptr<ScriptedRepository> makeRepository()
    {
        auto repository = std::make_unique<ScriptedRepository>();
        repository->mine = [this](QString id) -> QCoro::Task<supabase::Result<QVariantList>> {
            ++m_userCalls;
            co_await m_loadGate.pass();
            // The failure flag and the list are looked at after the gate. A read held there
            // answers with what the test has set by the time the gate opens, not with what was
            // there when it started.
            if (m_listsFail)
                co_return listsDown();
            co_return QVariantList(m_mine.value(id));
        };
        // Neither counted nor held: the tests follow the loads by the read of the profile's own
        // communities.
        repository->publicRows = [this](QString) -> QCoro::Task<supabase::Result<QVariantList>> {
            if (m_listsFail)
                co_return listsDown();
            co_return QVariantList(m_public);
        };
        repository->miniChatRows = [this](QString) -> QCoro::Task<supabase::Result<QVariantList>> {
            ++m_miniCalls;
            co_await m_miniGate.pass();
            if (m_miniAnswers.isEmpty())
                co_return QVariantList{};
            // With the answers {A, none} the first read gets A and the second fails. The last
            // entry is not taken out, so each later read fails too. An answer is taken when the
            // read passes the gate, not when it is asked for.
            const std::optional<QVariantList> answer =
                m_miniAnswers.size() > 1 ? m_miniAnswers.takeFirst() : m_miniAnswers.first();
            if (!answer)
                co_return listsDown();
            co_return *answer;
        };
        return repository;
    }

    static supabase::Error listsDown()
    {
        return supabase::Error::make(supabase::ErrorKind::Network, u"connection refused"_s);
    }

private Q_SLOTS:
    // Qt Test runs this before each test and each data row, on the same object. Without it the
    // counts, answers and closed gates of one test would leak into the next.
    void init()
    {
        m_mine.clear();
        m_public.clear();
        m_miniAnswers.clear();
        m_userCalls = 0;
        m_miniCalls = 0;
        m_listsFail = false;
        m_loadGate.isOpen = true;
        m_miniGate.isOpen = true;
    }

    void previews_data()
    {
        QTest::addColumn<bool>("community"); // community message, else mini chat
        QTest::addColumn<QVariantMap>("source");
        QTest::addColumn<QString>("preview");

        // A community message and a mini chat name their text and type differently, so each has
        // its own builder.
        const auto msg = [](const QVariant& text, const QVariant& type) {
            return QVariantMap{{u"message_text"_s, text}, {u"message_type"_s, type}};
        };
        const auto chat = [](const QVariant& text, const QVariant& type) {
            return QVariantMap{{u"last_message"_s, text}, {u"last_message_type"_s, type}};
        };
        // A text wins over the type: the image is not mentioned. The next row has blanks alone for
        // a text, which counts as none, so there the type decides.
        QTest::newRow("message text trimmed") << true << msg(u"  hi  "_s, u"image"_s) << u"hi"_s;
        QTest::newRow("message image") << true << msg(u"  "_s, u"image"_s) << u"Sent a photo"_s;
        QTest::newRow("message photo") << true << msg(QVariant(), u"photo"_s) << u"Sent a photo"_s;
        QTest::newRow("message video") << true << msg(u""_s, u"video"_s) << u"Sent a video"_s;
        QTest::newRow("message audio")
            << true << msg(u""_s, u"audio"_s) << u"Sent a voice message"_s;
        QTest::newRow("message voice")
            << true << msg(u""_s, u"voice"_s) << u"Sent a voice message"_s;
        QTest::newRow("message drop") << true << msg(u""_s, u"drop"_s) << u"Shared a Drop"_s;
        // Has no wording of its own, unlike "voice", and falls back to the general text.
        QTest::newRow("message voice_note")
            << true << msg(u""_s, u"voice_note"_s) << u"New community message"_s;
        QTest::newRow("message no type") << true << QVariantMap() << u"New community message"_s;
        QTest::newRow("chat text trimmed") << false << chat(u" yo "_s, u"gif"_s) << u"yo"_s;
        QTest::newRow("chat photo") << false << chat(u""_s, u"photo"_s) << u"Sent a photo"_s;
        QTest::newRow("chat gif") << false << chat(u""_s, u"gif"_s) << u"Sent a GIF"_s;
        QTest::newRow("chat sticker") << false << chat(u""_s, u"sticker"_s) << u"Sent a sticker"_s;
        QTest::newRow("chat meme") << false << chat(u""_s, u"meme"_s) << u"Sent a meme"_s;
        QTest::newRow("chat music") << false << chat(u""_s, u"music"_s) << u"Sent music"_s;
        QTest::newRow("chat audio")
            << false << chat(u""_s, u"audio"_s) << u"Sent an audio message"_s;
        // The two previews know different types: a community message takes both "image" and
        // "photo" as a photo, a mini chat just "photo".
        QTest::newRow("chat image is not photo")
            << false << chat(u""_s, u"image"_s) << u"Mini-chat"_s;
        QTest::newRow("chat nothing") << false << QVariantMap() << u"Mini-chat"_s;
    }
    void previews()
    {
        QFETCH(bool, community);
        QFETCH(QVariantMap, source);
        QFETCH(QString, preview);
        QCOMPARE(community ? CommunityContentState::communityMessagePreview(source)
                           : CommunityContentState::miniChatPreview(source),
                 preview);
    }

    void filtersAndDots_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QVariantList>("mine");
        QTest::addColumn<QVariantList>("miniChats");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("dot");

        // Row "d" holds the near misses: the string "true" instead of the boolean, and a count of
        // zero as a floating-point number. It must count as neither important nor unread.
        const QVariantList mine{
            row(u"a"_s),
            row(u"b"_s, {{u"unread_count"_s, 2}}),
            row(u"c"_s, {{u"is_important"_s, true}}),
            row(u"d"_s, {{u"is_important"_s, u"true"_s}, {u"unread_count"_s, 0.0}}),
        };
        const QVariantList quiet{row(u"a"_s), row(u"c"_s, {{u"is_important"_s, true}})};
        const QVariantList newOnly{row(u"a"_s, {{u"is_new"_s, true}})};
        const QVariantList newImportant{
            row(u"a"_s, {{u"is_new"_s, true}, {u"is_important"_s, true}})};
        const QVariantList unreadChat{row(u"m"_s, {{u"has_unread"_s, true}})};
        const QVariantList readChat{row(u"m"_s, {{u"has_unread"_s, false}})};

        QTest::newRow("all") << u"all"_s << mine << readChat
                             << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s} << true;
        // An unread mini chat does not light the dot of "all", which looks at the communities
        // alone.
        QTest::newRow("all quiet")
            << u"all"_s << quiet << unreadChat << QStringList{u"a"_s, u"c"_s} << false;
        QTest::newRow("all new") << u"all"_s << newOnly << readChat << QStringList{u"a"_s} << true;
        QTest::newRow("games like all")
            << u"games"_s << newOnly << readChat << QStringList{u"a"_s} << true;
        QTest::newRow("unread") << u"unread"_s << mine << readChat << QStringList{u"b"_s} << true;
        // The two marks are separate: a community that is new but has no unread count stays out of
        // this filter and lights no dot here.
        QTest::newRow("unread ignores is_new")
            << u"unread"_s << newOnly << readChat << QStringList{} << false;
        // Only the boolean true counts as important.
        QTest::newRow("important")
            << u"important"_s << mine << readChat << QStringList{u"c"_s} << false;
        QTest::newRow("important new")
            << u"important"_s << newImportant << readChat << QStringList{u"a"_s} << true;
        // This filter lists the communities as "all" does, but takes its dot from the mini chats.
        // The row after it shows the reverse: an unread community and a read chat give no dot.
        QTest::newRow("mini") << u"mini"_s << quiet << unreadChat << QStringList{u"a"_s, u"c"_s}
                              << true;
        QTest::newRow("mini read") << u"mini"_s << mine << readChat
                                   << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s} << false;
        // The list comes from the public rows, and the dot stays off although both the communities
        // and the chat have something new.
        QTest::newRow("public never")
            << u"public"_s << newImportant << unreadChat << QStringList{u"p"_s} << false;
    }
    void filtersAndDots()
    {
        QFETCH(QString, filter);
        QFETCH(QVariantList, mine);
        QFETCH(QVariantList, miniChats);
        QFETCH(QStringList, rows);
        QFETCH(bool, dot);
        const QVariantList publicRows{row(u"p"_s)};
        QCOMPARE(idsOf(CommunityContentState::filteredCommunities(filter, mine, publicRows)), rows);
        QCOMPARE(CommunityContentState::hasNewFor(filter, mine, miniChats), dot);
    }

    // The visible list: filter, hidden ids, the section query; the dots ignore the last two.
    void visibleCommunities()
    {
        m_mine[u"me"_s] = {
            row(u"a"_s, {{u"name"_s, u"Night Owls"_s}, {u"unread_count"_s, 1}}),
            row(u"b"_s, {{u"name"_s, u"Cooks"_s}, {u"description"_s, u"OWL recipes"_s}}),
            row(u"c"_s, {{u"name"_s, u"Chess"_s}, {u"is_member"_s, true}}),
        };
        m_public = {row(u"c"_s, {{u"name"_s, u"Chess"_s}}),
                    row(u"d"_s, {{u"membership_status"_s, u"active"_s}}),
                    row(u"e"_s, {{u"is_member"_s, true}})};
        auto state = makeState(u"me"_s);
        KeyedRowModel* model = state->communities();
        QCOMPARE(model->keys(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));

        // The query is trimmed and ignores case. It finds "Night Owls" by its name and "OWL
        // recipes" by its description.
        state->setSectionQuery(u"  owl "_s);
        QCOMPARE(model->keys(), (QStringList{u"a"_s, u"b"_s}));
        state->hideCommunity(row(u"a"_s));
        QCOMPARE(model->keys(), QStringList{u"b"_s});
        // The unread community is the one just hidden, and the dot still counts it.
        QVERIFY(state->newDots().value(u"all"_s).toBool());
        state->setSectionQuery(QString());
        QCOMPARE(model->keys(), (QStringList{u"b"_s, u"c"_s}));
        QVERIFY(!model->data(model->index(1), model->roleNames().key("opensPreview")).toBool());

        // Under "public" only non-members open the preview.
        state->setFilter(u"public"_s);
        // Hiding and the filter work on different lists here: "a" was hidden among the profile's
        // own communities and is not a public row.
        QCOMPARE(model->keys(), (QStringList{u"c"_s, u"d"_s, u"e"_s}));
        const int opens = model->roleNames().key("opensPreview");
        // The public row of "c" says nothing of a membership, and that row decides, not the
        // profile's own row for "c", which does. The next two show the two ways a row can name a
        // member: an active membership status or is_member.
        QCOMPARE(model->data(model->index(0), opens).toBool(), true);
        QCOMPARE(model->data(model->index(1), opens).toBool(), false);
        QCOMPARE(model->data(model->index(2), opens).toBool(), false);
        QCOMPARE(m_userCalls, 1); // a chip fetches nothing
    }

    void miniChatUnread_data()
    {
        QTest::addColumn<QVariantMap>("chat");
        QTest::addColumn<QString>("readAt"); // empty: no read mark
        QTest::addColumn<bool>("unread");

        // An invalid sender leaves the key out altogether, as in a row from a query that did not
        // select it.
        const auto chat = [](const QVariant& at, const QVariant& sender) {
            QVariantMap map{{u"last_message_at"_s, at}};
            if (sender.isValid())
                map.insert(u"last_sender_id"_s, sender);
            return map;
        };
        const QString at = u"2025-03-01T10:00:00+00:00"_s;
        // 11:00 at one hour ahead of UTC is 10:00 UTC, so the times are compared as instants, not
        // as text. Equal instants count as read: the message must be later than the mark to be
        // unread.
        QTest::newRow("read at the same instant")
            << chat(at, u"x"_s) << u"2025-03-01T11:00:00+01:00"_s << false;
        QTest::newRow("read before") << chat(at, u"x"_s) << u"2025-03-01T09:00:00Z"_s << true;
        QTest::newRow("read after") << chat(at, u"x"_s) << u"2025-03-01T10:00:01Z"_s << false;
        QTest::newRow("never read") << chat(at, u"x"_s) << QString() << true;
        QTest::newRow("own message") << chat(at, u"me"_s) << QString() << false;
        // The narrow query has no last sender: then it counts as someone else.
        QTest::newRow("no last sender") << chat(at, QVariant()) << QString() << true;
        QTest::newRow("no time") << chat(QVariant(), u"x"_s) << QString() << false;
        QTest::newRow("bad time") << chat(u"yesterday"_s, u"x"_s) << QString() << false;
        // The extra digits must not make the time unreadable: .123456 is later than the mark at
        // .1, so the chat is unread.
        QTest::newRow("microseconds") << chat(u"2025-03-01T10:00:00.123456+00:00"_s, u"x"_s)
                                      << u"2025-03-01T10:00:00.1+00:00"_s << true;
    }
    void miniChatUnread()
    {
        QFETCH(QVariantMap, chat);
        QFETCH(QString, readAt);
        std::optional<QDateTime> read;
        if (!readAt.isEmpty()) {
            read = QDateTime::fromString(readAt, Qt::ISODateWithMs);
            // Guards the table itself: a mistyped mark fails here instead of changing the result
            // of the comparison.
            QVERIFY(read->isValid());
        }
        QTEST(home::miniChatHasUnread(chat, read, u"me"_s), "unread");
    }

    void liveCommunityMessage_data()
    {
        QTest::addColumn<QVariantMap>("message");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QVariantMap>("front"); // expected keys of the first row
        QTest::addColumn<int>("feedback");
        QTest::addColumn<int>("reloads");

        const QString at = u"2025-03-05T12:00:00Z"_s;
        // The message comes for the middle row "b": its count goes from 2 to 3, the text is stored
        // trimmed, and the row moves to the front.
        QTest::newRow("someone else's message") << QVariantMap{{u"community_id"_s, u"b"_s},
                                                               {u"sender_id"_s, u"x"_s},
                                                               {u"message_text"_s, u" hi "_s},
                                                               {u"created_at"_s, at}}
                                                << QStringList{u"b"_s, u"a"_s, u"c"_s}
                                                << QVariantMap{{u"unread_count"_s, 3},
                                                               {u"is_new"_s, true},
                                                               {u"last_message"_s, u"hi"_s},
                                                               {u"last_activity_at"_s, at}}
                                                << 1 << 0;
        // A message of the profile's own still moves the community to the front and updates its
        // preview, but leaves the count at 2 and gives no feedback.
        QTest::newRow("own message keeps the count")
            << QVariantMap{{u"community_id"_s, u"b"_s},
                           {u"sender_id"_s, u"me"_s},
                           {u"message_type"_s, u"video"_s},
                           {u"created_at"_s, at}}
            << QStringList{u"b"_s, u"a"_s, u"c"_s}
            << QVariantMap{{u"unread_count"_s, 2},
                           {u"is_new"_s, false},
                           {u"last_message"_s, u"Sent a video"_s}}
            << 0 << 0;
        // Row "c" has no count, which is taken as 0 and becomes 1. The message has no time either,
        // so the state's clock supplies it.
        QTest::newRow("missing count and time")
            << QVariantMap{{u"community_id"_s, u"c"_s},
                           {u"sender_id"_s, u"x"_s},
                           {u"message_type"_s, u"drop"_s}}
            << QStringList{u"c"_s, u"a"_s, u"b"_s}
            << QVariantMap{{u"unread_count"_s, 1},
                           {u"last_message"_s, u"Shared a Drop"_s},
                           {u"last_activity_at"_s, u"2025-03-05T16:07:00.000Z"_s}}
            << 1 << 0;
        QTest::newRow("front row stays in front")
            << QVariantMap{{u"community_id"_s, u"a"_s}, {u"sender_id"_s, u"x"_s}}
            << QStringList{u"a"_s, u"b"_s, u"c"_s} << QVariantMap{{u"unread_count"_s, 1}} << 1 << 0;
        // There is no row to update, so the order stays and the lists are read again. The message
        // gives no feedback.
        QTest::newRow("community not listed reloads")
            << QVariantMap{{u"community_id"_s, u"z"_s}, {u"sender_id"_s, u"x"_s}}
            << QStringList{u"a"_s, u"b"_s, u"c"_s} << QVariantMap{} << 0 << 1;
        QTest::newRow("no community id")
            << QVariantMap{{u"sender_id"_s, u"x"_s}} << QStringList{u"a"_s, u"b"_s, u"c"_s}
            << QVariantMap{} << 0 << 0;
    }
    void liveCommunityMessage()
    {
        QFETCH(QVariantMap, message);
        QFETCH(QStringList, order);
        QFETCH(QVariantMap, front);
        // The count of "b" is a floating-point number, the form JSON numbers take in Qt. It must
        // be counted up like a whole one.
        m_mine[u"me"_s] = {row(u"a"_s, {{u"unread_count"_s, 0}}),
                           row(u"b"_s, {{u"unread_count"_s, 2.0}}), row(u"c"_s)};
        auto state = makeState(u"me"_s);
        QAbstractItemModelTester tester(state->communities(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Holds on to "b" while rows move. A view keeps its delegates in the same way, so this
        // shows that the row was moved and not replaced.
        QPersistentModelIndex b(state->communities()->index(1));
        QSignalSpy feedback(state.get(), &CommunityContentState::incomingMessageFeedback);
        QSignalSpy loading(state.get(), &CommunityContentState::loadingChanged);
        QSignalSpy reset(state->communities(), &QAbstractItemModel::modelReset);

        state->_applyIncomingCommunityMessage(message);

        QCOMPARE(idsOf(state->myCommunities()), order);
        QCOMPARE(state->communities()->keys(), order);
        const QVariantMap first = state->myCommunities().first().toMap();
        // Checks the named keys alone, so a data row lists what matters for its case and an empty
        // map checks nothing.
        for (auto it = front.cbegin(); it != front.cend(); ++it)
            QCOMPARE(first.value(it.key()), it.value());
        QTEST(int(feedback.size()), "feedback");
        // The first load of makeState() is taken off, leaving the reloads the message caused.
        QTEST(m_userCalls - 1, "reloads");
        QCOMPARE(loading.size(), 0); // a reload from a message runs without the skeleton
        QCOMPARE(reset.size(), 0);
        QCOMPARE(b.data(KeyedRowModel::KeyRole).toString(), u"b"_s); // the card follows its row
    }

    // A live message brings its hidden community back, whoever sent it, even without a profile.
    void hiddenRowsComeBack()
    {
        m_mine[u"me"_s] = {row(u"a"_s), row(u"b"_s)};
        m_miniAnswers = {QVariantList{row(u"m1"_s), row(u"m2"_s)}};
        auto state = makeState(u"me"_s);
        state->hideCommunity(row(u"b"_s));
        state->hideMiniChat(row(u"m2"_s));
        QCOMPARE(state->communities()->keys(), QStringList{u"a"_s});
        QCOMPARE(state->miniChats()->keys(), QStringList{u"m1"_s});
        // Still true with one of the two chats hidden.
        QVERIFY(state->hasMiniChats());

        state->_applyIncomingCommunityMessage(
            {{u"community_id"_s, u"b"_s}, {u"sender_id"_s, u"me"_s}});
        // The community comes back at the front, since the message also counts as its newest
        // activity.
        QCOMPARE(state->communities()->keys(), (QStringList{u"b"_s, u"a"_s}));
        state->_applyIncomingMiniChatMessage(
            {{u"chat_id"_s, u"m2"_s}, {u"sender_id"_s, u"me"_s}, {u"receiver_id"_s, u"x"_s}});
        // The chat comes back in second place, not in front: the gate is open, so the refresh
        // started by the message has already put the backend's order back.
        QCOMPARE(state->miniChats()->keys(), (QStringList{u"m1"_s, u"m2"_s}));

        auto guest = makeState(QString());
        guest->hideCommunity(row(u"q"_s));
        QVERIFY(guest->isCommunityHidden(u"q"_s));
        guest->_applyIncomingCommunityMessage({{u"community_id"_s, u"q"_s}});
        QVERIFY(!guest->isCommunityHidden(u"q"_s));
        // One read for the first load of each state, so neither message caused another.
        QCOMPARE(m_userCalls, 2); // the guest's message reloads nothing
    }

    void liveMiniChatMessage()
    {
        const QVariantMap m1 =
            row(u"m1"_s, {{u"last_message"_s, u"old"_s}, {u"other_user_id"_s, u"x"_s}});
        const QVariantMap m2 =
            row(u"m2"_s, {{u"last_message"_s, u"older"_s}, {u"other_user_id"_s, u"y"_s}});
        m_miniAnswers = {QVariantList{m1, m2}};
        auto state = makeState(u"me"_s);
        QAbstractItemModelTester tester(state->miniChats(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The checks below count from here, so the first load does not matter to them.
        const int callsBefore = m_miniCalls;

        // While the refresh runs the provisional row shows; the refresh's answer replaces it.
        m_miniGate.isOpen = false;
        state->_applyIncomingMiniChatMessage({{u"chat_id"_s, u"m2"_s},
                                              {u"sender_id"_s, u"y"_s},
                                              {u"receiver_id"_s, u"me"_s},
                                              {u"message_text"_s, u" yo "_s}});
        QCOMPARE(state->miniChats()->keys(), (QStringList{u"m2"_s, u"m1"_s}));
        const QVariantMap provisional = state->allMiniChats().first().toMap();
        // The row keeps the text as it was sent, blanks included. The trimming happens in the
        // preview, which reads "yo" below.
        QCOMPARE(provisional.value(u"last_message"_s), u" yo "_s);
        // The message names no type and no time, so the row gets "text" and the time of the
        // state's clock.
        QCOMPARE(provisional.value(u"last_message_type"_s), u"text"_s);
        QCOMPARE(provisional.value(u"last_message_at"_s), u"2025-03-05T16:07:00.000Z"_s);
        QCOMPARE(provisional.value(u"last_sender_id"_s), u"y"_s);
        QCOMPARE(provisional.value(u"has_unread"_s), true);
        QCOMPARE(state->miniChats()->get(0).value(u"id"_s), u"m2"_s);
        QCOMPARE(state->miniChats()->data(state->miniChats()->index(0),
                                          state->miniChats()->roleNames().key("preview")),
                 u"yo"_s);
        QVERIFY(state->refreshingMiniChats());

        // Requests during a refresh are dropped.
        state->_applyIncomingMiniChatMessage(
            {{u"chat_id"_s, u"zz"_s}, {u"sender_id"_s, u"me"_s}, {u"receiver_id"_s, u"y"_s}});
        QCOMPARE(m_miniCalls, callsBefore + 1);
        m_miniGate.open();
        QTRY_VERIFY(!state->refreshingMiniChats());
        // The scripted answer is still the old order, and it wins over the provisional one.
        QCOMPARE(state->miniChats()->keys(), (QStringList{u"m1"_s, u"m2"_s}));

        // A chat not in the list only refreshes; a row of other people is not the page's.
        state->_applyIncomingMiniChatMessage(
            {{u"chat_id"_s, u"new"_s}, {u"sender_id"_s, u"me"_s}, {u"receiver_id"_s, u"z"_s}});
        QCOMPARE(m_miniCalls, callsBefore + 2);
        // Neither the sender nor the receiver is this profile, so the message is ignored even
        // though the chat id is in the list.
        state->_applyIncomingMiniChatMessage(
            {{u"chat_id"_s, u"m1"_s}, {u"sender_id"_s, u"p"_s}, {u"receiver_id"_s, u"q"_s}});
        state->_applyMiniChatChange(
            {{u"participant_low"_s, u"p"_s}, {u"participant_high"_s, u"q"_s}});
        QCOMPARE(m_miniCalls, callsBefore + 2);
        // Being one of the two participants is enough, here as participant_high. The change causes
        // a refresh and edits no row itself.
        state->_applyMiniChatChange(
            {{u"participant_low"_s, u"a"_s}, {u"participant_high"_s, u"me"_s}});
        QCOMPARE(m_miniCalls, callsBefore + 3);
        QCOMPARE(state->miniChats()->keys(), (QStringList{u"m1"_s, u"m2"_s}));
    }

    // The mini-chat rows as the tiles take them.
    void miniChatTiles()
    {
        // The three rows go from complete to bare: a full profile whose avatar_url is null, an
        // empty profile with a known user, and an empty profile without one.
        m_miniAnswers = {QVariantList{
            row(u"m1"_s,
                {{u"other_user_id"_s, u"x"_s},
                 {u"other_profile"_s, QVariantMap{{u"username"_s, u"ben"_s},
                                                  {u"avatar_url"_s, QVariant()},
                                                  {u"profile_url"_s, u"https://p/b.png"_s}}},
                 {u"has_unread"_s, true}}),
            row(u"m2"_s, {{u"other_user_id"_s, u"y"_s}, {u"other_profile"_s, QVariantMap()}}),
            row(u"m3"_s, {{u"other_profile"_s, QVariantMap()}}),
        }};
        auto state = makeState(u"me"_s);
        KeyedRowModel* model = state->miniChats();
        // Finds the role number by its name, the way a QML delegate names its fields.
        const auto field = [&](int index, const char* name) {
            return model->data(model->index(index), model->roleNames().key(name));
        };
        QCOMPARE(field(0, "username"), u"ben"_s);
        // The null avatar_url falls back to profile_url, and the arguments for the drawer below
        // carry the same address.
        QCOMPARE(field(0, "avatarUrl"), u"https://p/b.png"_s);
        QCOMPARE(field(0, "hasUnread"), true);
        QCOMPARE(field(0, "drawerArgs"),
                 QVariant(QVariantMap{{u"profileId"_s, u"me"_s},
                                      {u"avatarUrl"_s, u"https://p/b.png"_s},
                                      {u"otherUserId"_s, u"x"_s},
                                      {u"username"_s, u"ben"_s},
                                      {u"initialChatId"_s, u"m1"_s}}));
        QCOMPARE(field(1, "username"), u"user"_s);
        QCOMPARE(field(1, "avatarUrl"), QString());
        // A tile needs the other person's id to react, not their profile. The third row has no
        // such id and stays inert.
        QCOMPARE(field(1, "tappable"), true);
        QCOMPARE(field(2, "tappable"), false);

        // Without a profile no tile reacts.
        state->setAccount(QVariant());
        // The row is the same as before: whether a tile reacts also depends on the account.
        QCOMPARE(field(0, "tappable"), false);
    }

    // Reloads from messages are coalesced: one runs, at most one waits, none shows the skeleton.
    void reloadsAreCoalesced()
    {
        m_mine[u"me"_s] = {row(u"a"_s)};
        auto state = makeState(u"me"_s);
        QVERIFY(!state->loading());
        QSignalSpy loading(state.get(), &CommunityContentState::loadingChanged);
        QSignalSpy finished(state.get(), &CommunityContentState::loadFinished);

        m_loadGate.isOpen = false;
        // None of the three communities is in the list, so each message asks for a reload. The
        // first starts one and the other two share the waiting place.
        for (const QString& id : {u"x"_s, u"y"_s, u"z"_s})
            state->_applyIncomingCommunityMessage(
                {{u"community_id"_s, id}, {u"sender_id"_s, u"o"_s}});
        // The first load and the running reload. The waiting one has not called the backend yet.
        QCOMPARE(m_userCalls, 2);
        // Set while the reload is held, so the new community is found once the gate opens.
        m_mine[u"me"_s] = {row(u"a"_s), row(u"x"_s)};
        m_loadGate.open();
        // The running reload and the one that waited end in a single loadFinished, which comes
        // after both: the count of reads is 3 by then.
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(m_userCalls, 3);
        QCOMPARE(loading.size(), 0);
        QCOMPARE(idsOf(state->myCommunities()), (QStringList{u"a"_s, u"x"_s}));

        // A pull-to-refresh during a background reload waits for it and shows the skeleton.
        m_loadGate.isOpen = false;
        state->_applyIncomingCommunityMessage({{u"community_id"_s, u"q"_s}});
        state->_applyIncomingCommunityMessage(
            {{u"community_id"_s, u"q"_s}, {u"sender_id"_s, u"o"_s}});
        state->reload();
        // The skeleton shows as soon as the person asks, although the reload still waits for the
        // one in the background.
        QVERIFY(state->loading());
        m_loadGate.open();
        QTRY_COMPARE(finished.size(), 2);
        QVERIFY(!state->loading());
        // Two more than before: the reload begun by the messages and one more, in which the
        // pull-to-refresh takes part.
        QCOMPARE(m_userCalls, 5);
    }

    // A load for the profile that was active before a switch never lands on the new one.
    void accountSwitchDropsStaleLoad()
    {
        m_mine[u"p1"_s] = {row(u"p1-c"_s)};
        m_mine[u"p2"_s] = {row(u"p2-c"_s)};
        // The first answer is for p1 and the second, a failure, for p2. Mini chats are not held by
        // the load gate, so p1's chats can arrive before the switch.
        m_miniAnswers = {QVariantList{row(u"chat"_s)}, std::nullopt};
        // Closed before the state is made, so that p1's very first load is still open when the
        // account changes.
        m_loadGate.isOpen = false;
        auto state = makeState(u"p1"_s);
        QVERIFY(state->loading());
        state->setFilter(u"unread"_s);
        state->hideCommunity(row(u"h"_s));
        state->setAccount(account(u"p2"_s));
        // Lets both reads go on. The fake answers each with the communities of the profile it was
        // asked for, so p1's row does come back and must be thrown away.
        m_loadGate.open();
        QTRY_VERIFY(!state->loading());
        QCOMPARE(idsOf(state->myCommunities()), QStringList{u"p2-c"_s});
        // The failed mini-chat load of p2 does not keep p1's chats; the page's choices stay.
        QCOMPARE(state->allMiniChats(), QVariantList{});
        QCOMPARE(state->filter(), u"unread"_s);
        QVERIFY(state->isCommunityHidden(u"h"_s));
        QCOMPARE(state->profileId(), u"p2"_s);
    }

    // A failed refresh keeps the list shown; a successful empty answer empties it.
    void failedRefreshKeepsList()
    {
        // One answer for the load and one for each of the two refreshes below: a list, a failure,
        // an empty list.
        m_miniAnswers = {QVariantList{row(u"m1"_s)}, std::nullopt, QVariantList{}};
        auto state = makeState(u"me"_s);
        QCOMPARE(state->miniChats()->keys(), QStringList{u"m1"_s});
        QCoro::waitFor(state->_refreshMiniChats());
        QCOMPARE(state->miniChats()->keys(), QStringList{u"m1"_s});
        QCoro::waitFor(state->_refreshMiniChats());
        QCOMPARE(state->miniChats()->keys(), QStringList{});
        QVERIFY(!state->hasMiniChats());
    }

    void refreshTimer()
    {
        // Not started yet, so that the short interval can replace the hour set by makeState()
        // before the timer runs.
        auto state = makeState(u"me"_s, false);
        state->setMiniChatRefreshInterval(std::chrono::milliseconds(5));
        const int before = m_miniCalls;
        state->start();
        // The first load reads the mini chats once, so three calls need at least two ticks of the
        // timer. The check allows more, as the timer keeps running while the test waits.
        QTRY_VERIFY(m_miniCalls >= before + 3);
    }

    // A failed load (the backend is gone) keeps the lists shown and says so; the next load that
    // succeeds replaces them. Another profile's communities are never kept.
    void failedLoadKeepsLists()
    {
        m_mine[u"me"_s] = {row(u"a"_s), row(u"b"_s)};
        m_public = {row(u"p"_s)};
        // The last answer repeats, so the mini chats fail in each load after the first, including
        // the one where the community reads succeed again.
        m_miniAnswers = {QVariantList{row(u"m1"_s)}, std::nullopt};
        auto state = makeState(u"me"_s);
        QSignalSpy snacks(state.get(), &CommunityContentState::snackRequested);
        QSignalSpy finished(state.get(), &CommunityContentState::loadFinished);
        QCOMPARE(state->communities()->keys(), (QStringList{u"a"_s, u"b"_s}));

        m_listsFail = true;
        // Each of these lines takes one warning, and Qt Test fails the test if an expected one
        // does not come. Three are needed because all three reads of the load fail.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"load failed"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"load failed"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"load failed"_s));
        state->reload();
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(!state->loading());
        QCOMPARE(state->communities()->keys(), (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(idsOf(state->publicCommunities()), QStringList{u"p"_s});
        QCOMPARE(state->miniChats()->keys(), QStringList{u"m1"_s});
        // Three lists failed, but the person is told once.
        QCOMPARE(snacks.size(), 1);
        QVERIFY(!snacks.first().first().toString().isEmpty());

        m_listsFail = false;
        m_mine[u"me"_s] = {row(u"b"_s)};
        state->reload();
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(state->communities()->keys(), QStringList{u"b"_s});
        // The mini chats failed again in this load, which shows that their failure alone brings no
        // message.
        QCOMPARE(snacks.size(), 1);

        m_listsFail = true;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"load failed"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"load failed"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"load failed"_s));
        // The same failure after a switch of account: keeping the lists would show one profile's
        // communities and chats to another, so they are emptied.
        state->setAccount(account(u"other"_s));
        QTRY_COMPARE(finished.size(), 3);
        QCOMPARE(state->myCommunities(), QVariantList{});
        QCOMPARE(state->allMiniChats(), QVariantList{});
        QCOMPARE(snacks.size(), 2);
    }

    // The hosted service delivers no filtered deletes: inserts and updates are filtered to the
    // profile, the one delete binding is not.
    void miniChatBindings()
    {
        // Without a profile there is nothing to filter by, so nothing is subscribed.
        QCOMPARE(MiniChatRepository::listBindings(QString()).size(), 0);
        const auto bindings = MiniChatRepository::listBindings(u"me"_s);
        QStringList chatEvents;
        for (const supabase::PostgresChangesFilter& binding : bindings) {
            // The bindings on other tables are for inserts alone and are filtered to the profile.
            if (binding.table != "mini_chats"_L1) {
                QCOMPARE(binding.event, u"INSERT"_s);
                QVERIFY(binding.filter.endsWith(u"=eq.me"_s));
                continue;
            }
            chatEvents.append(binding.event);
            // Holds in both directions: a delete has no filter, and any other event on the chats
            // must have one.
            QCOMPARE(binding.filter.isEmpty(), binding.event == "DELETE"_L1);
            if (!binding.filter.isEmpty())
                QVERIFY(binding.filter.endsWith(u"=eq.me"_s));
        }
        // Sorted because the order of the bindings does not matter, just how many there are of
        // each event.
        chatEvents.sort();
        QCOMPARE(chatEvents,
                 (QStringList{u"DELETE"_s, u"INSERT"_s, u"INSERT"_s, u"UPDATE"_s, u"UPDATE"_s}));
    }

    // Deletes arrive unfiltered and may carry only the id: one of the page's chats refreshes the
    // strip, another person's chat does not.
    void miniChatDeletes()
    {
        m_miniAnswers = {QVariantList{row(u"m1"_s)}};
        auto state = makeState(u"me"_s);
        const int before = m_miniCalls;
        // The change has just an id, and no chat in the list has it, so there is nothing to
        // refresh.
        state->_applyMiniChatChange(row(u"stranger"_s));
        state->_applyMiniChatChange(
            row(u"stranger"_s, {{u"participant_low"_s, u"x"_s}, {u"participant_high"_s, u"y"_s}}));
        QCOMPARE(m_miniCalls, before);
        // Also just an id, but one from the list, which is enough to tell that the chat belongs to
        // the page.
        state->_applyMiniChatChange(row(u"m1"_s));
        QCOMPARE(m_miniCalls, before + 1);
        // A request during a refresh is dropped, so the running one must end before the next
        // change can be counted.
        QTRY_VERIFY(!state->refreshingMiniChats());
        // The reverse case: the id is unknown, but the profile is named as a participant.
        state->_applyMiniChatChange(row(u"new"_s, {{u"participant_high"_s, u"me"_s}}));
        QCOMPARE(m_miniCalls, before + 2);
    }

    // Without a profile: guest channels, nothing written, toggle answers the row's state.
    void guest()
    {
        auto state = makeState(QString());
        QCOMPARE(CommunityRepository::homeChannelName(QString()),
                 u"home_community_messages_guest"_s);
        QCOMPARE(MiniChatRepository::homeChannelName(QString()), u"home_mini_chats_guest"_s);
        // The answer is the state the row already has, not its opposite, so a button that shows
        // the answer does not flip for a guest.
        QCOMPARE(QCoro::waitFor(state->_toggleSave(row(u"a"_s, {{u"is_saved"_s, true}}))), true);
        QCOMPARE(QCoro::waitFor(state->_toggleSave(row(u"a"_s))), false);
        QCOMPARE(QCoro::waitFor(state->_writeImportant(row(u"a"_s))),
                 CommunityContentState::ImportantResult::Skipped);
        QSignalSpy answered(state.get(), &CommunityContentState::saveAnswered);
        state->toggleSave(row(u"a"_s, {{u"is_saved"_s, true}}));
        // The signal has already come when the call returns, as a guest's toggle waits for no
        // backend.
        QCOMPARE(answered.size(), 1);
        QCOMPARE(answered.first(), (QVariantList{u"a"_s, true}));
        QCOMPARE(state->allMiniChats(), QVariantList{});
    }
};

// Runs with a QCoreApplication, which gives the timers and the waiting checks an event loop
// without needing a display.
QTEST_GUILESS_MAIN(TestCommunityContent)
#include "tst_community_content.moc"
