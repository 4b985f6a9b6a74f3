/*
 * Checks the inbox and forward rules as plain functions: rows go in as QVariantMaps and the
 * results are compared directly, with no window, network or store. Inbox rows are first normalised
 * by fromNotifications() or fromNotifier(), then enriched, sorted and grouped; forwarding turns a
 * membership into a target and a payload into a message row. Times are built relative to one fixed
 * `Now`, which is also handed to the age functions, so results do not depend on the day the tests
 * run. Most cases are table rows that sit on a limit or set one source of a value against another.
 */
#include "features/forward/forward_rules.h"
#include "features/inbox/inbox_rules.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// Noon in UTC, so that the offsets below give the same text in any time zone.
const QDateTime Now = QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);

// A negative argument gives a time in the future. The text has a fixed width and ends in Z, as in
// ago(Hour) = "2026-12-14T11:00:00.000Z", so comparing two of them as text also compares them as
// times.
QString ago(qint64 seconds)
{
    return Now.addSecs(-seconds).toString(Qt::ISODateWithMs);
}

constexpr qint64 Minute = 60;
constexpr qint64 Hour = 60 * Minute;
constexpr qint64 Day = 24 * Hour;

// Reads one field from each row as text, keeping the row order. A missing key and an empty value
// both come out as "", while a bool becomes "true" or "false".
QStringList column(const QVariantList& rows, const QString& key)
{
    QStringList values;
    for (const QVariant& row : rows)
        values.append(row.toMap().value(key).toString());
    return values;
}

} // namespace

// The inbox's row rules and the forward screen's target, search and row rules on plain values.
class TestInboxForwardRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A notifications row takes its title from `type` and its sender from the message prefix.
    void notificationsRows_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("read");
        // Underscores in the type become spaces and the prefix before the colon is trimmed, so "
        // ben : hi" gives "ben".
        QTest::newRow("prefix") << QVariantMap{{u"type"_s, u"new_follower"_s},
                                               {u"message"_s, u" ben : hi"_s}}
                                << u"new follower"_s << u"ben"_s << false;
        // Without a colon there is no prefix to name a sender, so the default name stands in.
        QTest::newRow("no colon") << QVariantMap{{u"type"_s, u"x"_s},
                                                 {u"message"_s, u"hello"_s},
                                                 {u"is_read"_s, true}}
                                  << u"x"_s << u"Korvantis"_s << true;
        // The colon is at position 0, which leaves an empty prefix and again the default sender. A
        // read_at value marks the row as read even though is_read is missing.
        QTest::newRow("colon first")
            << QVariantMap{{u"message"_s, u":hi"_s}, {u"read_at"_s, u"2026-01-01T00:00:00Z"_s}}
            << u"Activity"_s << u"Korvantis"_s << true;
        // A null type is treated like a missing one, whereas an empty read_at still counts as set:
        // the test is for null, not for content.
        QTest::newRow("null type, empty read_at is present")
            << QVariantMap{{u"type"_s, QVariant::fromValue(nullptr)}, {u"read_at"_s, u""_s}}
            << u"Activity"_s << u"Korvantis"_s << true;
    }
    void notificationsRows()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, title);
        QFETCH(QString, sender);
        QFETCH(bool, read);
        const QVariantMap normal = inbox::fromNotifications(row);
        QCOMPARE(normal.value(u"_source"_s).toString(), u"notifications"_s);
        QCOMPARE(normal.value(u"title"_s).toString(), title);
        QCOMPARE(normal.value(u"sender_name"_s).toString(), sender);
        QCOMPARE(normal.value(u"is_read"_s).toBool(), read);
    }

    void senderAndCommunity_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("community");
        QTest::newRow("names given")
            << QVariantMap{{u"sender_name"_s, u" Ava "_s}, {u"community_name"_s, u" Lounge "_s}}
            << u"Ava"_s << u"Lounge"_s;
        // The title supplies the community when the row has none: the text after "from" is "Owls".
        QTest::newRow("username when no name")
            << QVariantMap{{u"sender_username"_s, u"ben"_s}, {u"title"_s, u"Joined from Owls"_s}}
            << u"ben"_s << u"Owls"_s;
        // The empty sender_name is present, so the username is passed over; being empty it names
        // nobody, and the message prefix "chloe" is used.
        QTest::newRow("empty name is present: no username fallback")
            << QVariantMap{{u"sender_name"_s, u""_s},
                           {u"sender_username"_s, u"ben"_s},
                           {u"message"_s, u"chloe: hi"_s}}
            << u"chloe"_s << u"Korvantis Community"_s;
        QTest::newRow("nothing") << QVariantMap{{u"message"_s, u"no colon"_s},
                                                {u"title"_s, u"Joined"_s}}
                                 << u"Community member"_s << u"Korvantis Community"_s;
        // The word is found in any case and the double space after it is trimmed. Since "in" is
        // tried first, the rest of the title is kept whole; trying "from" first would give "ben".
        QTest::newRow("in before from")
            << QVariantMap{{u"title"_s, u"Drop IN  Night Owls from ben"_s}} << u"Community member"_s
            << u"Night Owls from ben"_s;
        // "Joined" contains the letters "in"; without the whole-word rule the community would
        // become "ed Design".
        QTest::newRow("word inside another word does not count")
            << QVariantMap{{u"title"_s, u"Joined Design"_s}} << u"Community member"_s
            << u"Korvantis Community"_s;
    }
    void senderAndCommunity()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, sender);
        QFETCH(QString, community);
        QCOMPARE(inbox::senderFor(row), sender);
        QCOMPARE(inbox::communityFor(row), community);
    }

    // Pictures come from the row, else the profile (profile_url before avatar_url) or community
    // matched by lower-cased name; the merge sorts by created_at text, missing last.
    void enrichAndSort()
    {
        // The rows differ in what they lack: "a" has no pictures and names its community only in
        // the title, "b" has an empty sender picture and no time, "c" has neither pictures nor a
        // community.
        const QVariantList rows{
            inbox::fromNotifier({{u"id"_s, u"a"_s},
                                 {u"sender_name"_s, u"Ava"_s},
                                 {u"title"_s, u"Joined in Lounge"_s},
                                 {u"created_at"_s, ago(Hour)}}),
            inbox::fromNotifier({{u"id"_s, u"b"_s},
                                 {u"sender_name"_s, u"ben"_s},
                                 {u"sender_avatar"_s, u""_s},
                                 {u"community_avatar"_s, u"own.png"_s},
                                 {u"community_name"_s, u"Lounge"_s}}),
            inbox::fromNotifications(
                {{u"id"_s, u"c"_s}, {u"message"_s, u"ava: hi"_s}, {u"created_at"_s, ago(Minute)}}),
        };
        // Names keep their spelling, so "Ava" and "ava" are both listed; they meet later, when the
        // lookup is made in lower case.
        QCOMPARE(inbox::senderNames(rows), (QStringList{u"Ava"_s, u"ben"_s, u"ava"_s}));
        // Two rows share "Lounge", which is listed once. Row "c" contributes the default name.
        QCOMPARE(inbox::communityNames(rows), (QStringList{u"Lounge"_s, u"Korvantis Community"_s}));
        // The null profile_url makes ava's lookup fall through to avatar_url.
        const auto profiles = inbox::indexByLowerName(
            {QVariantMap{{u"username"_s, u"ava"_s},
                         {u"profile_url"_s, QVariant::fromValue(nullptr)},
                         {u"avatar_url"_s, u"ava.png"_s}},
             QVariantMap{{u"username"_s, u"ben"_s}, {u"profile_url"_s, u"ben.png"_s}}},
            u"username"_s);
        const auto places = inbox::indexByLowerName(
            {QVariantMap{{u"name"_s, u"lounge"_s}, {u"avatar_url"_s, u"lounge.png"_s}}}, u"name"_s);
        const QVariantList enriched =
            inbox::sortedNewestFirst(inbox::enrich(rows, profiles, places));
        // "c" is a minute old, "a" an hour, and "b" has no created_at, so it goes last.
        QCOMPARE(column(enriched, u"id"_s), (QStringList{u"c"_s, u"a"_s, u"b"_s}));
        // Row "b" ends without a picture although ben's profile has one: its empty sender_avatar
        // counts as given and is not replaced.
        QCOMPARE(column(enriched, u"sender_avatar"_s),
                 (QStringList{u"ava.png"_s, u"ava.png"_s, u""_s}));
        // "c" belongs to the default community, which is not in the lookup, so it stays empty; "b"
        // keeps its own picture over the community's.
        QCOMPARE(column(enriched, u"community_avatar"_s),
                 (QStringList{u""_s, u"lounge.png"_s, u"own.png"_s}));
        QCOMPARE(column(enriched, u"community_name"_s),
                 (QStringList{u"Korvantis Community"_s, u"Lounge"_s, u"Lounge"_s}));
        // column() would give "" for a missing key, so "false" shows that normalising fills
        // is_read in for both kinds of row.
        QCOMPARE(column(enriched, u"is_read"_s), (QStringList{u"false"_s, u"false"_s, u"false"_s}));
    }

    void ages_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("group");
        QTest::newRow("59 s") << ago(59) << u"now"_s << u"Today"_s;
        QTest::newRow("60 s") << ago(60) << u"1m"_s << u"Today"_s;
        QTest::newRow("59 min") << ago(59 * Minute) << u"59m"_s << u"Today"_s;
        QTest::newRow("60 min") << ago(Hour) << u"1h"_s << u"Today"_s;
        // The groups go by elapsed time, not by calendar day: this moment is 12:01 on the day
        // before `Now` and still falls under "Today".
        QTest::newRow("23 h 59 min") << ago(Day - Minute) << u"23h"_s << u"Today"_s;
        QTest::newRow("24 h") << ago(Day) << u"1d"_s << u"This week"_s;
        QTest::newRow("6 d 23 h") << ago(7 * Day - Hour) << u"6d"_s << u"This week"_s;
        QTest::newRow("7 d") << ago(7 * Day) << u"1w"_s << u"Last 30 days"_s;
        // Whole weeks, rounded down: 29 / 7 gives 4. One day later the unit changes to months and
        // the group to "Earlier".
        QTest::newRow("29 d") << ago(29 * Day) << u"4w"_s << u"Last 30 days"_s;
        QTest::newRow("30 d") << ago(30 * Day) << u"1mo"_s << u"Earlier"_s;
        // A month counts as 30 days, so 365 / 30 gives 12; no larger unit takes over at a year.
        QTest::newRow("365 d") << ago(365 * Day) << u"12mo"_s << u"Earlier"_s;
        // A time ahead of `Now`, as a clock running behind would produce, is shown as new instead
        // of with a negative age.
        QTest::newRow("future") << ago(-Hour) << u"now"_s << u"Today"_s;
        // Text that is no date gives an empty age and goes to the last group, just like a missing
        // time.
        QTest::newRow("unparsable") << u"yesterday"_s << u""_s << u"Earlier"_s;
        QTest::newRow("missing") << u""_s << u""_s << u"Earlier"_s;
    }
    void ages()
    {
        QFETCH(QString, time);
        QFETCH(QString, age);
        QFETCH(QString, group);
        QCOMPARE(inbox::shortAge(time, Now), age);
        QCOMPARE(inbox::groupFor(time, Now), group);
    }

    // Non-empty groups only, in heading order, rows in list order.
    void groups()
    {
        // The oldest row comes first, so finding "Today" in front shows that the headings set the
        // order and not the first row met.
        const QVariantList rows{QVariantMap{{u"id"_s, u"1"_s}, {u"created_at"_s, ago(40 * Day)}},
                                QVariantMap{{u"id"_s, u"2"_s}, {u"created_at"_s, ago(Hour)}},
                                QVariantMap{{u"id"_s, u"3"_s}},
                                QVariantMap{{u"id"_s, u"4"_s}, {u"created_at"_s, ago(2 * Hour)}}};
        const auto groups = inbox::grouped(rows, Now);
        // QCOMPARE leaves the function on a mismatch, which protects the indexing below from a
        // list that is too short.
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0].first, u"Today"_s);
        QCOMPARE(column(groups[0].second, u"id"_s), (QStringList{u"2"_s, u"4"_s}));
        QCOMPARE(groups[1].first, u"Earlier"_s);
        QCOMPARE(column(groups[1].second, u"id"_s), (QStringList{u"1"_s, u"3"_s}));
    }

    void badges_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("pill");
        QTest::newRow("joined, any case") << u"Ben JOINED the Lounge"_s << u"join"_s << true;
        // Badge and pill are decided separately: a request gets the pill without a badge, while
        // the "leave" and "alert" rows further down have a badge without the pill.
        QTest::newRow("request only") << u"Follow request"_s << u""_s << true;
        // The title holds words for two kinds; "drop" wins and brings the pill with it.
        QTest::newRow("drop and left") << u"Drop left behind"_s << u"drop"_s << true;
        QTest::newRow("water drop") << u"💧 new"_s << u"drop"_s << true;
        QTest::newRow("leave") << u"Ava will leave"_s << u"leave"_s << false;
        QTest::newRow("login") << u"New Login"_s << u"alert"_s << false;
        QTest::newRow("security") << u"Security notice"_s << u"alert"_s << false;
        QTest::newRow("nothing") << u"Hello"_s << u""_s << false;
    }
    void badges()
    {
        QFETCH(QString, title);
        QFETCH(QString, badge);
        QFETCH(bool, pill);
        QCOMPARE(inbox::badgeKind(title), badge);
        QCOMPARE(inbox::showsViewPill(title), pill);
    }

    // Read marks and deletes go to the table the row came from; an unknown row to the notifier.
    void routing()
    {
        // Even an empty map is enough, because normalising records the source table in the row and
        // tableFor() goes by that.
        QCOMPARE(inbox::tableFor(inbox::fromNotifications({})), u"notifications"_s);
        QCOMPARE(inbox::tableFor(inbox::fromNotifier({})), u"communities_notifier"_s);
        QCOMPARE(inbox::tableFor(std::nullopt), u"communities_notifier"_s);
        // "both" is the one value here that gets a text of its own; "korvantis" passes through
        // unchanged and a null value becomes "communities".
        QCOMPARE(inbox::platformLabel(u"both"_s), u"Korvantis + Communities"_s);
        QCOMPARE(inbox::platformLabel(u"korvantis"_s), u"korvantis"_s);
        QCOMPARE(inbox::platformLabel(QVariant()), u"communities"_s);
    }

    // Only communities the send-permission rule lets the user post in are forward targets.
    void forwardTargets_data()
    {
        QTest::addColumn<QVariantMap>("membership");
        QTest::addColumn<bool>("listed");
        // The owner is someone other than "me", so ownership cannot grant the right to post and
        // the other fields decide.
        const QVariantMap community{{u"id"_s, u"c1"_s},
                                    {u"name"_s, u"Lounge"_s},
                                    {u"owner_id"_s, u"someone"_s},
                                    {u"chat_enabled"_s, true}};
        // Builds an active, unbanned membership and lays the changes over it.
        // QVariantMap::insert(map) replaces equal keys, so communityExtra alters the nested
        // community, while `extra` goes in last and can even replace "communities" itself, as the
        // "no community" row does.
        const auto member = [&](QVariantMap extra, QVariantMap communityExtra = {}) {
            QVariantMap place = community;
            place.insert(communityExtra);
            QVariantMap row{{u"community_id"_s, u"c1"_s}, {u"user_id"_s, u"me"_s},
                            {u"role"_s, u"member"_s},     {u"status"_s, u"active"_s},
                            {u"is_banned"_s, false},      {u"communities"_s, place}};
            row.insert(extra);
            return row;
        };
        QTest::newRow("active member") << member({}) << true;
        QTest::newRow("can_send_messages true")
            << member({}, {{u"can_send_messages"_s, true}}) << true;
        // Only an explicit false forbids sending; the first row shows that a missing
        // can_send_messages allows it.
        QTest::newRow("can_send_messages false")
            << member({}, {{u"can_send_messages"_s, false}}) << false;
        QTest::newRow("no community") << member({{u"communities"_s, QVariant()}}) << false;
        QTest::newRow("left") << member({{u"status"_s, u"left"_s}}) << false;
        QTest::newRow("removed") << member({{u"status"_s, u"removed"_s}}) << false;
        QTest::newRow("banned") << member({{u"is_banned"_s, true}}) << false;
        QTest::newRow("chat off") << member({}, {{u"chat_enabled"_s, false}}) << false;
        QTest::newRow("admins only")
            << member({}, {{u"settings"_s, QVariantMap{{u"only_admins_can_send"_s, true}}}})
            << false;
        // Same community setting as the row before, but the role in the membership lifts the
        // restriction.
        QTest::newRow("admins only, as admin")
            << member({{u"role"_s, u"admin"_s}},
                      {{u"settings"_s, QVariantMap{{u"only_admins_can_send"_s, true}}}})
            << true;
        // The mute is read from the membership, not from the community.
        QTest::newRow("muted") << member({{u"muted"_s, true}}) << false;
    }
    void forwardTargets()
    {
        QFETCH(QVariantMap, membership);
        QFETCH(bool, listed);
        const auto target = forward::targetFrom(membership, u"me"_s);
        QCOMPARE(target.has_value(), listed);
        // An unlisted membership gives an empty optional, so there is nothing to compare. For a
        // listed one the maps must match exactly: slug and avatar_url are present as "" when the
        // community has none, and fields such as owner_id are not carried over.
        if (target)
            QCOMPARE(*target, (QVariantMap{{u"id"_s, u"c1"_s},
                                           {u"name"_s, u"Lounge"_s},
                                           {u"slug"_s, u""_s},
                                           {u"avatar_url"_s, u""_s}}));
    }

    void forwardSearch()
    {
        const QVariantList entries{
            QVariantMap{{u"id"_s, u"1"_s}, {u"name"_s, u"Night Owls"_s}, {u"slug"_s, u"owls"_s}},
            QVariantMap{
                {u"id"_s, u"2"_s}, {u"name"_s, u"Lounge"_s}, {u"slug"_s, u"night-lounge"_s}},
            QVariantMap{{u"id"_s, u"3"_s}, {u"name"_s, u"Retro"_s}}};
        // Entry 1 matches by name whatever the case, entry 2 by its slug alone.
        QCOMPARE(column(forward::filtered(entries, u"night"_s), u"id"_s),
                 (QStringList{u"1"_s, u"2"_s}));
        // The word is in both the name and the slug of entry 1, which is still returned once.
        QCOMPARE(column(forward::filtered(entries, u"owls"_s), u"id"_s), QStringList{u"1"_s});
        // An empty search filters nothing out, including the entry that has no slug.
        QCOMPARE(forward::filtered(entries, u""_s).size(), 3);
        QVERIFY(forward::filtered(entries, u"zzz"_s).isEmpty());
    }

    // The row keeps what it forwards: the chat's own type, else the MIME type (from the file's
    // name when none is given), anything unknown as a file with its name.
    void forwardedKinds_data()
    {
        QTest::addColumn<QVariantMap>("payload");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("fileName");
        const auto with = [](QVariant mime, QStringList files, QString type = {}) {
            return QVariantMap{{u"mimeType"_s, mime},
                               {u"messageText"_s, u"hi"_s},
                               {u"files"_s, files},
                               {u"messageType"_s, type}};
        };
        // The file name is the last part of the path, without the query and with %20 decoded, so
        // it reads "report q4.pdf".
        const QString url = u"https://cdn.example/a/report%20q4.pdf?token=1"_s;
        QTest::newRow("video/mp4")
            << with(u"video/mp4"_s, {u"https://x/v"_s}) << u"video"_s << u""_s;
        QTest::newRow("audio/mpeg")
            << with(u"audio/mpeg"_s, {u"https://x/a"_s}) << u"audio"_s << u""_s;
        QTest::newRow("image/png")
            << with(u"image/png"_s, {u"https://x/i"_s}) << u"image"_s << u""_s;
        QTest::newRow("pdf") << with(u"application/pdf"_s, {url}) << u"file"_s
                             << u"report q4.pdf"_s;
        // With no MIME type the extension decides, and its case does not matter.
        QTest::newRow("no mime, jpg name")
            << with(QVariant(), {u"https://x/p.JPG"_s}) << u"image"_s << u""_s;
        // A MIME type that is not a media type does not settle the matter: the .mp3 extension
        // still makes this audio.
        QTest::newRow("text/plain, mp3 name")
            << with(u"text/plain"_s, {u"https://x/s.mp3"_s}) << u"audio"_s << u""_s;
        QTest::newRow("no mime, unknown name")
            << with(QVariant(), {u"https://x/blob"_s}) << u"file"_s << u"blob"_s;
        // The chat's own type goes before the MIME type, which would have made this plain audio.
        QTest::newRow("voice note kept")
            << with(u"audio/mpeg"_s, {u"https://x/v.m4a"_s}, u"voice_note"_s) << u"voice_note"_s
            << u""_s;
        // With nothing attached the message is text, whatever the MIME type says.
        QTest::newRow("no files") << with(u"video/mp4"_s, {}) << u"text"_s << u""_s;
        // The address ends in "3f2a", which would be the name shown if the payload did not bring
        // its own; that one is trimmed.
        QVariantMap named = with(u"application/pdf"_s, {u"https://x/objects/3f2a"_s}, u"file"_s);
        named.insert(u"fileName"_s, u" Minutes May.pdf "_s);
        QTest::newRow("the chat's own name wins") << named << u"file"_s << u"Minutes May.pdf"_s;
        // Only the first entry counts: it is empty, so the second address does not turn this into
        // a video.
        QTest::newRow("empty first file")
            << with(u"video/mp4"_s, {u""_s, u"https://x/v"_s}) << u"text"_s << u""_s;
    }
    void forwardedKinds()
    {
        QFETCH(QVariantMap, payload);
        QFETCH(QString, type);
        QFETCH(QString, fileName);
        const forward::IncomingSharePayload share = forward::payloadFrom(payload);
        const forward::ForwardedKind kind = forward::forwardedKind(share);
        QCOMPARE(kind.messageType, type);
        QCOMPARE(kind.fileName, fileName);
        // The row is built from the same payload, so its message_type must agree with the kind
        // worked out above.
        const QJsonObject row = forward::forwardedRow(u"c1"_s, u"me"_s, share);
        QCOMPARE(row.value(u"message_type"_s).toString(), type);
        QCOMPARE(row.value(u"is_forwarded"_s).toBool(), true);
        QCOMPARE(row.value(u"message_text"_s).toString(), u"hi"_s);
        const QJsonObject metadata = row.value(u"metadata"_s).toObject();
        QCOMPARE(metadata.value(u"forwarded_label"_s).toString(), u"Forwarded message"_s);
        // The name goes where the chat reads it.
        QCOMPARE(row.value(u"attachment_metadata"_s).toObject().value(u"filename"_s).toString(),
                 fileName);
        // The comparison above also passes when the object is missing, since its name then reads
        // as ""; this check makes sure that the key is left out entirely when there is no name.
        QCOMPARE(row.contains(u"attachment_metadata"_s), !fileName.isEmpty());
        // QJsonObject gives Undefined, not null, for a missing key, so a text row must carry
        // media_url as an explicit null.
        QCOMPARE(row.value(u"media_url"_s).isNull(), type == u"text"_s);
    }

    void forwardTexts()
    {
        // Exactly at the limit: 80 characters stay as they are, while the 81st is cut and replaced
        // by an ellipsis.
        const QString eighty(80, u'a');
        QCOMPARE(forward::bannerText(eighty), eighty);
        QCOMPARE(forward::bannerText(eighty + u"b"_s), eighty + u"…"_s);
        QCOMPARE(forward::resultText(1, 1), u"Message forwarded to 1 community"_s);
        QCOMPARE(forward::resultText(3, 3), u"Message forwarded to 3 communities"_s);
        // The total appears only when some of the sends failed; if none succeeded the text is
        // empty, so a caller needs its own message for that case.
        QCOMPARE(forward::resultText(2, 3), u"Forwarded to 2 of 3 communities"_s);
        QCOMPARE(forward::resultText(0, 2), u""_s);
    }
};

// The rules need no window, so this main creates a QCoreApplication and the tests run without a
// display.
QTEST_GUILESS_MAIN(TestInboxForwardRules)
#include "tst_inbox_forward_rules.moc"
