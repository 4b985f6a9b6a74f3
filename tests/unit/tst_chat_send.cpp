/*
 * Checks the chat code that sends, receives and previews messages, driving it directly with
 * hand-made rows, broadcasts and change events instead of a server. The pure helpers are compared
 * with expected values, partly through data tables. The stateful objects (typing indicator,
 * composer, timeline, realtime) are built on the stack in each test with callbacks for the user
 * and the time, then fed events in a fixed order. Those orders matter, because later checks build
 * on rows and signal counts left by earlier steps. Two fake repositories supply the rows, and
 * signal spies count what is emitted.
 */
#include "chat_demo_rows.h"
#include "data/chat_lookup_repository.h"
#include "data/reaction_repository.h"
#include "features/chat/composer/composer_state.h"
#include "features/chat/composer/message_payloads.h"
#include "features/chat/composer/typing_indicator.h"
#include "features/chat/timeline/chat_realtime.h"
#include "features/chat/timeline/chat_timeline.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <supabase/client.h>
#include <supabase/realtime.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;
using namespace chat_fixture;

namespace {

// One fixed instant taken from the fixture's Now. The timelines below get it through a callback,
// so what they show does not depend on when the test runs.
const ChatClock Clock{Now.toMSecsSinceEpoch(), 0};

// Stored rows from a fixed list; every other read answers nothing.
class FixedRepository : public MessageRepository
{
public:
    // Keyed by message id. This is separate from what a timeline holds, so a test can let the
    // stored row differ from the one on screen, as the delete broadcast test does.
    QHash<QString, QVariantMap> stored;

    using MessageRepository::MessageRepository;
    // True even when the repository was built without a client, so code that asks first does not
    // take the fake for a missing backend.
    bool hasBackend() const override { return true; }
    // No session user here; the tests name the user through the callback given to each object,
    // which returns Ava.
    QString sessionUserId() const override { return {}; }
    QCoro::Task<supabase::Result<QVariantList>> latestMessages(QString, int) override
    {
        co_return QVariantList{};
    }
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> message(QString id) override
    {
        // An unknown id gives a successful result holding an empty optional, not an error, so the
        // caller sees "no such row" rather than a failed read.
        if (!stored.contains(id))
            co_return std::optional<QVariantMap>();
        co_return std::optional<QVariantMap>(stored.value(id));
    }
};

// Member rows from a fixed list.
class FixedMembers : public ChatLookupRepository
{
public:
    // Filled by the test before the composer asks. Rows are handed out in this order.
    QVariantList memberRows;
    int mentionQueries = 0;

    bool hasBackend() const override { return true; }
    QString sessionUserId() const override { return {}; }
    QCoro::Task<supabase::Result<QVariantList>> members(QString, MemberQuery query) override
    {
        ++mentionQueries;
        // Only the limit of the query is applied, and fewer rows than the limit come back whole.
        // Any narrowing by the typed text therefore has to happen in the caller.
        co_return memberRows.mid(0, query.limit);
    }
};

// Takes the profile as a QVariant rather than a map so that a null one can stand for a member
// whose profile was not joined.
QVariantMap member(const QString& userId, const QVariant& profile)
{
    return {{u"user_id"_s, userId}, {u"profile"_s, profile}};
}

QVariantMap profile(const QString& id, const QString& username)
{
    // The avatar is present but null, so the key exists and readers have to cope with a null
    // value.
    return {{u"id"_s, id}, {u"username"_s, username}, {u"avatar_url"_s, QVariant()}};
}

// Wraps a row the way the channel delivers it: the row sits under "payload", beside the event
// name, and has to be unwrapped before use.
QJsonObject broadcast(const QVariantMap& row)
{
    return {{u"type"_s, u"broadcast"_s},
            {u"event"_s, u"new_message"_s},
            {u"payload"_s, QJsonObject::fromVariantMap(row)}};
}

// The old row defaults to empty, which suits inserts and updates. A delete is built the other way
// round, with an empty new row and the id in the old one.
supabase::ChangeEvent change(const QString& kind, const QVariantMap& newRow,
                             const QVariantMap& oldRow = {})
{
    supabase::ChangeEvent event;
    event.eventType = kind;
    event.newRecord = QJsonObject::fromVariantMap(newRow);
    event.oldRecord = QJsonObject::fromVariantMap(oldRow);
    return event;
}

// Ids in timeline order, so comparing with a list checks the order and the absence of extra rows
// as well as the presence of the expected ones.
QStringList idsOf(const ChatTimeline& timeline)
{
    QStringList ids;
    for (const TimelineEntry& entry : timeline.rows().entries())
        ids.append(entry.id);
    return ids;
}

} // namespace

// Each private slot is one test, and a slot ending in _data fills the table for the slot it is
// named after. The class has no fields, so nothing carries over from one test to the next.
class TstChatSend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Reply and row id are both empty in one row and both set in the other, which is why the key
    // count checked at the end is either 5 or 7.
    void pendingCopyAndInsertRow_data()
    {
        QTest::addColumn<QString>("replyTo");
        QTest::addColumn<QString>("rowId");
        QTest::newRow("no reply") << QString() << QString();
        QTest::newRow("reply, row id") << u"m-42"_s << u"5f0c3d1e-0000-4000-8000-000000000001"_s;
    }
    // The pending copy keeps its local id; the row inserted takes the send's row id.
    void pendingCopyAndInsertRow()
    {
        QFETCH(QString, replyTo);
        QFETCH(QString, rowId);
        const TextSend send{Lounge, Ava, u"hello"_s, replyTo, rowId};
        // The number becomes the tail of the local id: 1700000000123456 gives
        // local_1700000000123456. The send's own row id must not show up here.
        const QVariantMap copy = pendingTextCopy(send, 1700000000123456, u"2026-03-14T12:00:00Z"_s);
        QCOMPARE(copy.value(u"id"_s), QVariant(u"local_1700000000123456"_s));
        QCOMPARE(copy.value(u"__pending"_s), QVariant(true));
        QCOMPARE(copy.value(u"message_type"_s), QVariant(u"text"_s));
        QCOMPARE(copy.value(u"deleted_for_user_ids"_s), QVariant(QVariantList()));
        // The key must be there and hold null. Testing for null alone would not tell the two
        // apart, since value() of a missing key also gives a null QVariant.
        QVERIFY(copy.contains(u"media_url"_s) && copy.value(u"media_url"_s).isNull());
        QVERIFY(copy.contains(u"reply_to_message_id"_s));
        // The copy carries the reply key in both cases, null without a reply, while the insert row
        // further down leaves the key out altogether.
        QCOMPARE(copy.value(u"reply_to_message_id"_s).isNull(), replyTo.isEmpty());

        const QVariantMap row = textInsertRow(send, u"2026-03-14T12:00:01Z"_s);
        QCOMPARE(row.value(u"created_at"_s), QVariant(u"2026-03-14T12:00:01Z"_s));
        QCOMPARE(row.contains(u"reply_to_message_id"_s), !replyTo.isEmpty());
        QVERIFY(!row.contains(u"__pending"_s));
        QCOMPARE(row.contains(u"id"_s), !rowId.isEmpty());
        // Holds for both table rows: with no row id the key is missing, value() gives an invalid
        // QVariant, and its string is empty like rowId.
        QCOMPARE(row.value(u"id"_s).toString(), rowId);
        // Each bool adds 0 or 1, so the row has 5 keys without reply and id, and 5 + 1 + 1 = 7
        // with both. An extra key that slips into the insert breaks this count.
        QCOMPARE(QStringList(row.keys()).size(), 5 + !replyTo.isEmpty() + !rowId.isEmpty());
    }

    // Covers the shapes a broadcast can take: the row under "payload", the bare row itself, and a
    // payload that is not a map. The last yields nothing instead of falling back to the outer map.
    void broadcastPayload()
    {
        const QVariantMap row{{u"id"_s, u"local_1"_s}};
        QCOMPARE(broadcastRow({{u"payload"_s, row}, {u"event"_s, u"new_message"_s}}),
                 std::optional<QVariantMap>(row));
        QCOMPARE(broadcastRow(row), std::optional<QVariantMap>(row));
        QCOMPARE(broadcastRow({{u"payload"_s, u"text"_s}}), std::nullopt);
    }

    // Shows when the message's own text is used and when a phrase stands in for it. Text and voice
    // notes show their text, a GIF or image gets its phrase even though it has text, and an empty
    // text falls back to a phrase that depends on the type.
    void preview_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("preview");
        QTest::newRow("text") << u"text"_s << u"hi"_s << u"hi"_s;
        QTest::newRow("empty text") << u"text"_s << QString() << u"sent a message"_s;
        QTest::newRow("gif replaces its text") << u"GIF"_s << u"GIF"_s << u"sent a GIF"_s;
        QTest::newRow("voice note keeps its text")
            << u"voice_note"_s << u"Voice message"_s << u"Voice message"_s;
        QTest::newRow("empty file") << u"file"_s << QString() << u"sent a message"_s;
        QTest::newRow("empty moment") << u"moment"_s << QString() << u"dropped a moment"_s;
        // The text here is a file name, which must not reach the notification.
        QTest::newRow("image") << u"image"_s << u"x.png"_s << u"sent a photo"_s;
    }
    void preview()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QString, preview);
        QCOMPARE(notificationPreview(type, text), preview);
    }

    // Follows a push in three steps: which members get one, who is left out because they have the
    // chat open, and what the body for one recipient contains.
    void pushRecipientsAndSuppression()
    {
        const auto row = [](const QString& id, const QVariantMap& extra) {
            QVariantMap out{{u"user_id"_s, id}};
            // Merges the extra fields over the base row, so each member below lists only what sets
            // it apart.
            out.insert(extra);
            return QVariant(out);
        };
        const QVariantList members{
            row(Ben, {}), // status missing: active
            row(Chloe, {{u"muted"_s, true}}),
            row(Dan, {{u"notification_level"_s, u"none"_s}}),
            row(Emma, {{u"status"_s, u"left"_s}}),
            row(u"removed"_s, {{u"status"_s, u"removed"_s}}),
            row(u"banned"_s, {{u"status"_s, u"banned"_s}}),
            row(u"other-case"_s, {{u"status"_s, u"Left"_s}}),
            row(Ben, {}), // repeated
            row(QString(), {}),
            row(u"mentions"_s, {{u"notification_level"_s, u"mentions"_s}, {u"muted"_s, false}}),
        };
        // Ben appears once although listed twice, and the order is that of first appearance.
        // Muted, level "none", the three lower-case leaving statuses and the empty id drop out.
        // "Left" stays because the status is compared with its case, and level "mentions" stays
        // too.
        QCOMPARE(pushRecipients(members), (QStringList{Ben, u"other-case"_s, u"mentions"_s}));

        const QVariantList presence{
            QVariantMap{{u"user_id"_s, Ben}, {u"online"_s, true}, {u"current_chat_id"_s, Lounge}},
            QVariantMap{{u"user_id"_s, Chloe}, {u"online"_s, true}, {u"current_chat_id"_s, u"x"_s}},
            QVariantMap{{u"user_id"_s, Dan}, {u"online"_s, false}, {u"current_chat_id"_s, Lounge}},
        };
        // Both conditions must hold together: Chloe is online but in another chat, and Dan has
        // this chat set but is offline, so only Ben is suppressed.
        QCOMPARE(suppressedRecipients(presence, Lounge), QSet<QString>{Ben});

        QVariantMap stored = message(u"m-1"_s, Ava, u"  hello  "_s, u"Voice_Note"_s, 0);
        const QJsonObject body = pushBody({Lounge, u"Lounge"_s, QString(), Ava}, Ben, stored);
        QCOMPARE(body.value(u"toUserId"_s).toString(), Ben);
        QCOMPARE(body.value(u"fromUserId"_s).toString(), Ava);
        // The stored text is padded with spaces on both sides; the body carries it trimmed.
        QCOMPARE(body.value(u"body"_s).toString(), u"hello"_s);
        QCOMPARE(body.value(u"community_avatar"_s).toString(), QString());
        // The type is handed on with the case it was stored in, not normalised.
        QCOMPARE(body.value(u"extra"_s).toObject().value(u"messageType"_s).toString(),
                 u"Voice_Note"_s);
        // A row without a type counts as text in the body.
        stored.remove(u"message_type"_s);
        QCOMPARE(pushBody({Lounge, u"Lounge"_s, QString(), Ava}, Ben, stored)
                     .value(u"extra"_s)
                     .toObject()
                     .value(u"messageType"_s)
                     .toString(),
                 u"text"_s);
    }

    // The signal may come wrapped or bare and under two spellings of its keys, and all of these
    // must read the same.
    void typingSignals_data()
    {
        QTest::addColumn<QJsonObject>("message");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("typing");
        const QJsonObject sent{{u"user_id"_s, Ben}, {u"is_typing"_s, true}};
        QTest::newRow("under payload") << QJsonObject{{u"payload"_s, sent}} << Ben << true;
        QTest::newRow("in the message") << sent << Ben << true;
        QTest::newRow("camel-case keys win") << QJsonObject{{u"userId"_s, Chloe},
                                                            {u"user_id"_s, Ben},
                                                            {u"isTyping"_s, false},
                                                            {u"is_typing"_s, true}}
                                             << Chloe << false;
        // Only a JSON boolean counts. The string "true" still gives a valid signal for Ben, but
        // with typing off.
        QTest::newRow("text true is not typing")
            << QJsonObject{{u"user_id"_s, Ben}, {u"is_typing"_s, u"true"_s}} << Ben << false;
    }
    void typingSignals()
    {
        QFETCH(QJsonObject, message);
        QFETCH(QString, user);
        QFETCH(bool, typing);
        const auto signal = typingSignalFrom(message);
        // Must come before the next lines: on an empty result QVERIFY leaves the test, so the
        // optional is not dereferenced.
        QVERIFY(signal);
        QCOMPARE(signal->userId, user);
        QCOMPARE(signal->typing, typing);
    }

    // The count goes in separately from the names, so it can exceed them: with two names and a
    // count of 4, the sentence says 4 - 2 = 2 others. At seven the names give way to a fixed
    // wording.
    void typingSentences_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("one") << 1 << u"Ava is typing..."_s;
        QTest::newRow("two") << 2 << u"Ava and Ben are typing..."_s;
        QTest::newRow("four") << 4 << u"Ava, Ben and 2 others are typing..."_s;
        QTest::newRow("five") << 5 << u"Ava, Ben and 3 others are typing..."_s;
        QTest::newRow("seven") << 7 << u"7+ people are typing!"_s;
    }
    void typingSentences()
    {
        QFETCH(int, count);
        QFETCH(QString, sentence);
        QCOMPARE(typingSentence({u"Ava"_s, u"Ben"_s}, count), sentence);
    }

    // Others' states with a fake clock: own echoes ignored, false drops at once, the sweep drops
    // after more than 4 whole seconds; first names, "Someone" when unknown; avatars and badge.
    void typingState()
    {
        // Fake time in milliseconds. The indicator's clock callback captures it by reference, so
        // adding to it moves the indicator's time without waiting.
        qint64 now = 1'000'000;
        const QHash<QString, QString> names{{Ben, u"Ben Miller"_s}, {Chloe, u"Chloe"_s}};
        TypingIndicator typing(
            Lounge, {[] { return Ava; }, [&](const QString& id) { return names.value(id); },
                     [](const QString&) { return QString(); }, [&] { return now; }});
        const auto flag = [&](const QString& id, bool on) {
            typing.handleTyping({{u"user_id"_s, id}, {u"is_typing"_s, on}});
        };
        // Ava is the user the first callback returns, so this is her own signal coming back.
        flag(Ava, true);
        QVERIFY(typing.typingUserIds().isEmpty());
        flag(Ben, true);
        QCOMPARE(typing.sentence(), u"Ben is typing..."_s);
        now += 1000;
        flag(Dan, true);
        // "Ben Miller" is cut to its first name. Dan is not in the names, so the lookup returns an
        // empty string and "Someone" takes its place.
        QCOMPARE(typing.sentence(), u"Ben and Someone are typing..."_s);
        flag(Dan, false);
        QCOMPARE(typing.typingUserIds(), QStringList{Ben});
        now += 3999; // 4.999 s after Ben's flag: 4 whole seconds, kept
        typing.sweep();
        QCOMPARE(typing.typingUserIds(), QStringList{Ben});
        // Now exactly 5.000 s after Ben's flag, which is 5 whole seconds and so past the limit of
        // 4. Nothing new arrived from Ben, so his flag was not renewed.
        now += 1;
        typing.sweep();
        QVERIFY(typing.typingUserIds().isEmpty());
        QCOMPARE(typing.sentence(), QString());

        for (const QString& id : {u"p1"_s, u"p2"_s, u"p3"_s, u"p4"_s, u"p5"_s, u"p6"_s, u"p7"_s})
            flag(id, true);
        QCOMPARE(typing.sentence(), u"7+ people are typing!"_s);
        // Seven people are typing but the avatars stop at four. Their lookups return empty strings
        // here, and those entries still count.
        QCOMPARE(typing.avatars().size(), 4);
    }

    // Own typing: true on the first text, nothing more while typing, false on emptying and
    // after the idle time.
    void ownTyping()
    {
        // Only the callback for the user's own id is given; the name, avatar and clock callbacks
        // stay empty, as this part sends signals and shows nobody else.
        TypingIndicator typing(Lounge, {[] { return Ava; }, {}, {}, {}});
        QSignalSpy sent(&typing, &TypingIndicator::ownTypingSent);
        typing.composerChanged(u" "_s);
        typing.composerChanged(u" h"_s);
        typing.composerChanged(u" h"_s); // a cursor move
        // Three changes, one signal: further edits while already typing, or a change with the same
        // text, send nothing.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).at(0).toBool(), true);
        typing.composerChanged({});
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).at(0).toBool(), false);
        typing.composerChanged(u"again"_s);
        QCOMPARE(sent.size(), 3);
        // The idle time runs on real time here, so the macro keeps the event loop going, for up to
        // 4 seconds, until the fourth signal comes.
        QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 4, 4000);
        QCOMPARE(sent.at(3).at(0).toBool(), false);
        QVERIFY(!typing.isTyping());

        // With a resend time, "on" goes out again while typing goes on, at most once per time.
        qint64 now = 0;
        TypingIndicator::Options resending;
        resending.resendOn = std::chrono::milliseconds(2000);
        TypingIndicator steady(Lounge, {[] { return Ava; }, {}, {}, [&now] { return now; }},
                               resending);
        QSignalSpy steadySent(&steady, &TypingIndicator::ownTypingSent);
        // Eleven edits, 500 ms of fake time apart. The loop never returns to the event loop, so no
        // idle timer can fire and slip an "off" between the resends.
        for (now = 0; now <= 5000; now += 500)
            steady.composerChanged(u"typing on "_s + QString::number(now));
        // The edit at 5000 ms is only 1000 ms after the last resend, so it adds none.
        QCOMPARE(steadySent.size(), 3); // at 0, 2000 and 4000 ms
        for (const QList<QVariant>& flag : std::as_const(steadySent))
            QCOMPARE(flag.at(0).toBool(), true);

        // Nobody to name: nothing is sent.
        TypingIndicator anonymous(Lounge, {[] { return QString(); }, {}, {}, {}});
        // The user callback returns an empty id, and a signal without an id could not be
        // attributed to anyone.
        QSignalSpy none(&anonymous, &TypingIndicator::ownTypingSent);
        anonymous.composerChanged(u"x"_s);
        QCOMPARE(none.size(), 0);
    }

    // Matching is by substring and ignores case: "lo" finds "ChLOe". The expected lists also fix
    // the order, which is that of the member rows.
    void suggestionFilter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("empty query keeps all") << QString() << QStringList{Ben, Chloe, Dan};
        QTest::newRow("contains, any case") << u"lo"_s << QStringList{Chloe};
        QTest::newRow("none matches") << u"zz"_s << QStringList{};
    }
    void suggestionFilter()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        // The plain string between the members checks that an entry that is not a map is skipped
        // without ending the walk, since Dan comes after it.
        const QVariantList rows{member(Ben, profile(Ben, u"ben"_s)),
                                member(Chloe, profile(Chloe, u"ChLOe"_s)), u"not a map"_s,
                                // No joined profile: offered under the member's id.
                                member(Dan, QVariant())};
        QStringList got;
        for (const QVariant& s : mentionSuggestionsFrom(rows, query))
            got.append(s.toMap().value(u"id"_s).toString());
        QCOMPARE(got, ids);
    }

    void spliceAndAppend()
    {
        // Only the part from the "@" to the cursor is replaced; what follows stays.
        const QString text = u"hi @be and more"_s;
        // The mention spans 3 up to but not including 6, which is "@be". It becomes "@ben " with
        // its own trailing space, and the space before "and" stays, hence two spaces. The cursor
        // lands after the inserted part: 3 + 5 = 8.
        const Splice splice = spliceMention(text, {3, 6, u"be"_s}, u"ben"_s);
        QCOMPARE(splice.text, u"hi @ben  and more"_s);
        QCOMPARE(splice.cursor, 8);
        // An empty name still splices, leaving just "@" and the trailing space.
        QCOMPARE(spliceMention(u"@"_s, {0, 1, {}}, {}).text, u"@ "_s);

        // A space is put before the mention only when there is text to separate it from. With no
        // name there is nothing to append, and the result is empty rather than the unchanged text.
        QCOMPARE(appendMention({}, u"ben"_s), std::optional<QString>(u"@ben "_s));
        QCOMPARE(appendMention(u"hey"_s, u"ben"_s), std::optional<QString>(u"hey @ben "_s));
        QCOMPARE(appendMention(u"hey"_s, {}), std::nullopt);
    }

    // The composer: the panel follows the mention before the cursor and applying a suggestion
    // splices it in and closes the panel; a failed send's text only returns into an empty field.
    void composerMentionsAndRestore()
    {
        auto members = std::make_shared<FixedMembers>();
        // Names end in the last character of the member's id, so "user_3" can pick out one of the
        // five.
        for (const QString& id : {Ben, Chloe, Dan, Emma, Ava})
            members->memberRows.append(member(id, profile(id, u"user_"_s + id.right(1))));
        ComposerState composer(Lounge, members);
        QSignalSpy replaced(&composer, &ComposerState::textReplaced);

        composer.edit(u"hello @"_s, 7);
        // The suggestions depend on a repository read, so the check retries until they are there.
        QTRY_COMPARE(composer.mentionSuggestions().size(), 5);
        QCOMPARE(composer.mentionHeader(), u"Search profiles"_s);
        // The cursor, 13, is at the end of the text; everything from the "@" up to it is the
        // query.
        composer.edit(u"hello @user_3"_s, 13);
        QTRY_COMPARE(composer.mentionSuggestions().size(), 1);
        QCOMPARE(composer.mentionHeader(), u"Search profiles for \"user_3\""_s);
        composer.applySuggestion(0);
        QCOMPARE(composer.text(), u"hello @user_3 "_s);
        // The signal's second argument is the new cursor: "hello @user_3 " has 14 characters, so
        // it sits behind the added space.
        QCOMPARE(replaced.last().at(1).toInt(), 14);
        QVERIFY(composer.mentionSuggestions().isEmpty());
        // "@" right after a letter opens nothing.
        composer.edit(u"mail@"_s, 5);
        QVERIFY(composer.mentionSuggestions().isEmpty());
        QVERIFY(composer.hasText());

        composer.setReplyingTo(message(u"m-1"_s, Ben, u"quoted"_s, u"text"_s, 60));
        // Clearing drops the quoted message along with the text; otherwise the next message would
        // go out as a reply too.
        composer.clear();
        QVERIFY(!composer.hasText());
        QVERIFY(composer.replyingTo().isEmpty());
        // A failed send gives back both parts, the text and the message it replied to.
        composer.restore(u"lost text"_s, {{u"id"_s, u"m-1"_s}});
        QCOMPARE(composer.text(), u"lost text"_s);
        QCOMPARE(composer.replyingTo().value(u"id"_s), QVariant(u"m-1"_s));
        // Something typed meanwhile is never overwritten.
        composer.clear();
        composer.edit(u"new"_s, 3);
        composer.restore(u"lost text"_s, {{u"id"_s, u"m-1"_s}});
        QCOMPARE(composer.text(), u"new"_s);
        // The reply is held back together with the text; attaching it alone would turn the newly
        // typed text into an answer to m-1.
        QVERIFY(composer.replyingTo().isEmpty());
    }

    // The community row moves with every message (its activity counters): only a change of
    // what decides who may send asks for a new check; every change hands on the row.
    void communityRowChangesCheckOnlyWhenTheRulesMove()
    {
        auto repository = std::make_shared<FixedRepository>();
        // No timeline is given, since community changes are handled without one.
        ChatRealtime realtime(Lounge, {repository, nullptr, [] { return Ava; }});
        QSignalSpy checks(&realtime, &ChatRealtime::membershipChanged);
        QSignalSpy rows(&realtime, &ChatRealtime::communityChanged);
        QVariantMap row{{u"id"_s, Lounge},
                        {u"owner_id"_s, Ben},
                        {u"post_count"_s, 1},
                        {u"settings"_s, QVariantMap{{u"only_admins_can_send"_s, false}}}};
        realtime.handleCommunityChange(change(u"UPDATE"_s, row));
        // The first row has no earlier one to compare with, so it counts as a change of the rules.
        QCOMPARE(checks.size(), 1);
        row.insert(u"post_count"_s, 2);
        row.insert(u"last_activity_at"_s, u"2025-03-01T10:00:00Z"_s);
        realtime.handleCommunityChange(change(u"UPDATE"_s, row));
        // Only the post count and the activity time moved, so the number of checks stays at one.
        QCOMPARE(checks.size(), 1);
        row.insert(u"settings"_s, QVariantMap{{u"only_admins_can_send"_s, true}});
        realtime.handleCommunityChange(change(u"UPDATE"_s, row));
        QCOMPARE(checks.size(), 2);
        // One signal for each of the three updates, including the one that asked for no check.
        QCOMPARE(rows.size(), 3);
    }

    // Each handler's rule against a timeline holding Ben's stored row.
    void realtimeHandlers()
    {
        auto repository = std::make_shared<FixedRepository>();
        ChatTimeline timeline(Lounge,
                              {repository, nullptr, [] { return Ava; }, [] { return Clock; }});
        // The last argument grows with age: this row, at 120, is older than those added below and
        // stays first.
        timeline.appendOrReplace(message(u"m-1"_s, Ben, u"first"_s, u"text"_s, 120));
        // An unconfirmed copy lives for only 50 ms here, so the test can watch one expire without
        // a long wait. The timeline is passed as a pointer and is declared first, so it outlives
        // this object.
        ChatRealtime realtime(
            Lounge, {repository, &timeline, [] { return Ava; }, std::chrono::milliseconds(50)});
        QSignalSpy reactions(&realtime, &ChatRealtime::reactionsChanged);

        // Own broadcast copies never come back.
        QVariantMap own = message(u"local_1"_s, Ava, u"mine"_s, u"text"_s, 10);
        realtime.handleNewMessageBroadcast(broadcast(own));
        QCOMPARE(idsOf(timeline), QStringList{u"m-1"_s});
        // Not a map: timeline unchanged.
        realtime.handleNewMessageBroadcast({{u"payload"_s, 3}});
        QCOMPARE(idsOf(timeline), QStringList{u"m-1"_s});

        // Another sender's copy, then its insert event: one row under the stored id.
        const QVariantMap copy = message(u"local_2"_s, Ben, u"two"_s, u"text"_s, 5);
        realtime.handleNewMessageBroadcast(broadcast(copy));
        QCOMPARE(idsOf(timeline), (QStringList{u"m-1"_s, u"local_2"_s}));
        realtime.handleMessageChange(
            change(u"INSERT"_s, message(u"m-2"_s, Ben, u"two"_s, u"text"_s, 4)));
        // The copy and the stored row share sender and text but neither id nor age. The stored row
        // takes the copy's place instead of appearing beside it.
        QCOMPARE(idsOf(timeline), (QStringList{u"m-1"_s, u"m-2"_s}));
        // The signal names the stored id, not the local one that was just replaced.
        QCOMPARE(reactions.last().at(0).toString(), u"m-2"_s);

        // A copy no stored row confirms leaves again; the confirmed one above stays.
        realtime.handleNewMessageBroadcast(
            {{u"payload"_s, QJsonObject::fromVariantMap(
                                message(u"local_3"_s, Ben, u"never stored"_s, u"text"_s, 3))}});
        // Checked before control goes back to the event loop, so the 50 ms cannot run out first.
        // The retrying check on the next line then lets them pass.
        QVERIFY(idsOf(timeline).contains(u"local_3"_s));
        QTRY_VERIFY(!idsOf(timeline).contains(u"local_3"_s));
        QCOMPARE(idsOf(timeline), (QStringList{u"m-1"_s, u"m-2"_s}));

        // Inserts deleted for me (any case) are ignored.
        QVariantMap hidden = message(u"m-3"_s, Ben, u"hidden"_s, u"text"_s, 2);
        // Ava's id is stored in upper case to show that the comparison with the current user
        // ignores case.
        hidden.insert(u"deleted_for_user_ids"_s, QVariantList{Ava.toUpper()});
        realtime.handleMessageChange(change(u"INSERT"_s, hidden));
        QVERIFY(!idsOf(timeline).contains(u"m-3"_s));

        // An update deleting for everyone shows the placeholder; one deleting for me removes.
        QVariantMap withdrawn = message(u"m-1"_s, Ben, u"first"_s, u"text"_s, 120);
        withdrawn.insert(u"is_deleted_for_everyone"_s, true);
        realtime.handleMessageChange(change(u"UPDATE"_s, withdrawn));
        // The row keeps its place at index 0; only its text is replaced.
        QCOMPARE(timeline.rows().at(0).row.value(u"message_text"_s),
                 QVariant(DeletedForEveryoneText));
        QVariantMap forMe = message(u"m-2"_s, Ben, u"two"_s, u"text"_s, 4);
        forMe.insert(u"deleted_for_user_ids"_s, QVariantList{Ava});
        realtime.handleMessageChange(change(u"UPDATE"_s, forMe));
        QCOMPARE(idsOf(timeline), QStringList{u"m-1"_s});

        // A delete removes by the old row's id.
        realtime.handleMessageChange(change(u"DELETE"_s, {}, {{u"id"_s, u"m-1"_s}}));
        QVERIFY(idsOf(timeline).isEmpty());

        // Reactions: only messages of this timeline count.
        timeline.appendOrReplace(message(u"m-4"_s, Ben, u"four"_s, u"text"_s, 1));
        // Drops the signals counted so far, so that the size below covers the two reaction changes
        // only.
        reactions.clear();
        realtime.handleReactionChange(change(u"INSERT"_s, {{u"message_id"_s, u"elsewhere"_s}}));
        realtime.handleReactionChange(change(u"DELETE"_s, {}, {{u"message_id"_s, u"m-4"_s}}));
        // The insert names its message in the new row and the delete in the old one, and both are
        // looked up. Only m-4 is in the timeline, so one signal comes out.
        QCOMPARE(reactions.size(), 1);
        QCOMPARE(reactions.at(0).at(0).toString(), u"m-4"_s);
    }

    // Anyone on the channel can send a copy: it only ever shows as a preview of its own.
    void broadcastCopyIsOnlyAPreview()
    {
        auto repository = std::make_shared<FixedRepository>();
        ChatTimeline timeline(Lounge,
                              {repository, nullptr, [] { return Ava; }, [] { return Clock; }});
        timeline.appendOrReplace(message(u"m-1"_s, Ben, u"stored"_s, u"text"_s, 120));
        ChatRealtime realtime(
            Lounge, {repository, &timeline, [] { return Ava; }, std::chrono::milliseconds(50)});
        // Returns an empty string when the row is absent, so a missing row fails the comparison
        // instead of indexing out of range.
        const auto textOfRow = [&](const QString& id) {
            const int index = timeline.rows().indexOfId(id);
            return index < 0 ? QString()
                             : timeline.rows().at(index).row.value(u"message_text"_s).toString();
        };

        // A copy under a stored row's id never takes its place; one without a client-made id
        // is not shown at all.
        for (const QString& id : {u"m-1"_s, u"m-9"_s, QString()})
            realtime.handleNewMessageBroadcast(
                broadcast(message(id, Ben, u"forged"_s, u"text"_s, 1)));
        // None of the three ids has the local_ form: one belongs to a stored row, one is unknown,
        // one is empty. All three copies are dropped at once.
        QCOMPARE(idsOf(timeline), QStringList{u"m-1"_s});
        QCOMPARE(textOfRow(u"m-1"_s), u"stored"_s);

        // A second copy under the id of one already shown leaves the first as it is.
        realtime.handleNewMessageBroadcast(
            broadcast(message(u"local_7"_s, Ben, u"first copy"_s, u"text"_s, 2)));
        realtime.handleNewMessageBroadcast(
            broadcast(message(u"local_7"_s, Chloe, u"second copy"_s, u"text"_s, 1)));
        // The first copy wins even though the second comes from another sender.
        QCOMPARE(textOfRow(u"local_7"_s), u"first copy"_s);
        // Unconfirmed, it leaves.
        QTRY_VERIFY(!idsOf(timeline).contains(u"local_7"_s));
        QCOMPARE(idsOf(timeline), QStringList{u"m-1"_s});
    }

    // The channel hears the reactions of the newest stored messages only, named in its filter
    // and following the timeline.
    void reactionsHeardForTheNewestMessages()
    {
        // The comma separates the ids in the list, so an id that contains one has to be quoted or
        // it would read as two.
        QCOMPARE(ReactionRepository::reactionChanges({u"m-1"_s, u"a,b"_s}).filter,
                 u"message_id=in.(m-1,\"a,b\")"_s);
        // With no ids the filter is still there and lists nothing, rather than being left out and
        // letting all reactions through.
        QCOMPARE(ReactionRepository::reactionChanges({}).filter, u"message_id=in.()"_s);

        supabase::ClientOptions options;
        options.url = QUrl(u"http://127.0.0.1:9"_s);
        options.anonKey = u"anon"_s;
        // Gives subscribe() a client to work with. No answer from a server is needed, as the test
        // looks only at the ids chosen to be watched. Declared before the repository that receives
        // its address.
        supabase::Client client(options);
        auto repository = std::make_shared<FixedRepository>(&client);
        ChatTimeline timeline(Lounge,
                              {repository, nullptr, [] { return Ava; }, [] { return Clock; }});
        timeline.appendOrReplace(message(u"m-1"_s, Ben, u"one"_s, u"text"_s, 500));
        timeline.appendOrReplace(message(u"local_1"_s, Ben, u"pending"_s, u"text"_s, 400));
        // The lifetime of copies keeps its default; only the time after it is cut, to 10 ms, so
        // the watched ids follow the timeline quickly.
        ChatRealtime realtime(Lounge, {repository, &timeline, [] { return Ava; },
                                       ChatRealtime::UnconfirmedCopyLifetime,
                                       std::chrono::milliseconds(10)});
        realtime.subscribe();
        // The pending local_1 is newer but left out, as it has no stored id for a reaction to
        // refer to.
        QCOMPARE(realtime.watchedMessageIds(), QStringList{u"m-1"_s});

        // The ages run from 498 down to 350, so a higher number in the id means a newer message.
        // With m-1 that makes 150 stored rows, more than are watched.
        for (int i = 2; i <= 150; ++i)
            timeline.appendOrReplace(message(u"m-%1"_s.arg(i), Ben, u"text"_s, u"text"_s, 500 - i));
        // Emitted by hand to announce the rows just added, which is what sets off the new choice
        // of ids.
        Q_EMIT timeline.newestRowsAdded();
        QTRY_COMPARE(realtime.watchedMessageIds().size(), ChatRealtime::ReactionWatchLimit);
        QCOMPARE(realtime.watchedMessageIds().first(), u"m-150"_s);
        // Newest first, from m-150 down to m-51, is 100 ids; m-1, watched before, has fallen out.
        QCOMPARE(realtime.watchedMessageIds().last(), u"m-51"_s);
        realtime.close();
    }

    // The deleted-for-everyone broadcast is a hint: only the stored row decides.
    void deleteBroadcastIsCheckedAgainstTheStoredRow()
    {
        auto repository = std::make_shared<FixedRepository>();
        ChatTimeline timeline(Lounge,
                              {repository, nullptr, [] { return Ava; }, [] { return Clock; }});
        const QVariantMap kept = message(u"m-1"_s, Ben, u"kept"_s, u"text"_s, 60);
        QVariantMap gone = message(u"m-2"_s, Ben, u"gone"_s, u"text"_s, 30);
        timeline.appendOrReplace(kept);
        timeline.appendOrReplace(gone);
        // The timeline shows both messages as intact, while the store keeps m-1 as it was and has
        // m-2 deleted. The two hints below make the same claim about each.
        repository->stored.insert(u"m-1"_s, kept);
        gone.insert(u"is_deleted_for_everyone"_s, true);
        repository->stored.insert(u"m-2"_s, gone);
        ChatRealtime realtime(Lounge, {repository, &timeline, [] { return Ava; }});
        QSignalSpy checked(&realtime, &ChatRealtime::deleteHintChecked);

        for (const QString& id : {u"m-1"_s, u"m-2"_s}) {
            realtime.handleDeleteBroadcast(
                {{u"payload"_s, QJsonObject{{u"id"_s, id}, {u"is_deleted_for_everyone"_s, true}}}});
        }
        // The signal comes for each finished check, whether or not the store bore out the hint.
        // Waiting for both makes sure that m-1 is still intact after its check, not merely before
        // it.
        QTRY_COMPARE(checked.size(), 2);
        QCOMPARE(timeline.rows().at(0).row.value(u"message_text"_s), QVariant(u"kept"_s));
        QCOMPARE(timeline.rows().at(1).row.value(u"message_text"_s),
                 QVariant(DeletedForEveryoneText));
    }
};

// Runs the tests under a QCoreApplication, which provides the event loop that the timers and
// retrying checks need without a display. The moc include after it is required because a class
// with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TstChatSend)
#include "tst_chat_send.moc"
