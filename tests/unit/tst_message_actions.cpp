/*
 * Checks the rules for acting on chat messages and the MessageActions object that applies them.
 * Most tests hand plain QVariantMap rows to free functions and compare the titles, texts, payloads
 * or update values that come back with literals; a slot ending in _data fills the table that the
 * slot of the same name runs through row by row. The last two tests drive MessageActions over a
 * real ChatTimeline, one paging through a scripted repository that can hold back older pages, the
 * other selecting and copying into an in-memory clipboard. Where a rule needs the time it comes
 * from a fixed clock, so the results don't depend on the day of the run.
 */
#include "features/chat/screen/message_action_rules.h"
#include "features/chat/screen/message_actions.h"
#include "features/chat/timeline/chat_timeline.h"
#include "gate.h"
#include "platform/clipboard.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <deque>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;

namespace {

// The moment the tests take as the present: the account ages and the times of the generated pages
// count back from it, so moving it keeps those distances.
const QDateTime Now = QDateTime({2026, 3, 1}, {10, 0}, Qt::UTC);

// The offset shifts shown times away from UTC: infoLines() runs with 7200, which turns a stored
// 09:05:07Z into 11:05:07 AM. Tests that print no time leave it at 0.
ChatClock clockAt(const QDateTime& now, int offsetSeconds = 0)
{
    return {now.toMSecsSinceEpoch(), offsetSeconds};
}

// Keeps the order of the entries, so comparing the result with a literal list checks their
// sequence as well as their presence.
QStringList titlesOf(const QList<SheetEntry>& entries)
{
    QStringList titles;
    for (const SheetEntry& entry : entries)
        titles.append(entry.title);
    return titles;
}

// Holds the copied text in a member, so a test can read back what was copied without a system
// clipboard, which the GUI-less test application doesn't provide.
class MemoryClipboard : public Clipboard
{
public:
    QString text() const override { return m_text; }
    void setText(const QString& text) override { m_text = text; }

private:
    QString m_text;
};

// A text row with the backend's column names. The time is an ISO string as stored, and a null
// string stands for a row without one.
QVariantMap message(const QString& id, const QString& sender, const QString& text,
                    const QString& createdAt)
{
    return {{u"id"_s, id},
            {u"sender_id"_s, sender},
            {u"message_text"_s, text},
            {u"message_type"_s, u"text"_s},
            {u"created_at"_s, createdAt}};
}

using Answer = supabase::Result<QVariantList>;

// Answers the timeline's reads from scripted lists (newest first, as the backend sends them);
// older pages may be held at a gate.
class ScriptedRepository : public MessageRepository
{
public:
    // Answers are used up from the front, one per read. An entry can be a page or an error, which
    // is how a failing read is scripted.
    std::deque<Answer> latest;
    std::deque<Answer> older;
    // One entry per older-page request, so its size tells how many times the timeline asked.
    QStringList olderCursors;
    // Setting isOpen to false holds older reads in flight; open() lets them go on. First-page
    // reads don't pass through it.
    test::Gate olderGate;

    bool hasBackend() const override { return true; }
    QString sessionUserId() const override { return {}; }
    QCoro::Task<Answer> latestMessages(QString, int) override { co_return next(latest); }
    QCoro::Task<Answer> olderMessages(QString, QString before, int) override
    {
        // Recorded before the gate, so a request still being held already counts. The answer is
        // taken from the queue only after the gate has let the read through.
        olderCursors.append(before);
        co_await olderGate.pass();
        co_return next(older);
    }

private:
    static Answer next(std::deque<Answer>& answers)
    {
        // A read beyond the script gets an empty page rather than an error, so a test that cares
        // about extra reads has to count the cursors.
        if (answers.empty())
            return QVariantList{};
        // Copied before the pop, because front() returns a reference to the element that
        // pop_front() destroys.
        Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// `count` rows named prefix-0.. , the first `minutesAgo` minutes before Now, each next one a
// minute older.
QVariantList page(const QString& prefix, int count, int minutesAgo)
{
    QVariantList rows;
    // For example page("new", 3, 0) gives new-0 at 10:00, new-1 at 09:59 and new-2 at 09:58, which
    // is the newest-first order of the backend.
    for (int i = 0; i < count; ++i)
        rows.append(message(u"%1-%2"_s.arg(prefix).arg(i), u"x"_s, u"t"_s,
                            Now.addSecs(-60 * (minutesAgo + i)).toString(Qt::ISODate)));
    return rows;
}

} // namespace

class TstMessageActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Which entries the sheet shows, by who looks (own, role) and what the message holds.
    void sheetEntries_data()
    {
        // The column names and types have to match the QFETCH calls in sheetEntries(), and each
        // row streams its values in this order.
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("me");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("titles");

        // The expected lists are joined from pieces in display order: the main entries, then those
        // for media, then the person, then report, delete and pin.
        const QStringList main{u"Reply"_s,         u"Copy"_s,      u"Forward"_s,
                               u"Save / Star"_s,   u"Translate"_s, u"Select messages"_s,
                               u"Info / seen by"_s};
        const QStringList person{u"Mention user"_s, u"DM user"_s};
        const QVariantMap text{
            {u"id"_s, u"m1"_s}, {u"sender_id"_s, u"Other"_s}, {u"message_text"_s, u"hello"_s}};
        QTest::newRow("another member's text, seen by a member")
            << text << u"me"_s << u"member"_s
            << main + person + QStringList{u"Report"_s, u"Delete for me"_s};
        // The role only adds to what a member sees: Report and Delete for me stay, and the pin and
        // delete-for-everyone entries follow them.
        QTest::newRow("seen by an admin")
            << text << u"me"_s << u"admin"_s
            << main + person +
                   QStringList{u"Report"_s, u"Delete for me"_s, u"Pin message"_s,
                               u"Delete for everyone"_s};
        // A copy of the plain text row with one key added, so the changed pin entry can only come
        // from is_pinned.
        QVariantMap pinned = text;
        pinned.insert(u"is_pinned"_s, true);
        QTest::newRow("pinned, seen by the owner")
            << pinned << u"me"_s << u"owner"_s
            << main + person +
                   QStringList{u"Report"_s, u"Delete for me"_s, u"Unpin message"_s,
                               u"Delete for everyone"_s};
        // The sender "Other" and the user "OTHER" count as the same person. Owning the message
        // removes Report and gives even a plain member the pin and delete-for-everyone entries.
        QTest::newRow("own message, any case, as a member")
            << text << u"OTHER"_s << u"member"_s
            << main + person +
                   QStringList{u"Delete for me"_s, u"Pin message"_s, u"Delete for everyone"_s};
        // A missing sender and an empty user id compare as equal, so the row is treated as own.
        // Bulk deletion decides the opposite for an empty user, see bulkDeletion_data().
        QTest::newRow("no sender and no user count as own")
            << QVariantMap{{u"id"_s, u"m1"_s}, {u"message_text"_s, u"hi"_s}} << QString()
            << u"member"_s
            << main + person +
                   QStringList{u"Delete for me"_s, u"Pin message"_s, u"Delete for everyone"_s};
        // The main entries for rows that have no text to copy, whether it is blank or absent.
        QStringList noCopy = main;
        noCopy.removeOne(u"Copy"_s);
        // The mixed case of "Voice_Note" shows that the type is matched regardless of case.
        // Playback speed and Transcribe come on top of the two entries that the media address
        // brings.
        QTest::newRow("voice note with media")
            << QVariantMap{{u"id"_s, u"v1"_s},
                           {u"sender_id"_s, u"other"_s},
                           {u"message_type"_s, u"Voice_Note"_s},
                           {u"media_url"_s, u"https://x/v.m4a"_s}}
            << u"me"_s << u"member"_s
            << noCopy +
                   QStringList{u"Open media"_s, u"Save / Download"_s, u"Playback speed"_s,
                               u"Transcribe"_s} +
                   person + QStringList{u"Report"_s, u"Delete for me"_s};
        QTest::newRow("blank text has no Copy; empty media_url keeps file_url out")
            << QVariantMap{{u"id"_s, u"b1"_s},
                           {u"sender_id"_s, u"other"_s},
                           {u"message_text"_s, u"   "_s},
                           {u"media_url"_s, u""_s},
                           {u"file_url"_s, u"https://x/f.pdf"_s}}
            << u"me"_s << u"member"_s
            << noCopy + person + QStringList{u"Report"_s, u"Delete for me"_s};
        // A JSON null converted to a QVariant holds nullptr, which is what this value imitates.
        // Null means that no media_url was given and opens the fallback, whereas the empty string
        // in the row above counts as given and blocks it.
        QTest::newRow("null media_url falls back to file_url")
            << QVariantMap{{u"id"_s, u"f1"_s},
                           {u"sender_id"_s, u"other"_s},
                           {u"media_url"_s, QVariant::fromValue(nullptr)},
                           {u"file_url"_s, u"https://x/f.pdf"_s}}
            << u"me"_s << u"member"_s
            << noCopy + QStringList{u"Open media"_s, u"Save / Download"_s} + person +
                   QStringList{u"Report"_s, u"Delete for me"_s};
    }
    void sheetEntries()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, me);
        QFETCH(QString, role);
        QFETCH(QStringList, titles);
        // The chat:: prefix is needed because this slot has the same name as the free function and
        // would hide it inside the class.
        QCOMPARE(titlesOf(chat::sheetEntries(sheetFlags(row, me, role))), titles);
    }

    // The sheet as QML gets it: every section label, a row without id opens nothing.
    void sheetForQml()
    {
        // Only the user's id is supplied, so sheet() has to work here without a timeline and
        // without a role callback.
        MessageActions::Dependencies dependencies;
        dependencies.me = [] { return u"me"_s; };
        MessageActions actions(dependencies);
        QVERIFY(actions.sheet({{u"message_text"_s, u"no id"_s}}).isEmpty());
        // The id goes in as the number 42 and has to come out as the string "42".
        const QVariantMap sheet =
            actions.sheet({{u"id"_s, 42}, {u"sender_id"_s, u"x"_s}, {u"message_text"_s, u"t"_s}});
        QCOMPARE(sheet.value(u"messageId"_s), QVariant(u"42"_s));
        const QVariantList sections = sheet.value(u"sections"_s).toList();
        // A section without entries is still delivered, so the positions stay fixed: index 1 is
        // Smart actions, empty for a text row, and index 3 starts with Report because the sender
        // isn't the user.
        QCOMPARE(sections.size(), 4);
        QCOMPARE(sections.at(1).toMap().value(u"label"_s), QVariant(u"Smart actions"_s));
        QVERIFY(sections.at(1).toMap().value(u"entries"_s).toList().isEmpty());
        const QVariantMap report =
            sections.at(3).toMap().value(u"entries"_s).toList().at(0).toMap();
        QCOMPARE(report.value(u"key"_s), QVariant(u"report"_s));
        QCOMPARE(report.value(u"danger"_s), QVariant(true));
    }

    void header()
    {
        // The name is looked for in a fixed order: "You" for the user's own row, sender_name,
        // sender, the name passed in, and last the bare sender id. The checks below add one source
        // at a time to show which one wins.
        const QVariantMap row{{u"sender_id"_s, u"u1"_s}, {u"message_text"_s, u"  hi  "_s}};
        QCOMPARE(headerName(row, u"u1"_s, u"name"_s), u"You"_s);
        // "You" only for the exact id.
        QCOMPARE(headerName(row, u"U1"_s, u"name"_s), u"name"_s);
        QCOMPARE(headerName(row, u"me"_s, QString()), u"u1"_s);
        QVariantMap named = row;
        named.insert(u"sender"_s, u"Sender"_s);
        QCOMPARE(headerName(named, u"me"_s, u"name"_s), u"Sender"_s);
        named.insert(u"sender_name"_s, u"Sender Name"_s);
        QCOMPARE(headerName(named, u"me"_s, u"name"_s), u"Sender Name"_s);
        // The preview line is trimmed, and a row without text gets the fixed title instead of an
        // empty line.
        QCOMPARE(headerLine(row), u"hi"_s);
        QCOMPARE(headerLine({}), u"Message actions"_s);
    }

    void translate_data()
    {
        QTest::addColumn<QVariant>("createdAt");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("answer");
        // Ages count in whole days. Now minus 30 days plus one hour is 29 days and 23 hours, which
        // rounds down to 29 and is refused; exactly 30 days passes.
        const QString tooYoung = u"Account must be 30+ days old to use Translate (Age: 29d)"_s;
        QTest::newRow("29 days 23 hours")
            << QVariant(Now.addDays(-30).addSecs(3600).toString(Qt::ISODate)) << u"hi"_s
            << tooYoung;
        QTest::newRow("30 days") << QVariant(Now.addDays(-30).toString(Qt::ISODate)) << u"hi"_s
                                 << u"Translation is not available here"_s;
        QTest::newRow("30 days, no text") << QVariant(Now.addDays(-30).toString(Qt::ISODate))
                                          << u"  "_s << u"No text to translate in this message"_s;
        // A creation date that can't be read, or is absent as in the next row, gives no age to
        // judge by, so the answer is the same as for an old enough account.
        QTest::newRow("unparsable date skips the rule")
            << QVariant(u"yesterday"_s) << u"hi"_s << u"Translation is not available here"_s;
        QTest::newRow("no date skips the rule")
            << QVariant() << u"hi"_s << u"Translation is not available here"_s;
    }
    void translate()
    {
        QFETCH(QVariant, createdAt);
        QFETCH(QString, text);
        QFETCH(QString, answer);
        // Runs the two rules in a chain: the age is worked out from the creation date against the
        // fixed clock, and the answer then depends on that age and the message text.
        QCOMPARE(
            translateAnswer({{u"message_text"_s, text}}, accountAgeDays(createdAt, clockAt(Now))),
            answer);
    }

    void infoLines_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QStringList>("lines"); // "label=value"
        // The stored time is shown shifted by the two hours that infoLines() passes in. is_edited
        // without an edited_at leaves nothing but "Yes" to show.
        QTest::newRow("stored, edited without time")
            << QVariantMap{{u"id"_s, u"m9"_s},
                           {u"message_type"_s, u"image"_s},
                           {u"created_at"_s, u"2026-03-01T09:05:07Z"_s},
                           {u"is_edited"_s, true}}
            << QStringList{u"Message ID=m9"_s,
                           u"Type=IMAGE"_s,
                           u"Sent at=Mar 1, 2026 · 11:05:07 AM"_s,
                           u"Edited=Yes"_s,
                           u"Delivery Status=Delivered & Broadcasted"_s,
                           u"Seen Status=Seen by community members"_s};
        // A time that can't be parsed is shown as it stands rather than dropped. This id also
        // changes the delivery line to "Not sent yet".
        QTest::newRow("client copy, raw time, no type")
            << QVariantMap{{u"id"_s, u"local_123"_s},
                           {u"created_at"_s, u"not a time"_s},
                           {u"is_edited"_s, true},
                           {u"edited_at"_s, u"2026-03-01"_s}}
            << QStringList{
                   u"Message ID=local_123"_s,         u"Type=TEXT"_s,
                   u"Sent at=not a time"_s,           u"Edited=2026-03-01"_s,
                   u"Delivery Status=Not sent yet"_s, u"Seen Status=Seen by community members"_s};
        // An empty row still yields its lines, with "Sent at" left empty, but the Edited line is
        // left out altogether. A missing id reads "Local" and yet counts as delivered.
        QTest::newRow("no id") << QVariantMap{}
                               << QStringList{u"Message ID=Local"_s, u"Type=TEXT"_s, u"Sent at="_s,
                                              u"Delivery Status=Delivered & Broadcasted"_s,
                                              u"Seen Status=Seen by community members"_s};
    }
    void infoLines()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QStringList, lines);
        QStringList shown;
        // The clock is two hours ahead of UTC and the locale is fixed to English, so month names
        // and AM/PM don't follow the machine's settings. The chat:: prefix again reaches past the
        // slot of the same name.
        for (const InfoLine& line :
             chat::infoLines(row, clockAt(Now, 7200), QLocale(QLocale::English)))
            shown.append(line.label + u'=' + line.value);
        QCOMPARE(shown, lines);
    }

    void linkLabels()
    {
        // The title wins over the address, and a link with neither gives an empty label.
        QCOMPARE(linkLabel({{u"title"_s, u"T"_s}, {u"url"_s, u"https://u"_s}}), u"T"_s);
        QCOMPARE(linkLabel({{u"url"_s, u"https://u"_s}}), u"https://u"_s);
        QCOMPARE(linkLabel({}), QString());
    }

    // Who deletes for everyone and what the row, the drop and the broadcast carry.
    void deleteForEveryoneValues()
    {
        const QVariantMap others{{u"id"_s, u"m1"_s},
                                 {u"sender_id"_s, u"Other"_s},
                                 {u"media_url"_s, u"https://x/a.png"_s},
                                 {u"moment_id"_s, u"d1"_s},
                                 {u"reply_to_message_id"_s, u"m0"_s}};
        QVERIFY(deletedByAdmin(others, u"me"_s, u"admin"_s));
        QVERIFY(deletedByAdmin(others, u"me"_s, u"owner"_s));
        // An admin who deletes their own message isn't deleting as an admin. "other" matches the
        // sender "Other", so ownership again ignores case.
        QVERIFY(!deletedByAdmin(others, u"other"_s, u"admin"_s));
        QVERIFY(!deletedByAdmin(others, u"me"_s, u"member"_s));

        const QJsonObject byAdmin = deleteForEveryoneUpdate(true, u"T"_s);
        QCOMPARE(byAdmin.value(u"message_text"_s).toString(), DeletedByAdminText);
        QCOMPARE(byAdmin.value(u"deleted_by_admin"_s).toBool(), true);
        // value() on a key that a QJsonObject lacks is undefined, not null, so this proves that
        // both keys are present with an explicit null, which is what makes the update clear those
        // columns.
        QVERIFY(byAdmin.value(u"media_url"_s).isNull() && byAdmin.value(u"file_url"_s).isNull());
        // Pins the number of columns written, so adding one to the update means changing this
        // count too.
        QCOMPARE(byAdmin.size(), 7);
        QCOMPARE(deleteForEveryoneUpdate(false, u"T"_s).value(u"message_text"_s).toString(),
                 DeletedForEveryoneText);
        // QJsonObject returns its keys sorted, hence the alphabetical list. The drop's update
        // carries no message text and no media columns.
        QCOMPARE(dropDeleteUpdate(true, u"T"_s).keys(),
                 (QStringList{u"deleted_at"_s, u"deleted_by_admin"_s, u"is_deleted"_s,
                              u"is_deleted_for_everyone"_s}));

        // The row to show after a deletion starts from the old one: the community is filled in,
        // the text replaced, the media and moment links emptied, and the reply link kept.
        const QVariantMap shown = deletedForEveryoneRow(others, u"c1"_s, false);
        QCOMPARE(shown.value(u"community_id"_s), QVariant(u"c1"_s));
        QCOMPARE(shown.value(u"message_text"_s), QVariant(DeletedForEveryoneText));
        // Unlike the JSON check above, a QVariantMap gives an invalid value for a missing key, and
        // that is null too, so this passes whether the keys were removed or set to null.
        QVERIFY(shown.value(u"moment_id"_s).isNull() && shown.value(u"media_url"_s).isNull());
        QCOMPARE(shown.value(u"reply_to_message_id"_s), QVariant(u"m0"_s));
        QVERIFY(isDeletedForEveryone(shown));
    }

    void hiddenForList()
    {
        // Adds the user to the list of those a message is hidden from. Null or a value that isn't
        // a list starts a new list, a user already in it isn't added twice, and the existing order
        // is kept.
        QCOMPARE(hiddenForWith(QVariant::fromValue(nullptr), u"me"_s), QVariantList{u"me"_s});
        const QVariantList held{u"a"_s, u"me"_s};
        QCOMPARE(hiddenForWith(held, u"me"_s), held);
        QCOMPARE(hiddenForWith(QVariantList{u"a"_s}, u"me"_s), (QVariantList{u"a"_s, u"me"_s}));
        QCOMPARE(hiddenForWith(u"junk"_s, u"me"_s), QVariantList{u"me"_s});
    }

    void bulkDeletion_data()
    {
        QTest::addColumn<QString>("me");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("senders");
        QTest::addColumn<bool>("forEveryone");
        // "ME" counts as the user's own sender id, as in the sheet's ownership rule.
        QTest::newRow("member, all own")
            << u"me"_s << u"member"_s << QStringList{u"me"_s, u"ME"_s} << true;
        // A single message by someone else is enough to take the choice away from a member, while
        // the same selection stays allowed for an admin.
        QTest::newRow("member, one of another")
            << u"me"_s << u"member"_s << QStringList{u"me"_s, u"me"_s, u"x"_s} << false;
        QTest::newRow("admin, one of another")
            << u"me"_s << u"admin"_s << QStringList{u"me"_s, u"me"_s, u"x"_s} << true;
        // The empty sender equals the empty user id here, yet this isn't ownership, so someone
        // without an id can't delete for everyone.
        QTest::newRow("no user owns nothing")
            << QString() << u"member"_s << QStringList{QString()} << false;
        // "All of them are allowed" would hold trivially for an empty selection, so that case has
        // to be refused separately, even for an owner.
        QTest::newRow("nothing selected") << u"me"_s << u"owner"_s << QStringList() << false;
    }
    void bulkDeletion()
    {
        QFETCH(QString, me);
        QFETCH(QString, role);
        QFETCH(QStringList, senders);
        QFETCH(bool, forEveryone);
        QList<QVariantMap> rows;
        for (const QString& sender : senders)
            rows.append({{u"sender_id"_s, sender}});
        QCOMPARE(canDeleteAllForEveryone(rows, me, role), forEveryone);
    }

    void bulkTexts()
    {
        QCOMPARE(bulkDeleteTitle(1), u"Delete 1 message?"_s);
        QCOMPARE(bulkDeleteTitle(3), u"Delete 3 messages?"_s);
        // The given text is used only when all messages succeeded; with 2 of 3 done the summary
        // switches to the counts.
        QCOMPARE(bulkSummary(3, 3, u"Messages deleted for you"_s), u"Messages deleted for you"_s);
        QCOMPARE(bulkSummary(2, 3, u"Messages deleted for you"_s), u"2 of 3 messages deleted"_s);
    }

    // Saved rows: the session's id first, the fallbacks of type, media, sender and slug.
    void savedRows()
    {
        QCOMPARE(saverId(u"auth-1"_s, u"profile-1"_s), u"auth-1"_s);
        // A session id made of blanks counts as missing, so the profile's id is used.
        QCOMPARE(saverId(u" "_s, u"profile-1"_s), u"profile-1"_s);

        const CommunityFacts facts{u"c1"_s, u"Lounge"_s, QVariant()};
        // The numeric id becomes "7", the address comes from file_url and loses its blanks, and a
        // row with this picture and no message_type is saved as an image. The null slug in the
        // facts has to arrive as JSON null.
        const QJsonObject withMedia = savedRow(
            {{u"id"_s, 7}, {u"file_url"_s, u" https://x/a.png "_s}, {u"sender"_s, u"Bo"_s}},
            u"u1"_s, facts, u"T"_s);
        QCOMPARE(withMedia.value(u"message_id"_s).toString(), u"7"_s);
        QCOMPARE(withMedia.value(u"message_type"_s).toString(), u"image"_s);
        QCOMPARE(withMedia.value(u"media_url"_s).toString(), u"https://x/a.png"_s);
        QCOMPARE(withMedia.value(u"sender_name"_s).toString(), u"Bo"_s);
        QVERIFY(withMedia.value(u"community_slug"_s).isNull());
        QCOMPARE(withMedia.value(u"user_id"_s).toString(), u"u1"_s);

        // The opposite case, with no media and no sender: the type falls back to text, the sender
        // to "Member", and media_url is written as an explicit null rather than left out.
        const QJsonObject plain = savedRow({{u"id"_s, u"m"_s}, {u"message_text"_s, u" hi "_s}},
                                           u"u1"_s, {u"c1"_s, u"Lounge"_s, u"lounge"_s}, u"T"_s);
        QCOMPARE(plain.value(u"message_type"_s).toString(), u"text"_s);
        QCOMPARE(plain.value(u"message_text"_s).toString(), u"hi"_s);
        QVERIFY(plain.value(u"media_url"_s).isNull());
        QCOMPARE(plain.value(u"sender_name"_s).toString(), u"Member"_s);
        QCOMPARE(plain.value(u"community_slug"_s).toString(), u"lounge"_s);
    }

    void mimeTypes_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("mime");
        QTest::newRow("video without extension")
            << QVariantMap{{u"message_type"_s, u"video"_s}} << u"https://x/v"_s << u"video/mp4"_s;
        // For the type "file" the ending of the address decides, regardless of case. A .pdf, as in
        // the next row, gets the general binary type.
        QTest::newRow("file ending .PNG")
            << QVariantMap{{u"message_type"_s, u"file"_s}} << u"https://x/A.PNG"_s << u"image/*"_s;
        QTest::newRow("file ending .pdf") << QVariantMap{{u"message_type"_s, u"file"_s}}
                                          << u"https://x/a.pdf"_s << u"application/octet-stream"_s;
        QTest::newRow("attachment type when no message type")
            << QVariantMap{{u"attachment_type"_s, u"image"_s}} << u"https://x/a"_s << u"image/*"_s;
        // Two rules meet here: an empty message_type counts as given, so the attachment type isn't
        // consulted, and ".mp4?t=1" isn't recognised as a video ending. Only a null or missing
        // message_type falls back.
        QTest::newRow("a query defeats the extension")
            << QVariantMap{{u"message_type"_s, u""_s}, {u"attachment_type"_s, u"image"_s}}
            << u"https://x/a.mp4?t=1"_s << u"application/octet-stream"_s;
        QTest::newRow("null message type falls back to the attachment type")
            << QVariantMap{{u"message_type"_s, QVariant::fromValue(nullptr)},
                           {u"attachment_type"_s, u"video"_s}}
            << u"https://x/a"_s << u"video/mp4"_s;
        // With no type in the row at all, the ending alone makes this a video.
        QTest::newRow("stream playlist ending .M3U8")
            << QVariantMap{} << u"https://x/live.M3U8"_s << u"video/mp4"_s;
    }
    void mimeTypes()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, url);
        QFETCH(QString, mime);
        QCOMPARE(forwardMimeType(row, url), mime);
    }

    void forwardPayloads()
    {
        // A blank text without media leaves nothing to forward, which is reported as an empty map.
        QVERIFY(forwardPayload({{u"id"_s, u"m"_s}, {u"message_text"_s, u"  "_s}}).isEmpty());
        const QVariantMap text = forwardPayload({{u"message_text"_s, u" hi "_s}});
        QCOMPARE(text.value(u"mimeType"_s), QVariant(u"text/plain"_s));
        QCOMPARE(text.value(u"messageText"_s), QVariant(u"hi"_s));
        QCOMPARE(text.value(u"files"_s).toStringList(), QStringList());
        // A voice note keeps its own message type, but its MIME type is the general binary one.
        const QVariantMap voice = forwardPayload(
            {{u"message_type"_s, u"voice_note"_s}, {u"media_url"_s, u"https://x/v.m4a"_s}});
        QCOMPARE(voice.value(u"messageType"_s), QVariant(u"voice_note"_s));
        QCOMPARE(voice.value(u"files"_s).toStringList(), QStringList{u"https://x/v.m4a"_s});
        QCOMPARE(voice.value(u"mimeType"_s), QVariant(u"application/octet-stream"_s));
        // A file keeps the name the chat shows for it.
        const QVariantMap file = forwardPayload(
            {{u"message_type"_s, u"file"_s},
             {u"file_url"_s, u"https://x/objects/77"_s},
             {u"attachment_metadata"_s, QVariantMap{{u"filename"_s, u"a b.pdf"_s}}}});
        QCOMPARE(file.value(u"fileName"_s), QVariant(u"a b.pdf"_s));
        QVERIFY(!voice.contains(u"fileName"_s));

        // Texts are joined with a blank line between them. A row that has text gives only its
        // text, so the third row adds "b" but not 2.png, and only the second row adds a file.
        const QVariantMap bulk = bulkForwardPayload(
            {{{u"message_text"_s, u"a"_s}},
             {{u"media_url"_s, u"https://x/1.png"_s}},
             {{u"message_text"_s, u"b"_s}, {u"media_url"_s, u"https://x/2.png"_s}}});
        QCOMPARE(bulk.value(u"messageText"_s), QVariant(u"a\n\nb"_s));
        QCOMPARE(bulk.value(u"files"_s).toStringList(), QStringList{u"https://x/1.png"_s});
        QVERIFY(!bulk.contains(u"mimeType"_s));
        // Unlike the single payload, the bulk payload keeps its keys when there is nothing to
        // forward, with an empty text and an empty file list.
        const QVariantMap empty = bulkForwardPayload({{{u"id"_s, u"x"_s}}});
        QCOMPARE(empty.value(u"messageText"_s), QVariant(QString()));
        QCOMPARE(empty.value(u"files"_s).toStringList(), QStringList());
    }

    // The jump waits for an older page already on its way instead of asking again, and ends as
    // not found when a page fails rather than asking for it forever.
    void jumpPaging()
    {
        // Shared, because the timeline holds the repository while the test goes on scripting it
        // and reading its cursors.
        auto repository = std::make_shared<ScriptedRepository>();
        repository->latest.push_back(page(u"new"_s, MessageRepository::FirstPageSize, 0));
        repository->older.push_back(page(u"old"_s, MessageRepository::OlderPageSize, 100));
        // Answers the second older read, the one that the jump to an unknown id causes further
        // down.
        repository->older.push_back(supabase::Error::make(supabase::ErrorKind::Network, u"x"_s));
        ChatTimeline timeline(
            u"c1"_s, {repository, nullptr, [] { return u"me"_s; }, [] { return clockAt(Now); }});
        QCoro::waitFor(timeline.loadFirstPage());
        MessageActions::Dependencies dependencies;
        // A plain pointer, so the timeline has to outlive the actions; declared earlier, it is
        // destroyed later.
        dependencies.timeline = &timeline;
        MessageActions actions(dependencies);

        // Closed only now, so that the timeline's own request stops at the gate and the jump meets
        // a page already being loaded.
        repository->olderGate.isOpen = false;
        timeline.requestOlder();
        QVERIFY(timeline.loadingOlder());
        bool found = false;
        bool done = false;
        // The coroutine takes its references as parameters instead of captures: the lambda object
        // is gone after this statement, so captures would dangle once the coroutine resumes. The
        // locals it refers to must last until done is set.
        [](MessageActions& actions, bool& found, bool& done) -> QCoro::Task<void> {
            found = co_await actions.jumpTask(u"old-39"_s);
            done = true;
        }(actions, found, done);
        QVERIFY(!done);
        repository->olderGate.open();
        // Keeps the event loop running until the released page has arrived and the jump has
        // finished.
        QTRY_VERIFY(done);
        QVERIFY(found);
        // Still a single request, so the jump used the page that was under way instead of sending
        // its own.
        QCOMPARE(repository->olderCursors.size(), 1);
        QCOMPARE(actions.highlightedId(), u"old-39"_s);

        // The unknown id makes the jump ask for one more page, which fails. The count of 2 shows
        // that it gave up after that, and the older end stays open because a failed read doesn't
        // prove that nothing older exists.
        QVERIFY(!QCoro::waitFor(actions.jumpTask(u"older-than-all"_s)));
        QCOMPARE(repository->olderCursors.size(), 2);
        QVERIFY(timeline.hasMoreOlder());
        // A jump that finds nothing leaves the highlight of the previous one in place.
        QCOMPARE(actions.highlightedId(), u"old-39"_s);
    }

    // Selection order, the last toggle ending the mode, and the bulk copy in timeline order.
    void selectionAndBulkCopy()
    {
        // Has no repository: the rows are put in directly, so no paging takes part.
        ChatTimeline timeline(u"c1"_s,
                              {{}, nullptr, [] { return u"me"_s; }, [] { return clockAt(Now); }});
        timeline.appendOrReplace(message(u"a"_s, u"me"_s, u"first"_s, u"2026-03-01T09:00:00Z"_s));
        timeline.appendOrReplace(message(u"b"_s, u"x"_s, u"  "_s, u"2026-03-01T09:01:00Z"_s));
        timeline.appendOrReplace(message(u"c"_s, u"x"_s, u" third "_s, u"2026-03-01T09:02:00Z"_s));
        MemoryClipboard clipboard;
        // The values are matched to the members of Dependencies by position, so a member added or
        // moved there has to be followed here.
        MessageActions actions({{},
                                {},
                                &timeline,
                                nullptr,
                                [] { return u"me"_s; },
                                {},
                                [] { return u"member"_s; },
                                {},
                                [] { return clockAt(Now); },
                                &clipboard});
        QSignalSpy snacks(&actions, &MessageActions::snackRequested);

        // An empty id turns the mode on with nothing selected. Toggling the same message on and
        // off afterwards ends it, since removing the last selected message leaves the mode.
        actions.startSelection(QString());
        QVERIFY(actions.selectionMode());
        QCOMPARE(actions.selectedCount(), 0);
        actions.toggleSelection(u"a"_s);
        actions.toggleSelection(u"a"_s);
        QVERIFY(!actions.selectionMode());

        actions.startSelection(u"c"_s);
        actions.toggleSelection(u"b"_s);
        actions.toggleSelection(u"a"_s);
        // The ids stay in the order they were picked, not in the timeline's order, which is a, b,
        // c.
        QCOMPARE(actions.selectedIds(), (QStringList{u"c"_s, u"b"_s, u"a"_s}));
        const QVariantMap choice = actions.bulkDeleteChoice();
        QCOMPARE(choice.value(u"title"_s), QVariant(u"Delete 3 messages?"_s));
        // Two of the three messages come from "x" and the role is member, so deleting for everyone
        // isn't offered.
        QCOMPARE(choice.value(u"forEveryone"_s), QVariant(false));

        actions.bulkCopy();
        // Picked as c, b, a but copied in timeline order. The blank "b" is skipped and " third "
        // is trimmed, so the snack bar counts the 2 texts copied and not the 3 messages selected.
        QCOMPARE(clipboard.text(), u"first\n\nthird"_s);
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks.at(0).at(0).toString(), u"Copied 2 messages"_s);
        QVERIFY(!actions.selectionMode());
        QCOMPARE(actions.selectedCount(), 0);

        // Nothing to copy: no clipboard change, no snack bar, the selection still ends.
        actions.startSelection(u"b"_s);
        actions.bulkCopy();
        QCOMPARE(snacks.size(), 1);
        QVERIFY(!actions.selectionMode());

        // A single copy keeps the text as stored.
        actions.copy(message(u"d"_s, u"x"_s, u"  spaced  "_s, {}));
        QCOMPARE(clipboard.text(), u"  spaced  "_s);
    }
};

// Starts a core application without a GUI, whose event loop the waiting calls above still need.
// The .moc include has to follow because the Q_OBJECT class is defined in a source file instead of
// a header.
QTEST_GUILESS_MAIN(TstMessageActions)
#include "tst_message_actions.moc"
