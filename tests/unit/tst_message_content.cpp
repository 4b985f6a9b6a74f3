/*
 * Checks how message text, polls and events are turned into values and labels, without opening a
 * window. Half of the work is done by static functions fed from data tables, where a slot ending
 * in _data fills the rows and the slot of the same name runs once per row. The rest drives state
 * objects through their setters and reads back properties, signal spies and a recording URL
 * opener. The helpers at the top build option rows, votes and finished poll views, and flatten
 * spans into one string that can be compared. The class holds no members and each test makes its
 * own objects, so the tests don't depend on their order.
 */
#include "fake_url_opener.h"
#include "features/chat/bubbles/smart_link_text.h"
#include "features/chat/rich/community_poll_service.h"
#include "features/chat/rich/event_creation_sheet.h"
#include "features/chat/rich/poll_card.h"
#include "features/chat/rich/poll_creation_sheet.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// Spans as "P:text", "L:text>target" and "M:text>username", joined by " | ".
QString describe(const QList<TextSpan>& spans)
{
    // No spans give an empty string, while a single plain span with no text would give "P:". The
    // "empty" row of the table relies on this to show that empty text yields no span at all.
    QStringList parts;
    for (const TextSpan& span : spans) {
        switch (span.kind) {
        case TextSpan::Kind::Plain:
            // A plain span has its target left out here, so the table says nothing about that
            // field for plain text.
            parts.append(u"P:"_s + span.text);
            break;
        case TextSpan::Kind::Link:
            parts.append(u"L:"_s + span.text + u">"_s + span.target);
            break;
        case TextSpan::Kind::Mention:
            parts.append(u"M:"_s + span.text + u">"_s + span.target);
            break;
        }
    }
    return parts.join(u" | "_s);
}

// Builds one option row as the poll functions take it. An invalid variant leaves the option_text
// key out altogether, which is a different input from an empty text; pollOptionWithoutText needs
// that. The position is 0 in each row, so it gives no order between them.
QVariantMap option(const QString& id, const QVariant& text)
{
    QVariantMap row{{u"id"_s, id}, {u"position"_s, 0}};
    if (text.isValid())
        row.insert(u"option_text"_s, text);
    return row;
}

// A vote needs only the id of its option here; who cast it plays no part in the counts.
QVariantMap vote(const QString& optionId)
{
    return {{u"option_id"_s, optionId}};
}

// Builds a finished view as the card receives it, with ids counted from zero: six options run from
// "o0" to "o5". The options carry 0 votes whatever the total says, so a footer that shows the
// total can't have been summed from the rows.
QVariantMap pollViewWith(int optionCount, int totalVotes, const QString& votedId = {})
{
    QVariantList options;
    for (int i = 0; i < optionCount; ++i)
        options.append(QVariantMap{{u"id"_s, u"o%1"_s.arg(i)},
                                   {u"text"_s, u"Option %1"_s.arg(i)},
                                   {u"votes"_s, 0},
                                   {u"percentage"_s, 0.0}});
    // With no voted id the key stays in the map and holds an invalid variant, the same shape that
    // pollAggregation expects from the service.
    return {{u"poll"_s, QVariantMap{{u"question"_s, u"Lunch?"_s}, {u"options"_s, options}}},
            {u"total_votes"_s, totalVotes},
            {u"user_voted_option_id"_s, votedId.isEmpty() ? QVariant() : QVariant(votedId)}};
}

} // namespace

// The rules of message content on plain values: link and mention spans, poll views, poll
// drafts and the card's texts, and the event map.
class TestMessageContent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a message with the description of its spans. The spans together must give
    // back the typed text, spaces included, which is why the plain parts in the expected strings
    // keep their leading and trailing blanks.
    void spans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << u"just words"_s << u"P:just words"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("link and mention")
            << u"see https://a.com/x with @bob"_s
            << u"P:see  | L:https://a.com/x>https://a.com/x | P: with  | M:@bob>bob"_s;
        // The shown text stays as typed and only the target gets the scheme. The capital E
        // survives in both, so the address isn't lowercased on the way.
        QTest::newRow("www gets https")
            << u"www.Example.com"_s << u"L:www.Example.com>https://www.Example.com"_s;
        QTest::newRow("capital scheme kept")
            << u"HTTPS://A.COM"_s << u"L:HTTPS://A.COM>HTTPS://A.COM"_s;
        QTest::newRow("mention inside link stays link")
            << u"https://a.com/@bob/x"_s << u"L:https://a.com/@bob/x>https://a.com/@bob/x"_s;
        QTest::newRow("link inside mention stays mention")
            << u"@www.foo"_s << u"M:@www.foo>www.foo"_s;
        // The character before the "@" isn't looked at, so an address splits into plain text and a
        // mention of its host part.
        QTest::newRow("e-mail address")
            << u"mail me@host.com"_s << u"P:mail me | M:@host.com>host.com"_s;
        QTest::newRow("dots inside a username") << u"@a.b_c"_s << u"M:@a.b_c>a.b_c"_s;
        QTest::newRow("two links")
            << u"https://a.com and www.b.org"_s
            << u"L:https://a.com>https://a.com | P: and  | L:www.b.org>https://www.b.org"_s;
        // Trailing punctuation ends a mention or a link.
        QTest::newRow("mention then full stop") << u"hi @bob."_s << u"P:hi  | M:@bob>bob | P:."_s;
        // Dots may stand inside a username, as in the "a.b_c" row, so the end has to be trimmed
        // afterwards: three dots are cut here and return as plain text.
        QTest::newRow("mention then dots") << u"@bob..."_s << u"M:@bob>bob | P:..."_s;
        QTest::newRow("link then comma")
            << u"https://a.com/x, ok"_s << u"L:https://a.com/x>https://a.com/x | P:, ok"_s;
        // The closing parenthesis has no opening one inside the match, so it goes back to the
        // plain text along with the exclamation mark. In the next row the address itself holds the
        // opening one, so only the full stop is cut.
        QTest::newRow("link in parentheses")
            << u"(see www.a.com)!"_s << u"P:(see  | L:www.a.com>https://www.a.com | P:)!"_s;
        QTest::newRow("parenthesis of the address kept")
            << u"https://w.org/P_(x)."_s << u"L:https://w.org/P_(x)>https://w.org/P_(x) | P:."_s;
        QTest::newRow("every mark")
            << u"https://a.com?!:;"_s << u"L:https://a.com>https://a.com | P:?!:;"_s;
        // A question mark counts as trailing only when nothing but punctuation follows it. Here
        // "q=1" follows, so the address stays whole.
        QTest::newRow("query kept")
            << u"https://a.com/?q=1"_s << u"L:https://a.com/?q=1>https://a.com/?q=1"_s;
        // Once the dot is trimmed, "@" and "www" have nothing behind them, so neither is a match
        // and the text must stay one plain span instead of breaking into pieces.
        QTest::newRow("nothing left is no match") << u"@. www. ok"_s << u"P:@. www. ok"_s;
    }
    void spans()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(describe(smartlink::split(text)), expected);
    }

    void siteLabels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("label");
        QTest::newRow("www removed")
            << u"go www.Example.com/a."_s << u"https://www.Example.com/a"_s << u"EXAMPLE.COM"_s;
        QTest::newRow("first of two") << u"https://news.site.org/x and https://b.com"_s
                                      << u"https://news.site.org/x"_s << u"NEWS.SITE.ORG"_s;
        // The bracket opens a host that is never closed, so no host can be read. The label falls
        // back to a fixed word while the URL is still passed on as typed.
        QTest::newRow("unparsable") << u"http://[bad"_s << u"http://[bad"_s << u"LINK"_s;
        // Without a link both values are empty; a mention gives no chip.
        QTest::newRow("mention only") << u"@bob"_s << QString() << QString();
    }
    void siteLabels()
    {
        QFETCH(QString, text);
        QFETCH(QString, url);
        QFETCH(QString, label);
        SmartLinkTextState state;
        state.setText(text);
        QCOMPARE(state.chipUrl(), url);
        QCOMPARE(state.chipLabel(), label);
    }

    // Taps: a link opens outside through the URL opener, a mention hands over the username;
    // message text never becomes markup.
    void linkTaps()
    {
        // Declared before the state that holds a pointer to it, so it's destroyed after the state.
        test::FakeUrlOpener opener;
        SmartLinkTextState state;
        state.setServices(ServicesContext(nullptr, nullptr, nullptr, &opener));
        // This splits into four spans: 0 is the plain text with the tags, 1 the link, 2 the blank
        // between, 3 the mention. The numbers in the activate calls below are these indexes.
        state.setText(u"<b>x</b> www.a.com @bob"_s);
        // The typed tags must arrive escaped and must not also appear raw, so both directions are
        // checked.
        QVERIFY(state.richText().contains(u"&lt;b&gt;x&lt;/b&gt;"_s));
        QVERIFY(!state.richText().contains(u"<b>"_s));
        QSignalSpy mentions(&state, &SmartLinkTextState::mentionTapped);

        state.activate(u"span:1"_s);
        QCOMPARE(opener.opened.size(), 1);
        QCOMPARE(opener.opened[0].url, QUrl(u"https://www.a.com"_s));
        QCOMPARE(opener.opened[0].mode, UrlOpenMode::ExternalApplication);
        state.activate(u"span:3"_s);
        QCOMPARE(mentions.size(), 1);
        QCOMPARE(mentions[0][0].toString(), u"bob"_s);
        state.activate(u"span:0"_s);  // plain
        state.activate(u"span:99"_s); // none
        // A bare address isn't a span reference, so it opens nothing even though it's well formed.
        // The counts below stay at the one link and one mention from before.
        state.activate(u"https://evil.test"_s);
        QCOMPARE(opener.opened.size(), 1);
        QCOMPARE(mentions.size(), 1);
    }

    // Each row gives options and votes with the counts, shares and total they must produce. A
    // share is the option's votes over the total times 100, so two of three votes give 200/3.
    void pollAggregation_data()
    {
        QTest::addColumn<QVariantList>("options");
        QTest::addColumn<QVariantList>("votes");
        QTest::addColumn<QList<qint64>>("counts");
        QTest::addColumn<QList<double>>("percentages");
        QTest::addColumn<qint64>("total");
        const QVariantList three{option(u"a"_s, u"A"_s), option(u"b"_s, u"B"_s),
                                 option(u"c"_s, u"C"_s)};
        // With a total of zero the shares are 0, not the result of a division by zero.
        QTest::newRow("no votes") << three << QVariantList() << QList<qint64>{0, 0, 0}
                                  << QList<double>{0, 0, 0} << qint64(0);
        QTest::newRow("one each") << three << QVariantList{vote(u"a"_s), vote(u"b"_s), vote(u"c"_s)}
                                  << QList<qint64>{1, 1, 1}
                                  << QList<double>{100.0 / 3, 100.0 / 3, 100.0 / 3} << qint64(3);
        // A vote for an option that isn't in the list still counts in the total. The two votes for
        // "a" are therefore 66.7 percent and not 100, and the shares don't add up to 100.
        QTest::newRow("unknown option counts in the total")
            << three << QVariantList{vote(u"a"_s), vote(u"a"_s), vote(u"gone"_s)}
            << QList<qint64>{2, 0, 0} << QList<double>{200.0 / 3, 0, 0} << qint64(3);
        QTest::newRow("no options") << QVariantList() << QVariantList{vote(u"a"_s)}
                                    << QList<qint64>() << QList<double>() << qint64(1);
    }
    void pollAggregation()
    {
        QFETCH(QVariantList, options);
        QFETCH(QVariantList, votes);
        QFETCH(QList<qint64>, counts);
        QFETCH(QList<double>, percentages);
        QFETCH(qint64, total);
        // The poll's own "options" value is a number on purpose: the view must replace it with the
        // rows built from the separate options argument, and still carry the question over.
        const QVariantMap poll{{u"id"_s, u"p"_s}, {u"question"_s, u"Q"_s}, {u"options"_s, 7}};
        const QVariantMap view = CommunityPollService::pollView(poll, options, votes, QVariant());
        QCOMPARE(view.value(u"total_votes"_s).toLongLong(), total);
        // The key has to be present even when the user hasn't voted, so contains and isNull are
        // checked separately; value alone would give null for a missing key too.
        QVERIFY(view.contains(u"user_voted_option_id"_s));
        QVERIFY(view.value(u"user_voted_option_id"_s).isNull());
        const QVariantMap shownPoll = view.value(u"poll"_s).toMap();
        QCOMPARE(shownPoll.value(u"question"_s).toString(), u"Q"_s);
        const QVariantList shown = shownPoll.value(u"options"_s).toList();
        // The sizes are compared first because QCOMPARE leaves the function on failure, which
        // keeps the indexes into counts and percentages within range in the loop.
        QCOMPARE(shown.size(), counts.size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const QVariantMap row = shown[i].toMap();
            QCOMPARE(row.value(u"votes"_s).toLongLong(), counts[i]);
            // QCOMPARE compares doubles with a small tolerance, so thirds need no rounding here.
            QCOMPARE(row.value(u"percentage"_s).toDouble(), percentages[i]);
        }
    }

    void pollOptionWithoutText()
    {
        // The option lacks its text key and the poll map is empty. The row must still come out,
        // with an empty text and one of one vote, so 100 percent; the voted id is passed through.
        const QVariantMap view = CommunityPollService::pollView({}, {option(u"a"_s, QVariant())},
                                                                {vote(u"a"_s)}, u"a"_s);
        const QVariantMap row = view[u"poll"_s].toMap()[u"options"_s].toList().first().toMap();
        QCOMPARE(row.value(u"text"_s).toString(), QString());
        QCOMPARE(row.value(u"percentage"_s).toDouble(), 100.0);
        QCOMPARE(view.value(u"user_voted_option_id"_s).toString(), u"a"_s);
    }

    // A row with an error text expects that message, and its last two columns aren't read. The
    // other rows expect a draft with trimmed texts.
    void pollDrafts_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("hasDescription");
        QTest::newRow("blank question") << u"   "_s << QString() << QStringList{u"a"_s, u"b"_s}
                                        << u"Poll question is required"_s << QStringList() << false;
        // A field of blanks doesn't count as an option, so two fields leave one, which is below
        // the minimum.
        QTest::newRow("one option") << u"Q"_s << QString() << QStringList{u"a"_s, u"  "_s}
                                    << u"Minimum 2 options required"_s << QStringList() << false;
        // The empty field in the middle is dropped and the others keep their order. A description
        // of blanks counts as none.
        QTest::newRow("blank skipped, trimmed")
            << u" Q "_s << u"  "_s << QStringList{u" a "_s, u""_s, u"b"_s} << QString()
            << QStringList{u"a"_s, u"b"_s} << false;
        // Equal texts stay separate options, as typed.
        QTest::newRow("duplicates kept") << u"Q"_s << u" more "_s << QStringList{u"Yes"_s, u"Yes"_s}
                                         << QString() << QStringList{u"Yes"_s, u"Yes"_s} << true;
        QStringList twelve;
        for (int i = 1; i <= 12; ++i)
            twelve.append(QString::number(i));
        // Twelve is the largest number of options the sheet offers, and the check accepts it
        // unchanged.
        QTest::newRow("twelve") << u"Q"_s << QString() << twelve << QString() << twelve << false;
    }
    void pollDrafts()
    {
        QFETCH(QString, question);
        QFETCH(QString, description);
        QFETCH(QStringList, fields);
        QFETCH(QString, error);
        QFETCH(QStringList, options);
        QFETCH(bool, hasDescription);
        const auto checked = CommunityPollService::checkDraft(question, description, fields);
        // The result holds either an error text or a draft. std::get throws when asked for the one
        // it doesn't hold, so error rows must return before the draft is read.
        if (!error.isEmpty()) {
            QCOMPARE(std::get<QString>(checked), error);
            return;
        }
        const auto& draft = std::get<CommunityPollService::Draft>(checked);
        QCOMPARE(draft.question, question.trimmed());
        QCOMPARE(draft.options, options);
        // Presence is compared before the value is read, since a missing description can't be
        // dereferenced.
        QCOMPARE(draft.description.has_value(), hasDescription);
        if (hasDescription)
            QCOMPARE(*draft.description, description.trimmed());
    }

    // Two to twelve fields: the counter, the add and remove controls, renumbering on removal.
    void pollSheetFields()
    {
        PollCreationSheetState sheet;
        sheet.setServices(ServicesContext());
        QCOMPARE(sheet.optionCount(), 2);
        QCOMPARE(sheet.counterText(), u"2/12"_s);
        QVERIFY(!sheet.canRemoveOption());
        // At two fields the call does nothing, so the minimum is kept by the method itself and not
        // only by hiding the control.
        sheet.removeOption(0);
        QCOMPARE(sheet.optionCount(), 2);

        sheet.addOption();
        sheet.setOptionText(0, u"a"_s);
        sheet.setOptionText(1, u"b"_s);
        sheet.setOptionText(2, u"c"_s);
        QVERIFY(sheet.canRemoveOption());
        // Removing the middle field of "a", "b", "c" moves "c" from index 2 to index 1; texts
        // follow their field and aren't left behind at the old index.
        sheet.removeOption(1);
        QCOMPARE(sheet.options(), (QStringList{u"a"_s, u"c"_s}));

        // Three fields are open at this point... nine of these calls would be too many to need:
        // from two fields, ten additions reach the limit of twelve and the rest must have no
        // effect.
        for (int i = 0; i < 20; ++i)
            sheet.addOption();
        QCOMPARE(sheet.optionCount(), 12);
        QCOMPARE(sheet.counterText(), u"12/12"_s);
        QVERIFY(!sheet.canAddOption());
    }

    // A draft that fails its check writes nothing and leaves the sheet as it was.
    void pollSheetValidation()
    {
        PollCreationSheetState sheet;
        sheet.setServices(ServicesContext());
        QSignalSpy snacks(&sheet, &PollCreationSheetState::snackRequested);
        QSignalSpy creating(&sheet, &PollCreationSheetState::creatingChanged);
        // Both options are filled in, so the blank question is the only reason for the check to
        // fail.
        sheet.setQuestion(u"  "_s);
        sheet.setOptionText(0, u"a"_s);
        sheet.setOptionText(1, u"b"_s);
        // The method is a coroutine; waitFor runs the event loop until it has finished, so the
        // spies below hold the final state.
        QCoro::waitFor(sheet._createPoll());
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks[0][0].toString(), u"Poll question is required"_s);
        // The creating flag must not even flicker: a change to true and back would count two
        // signals.
        QCOMPARE(creating.size(), 0);
        QCOMPARE(sheet.question(), u"  "_s);
    }

    void pollCardTexts()
    {
        QCOMPARE(PollCardState::percentText(200.0 / 3), u"66.7%"_s);
        QCOMPARE(PollCardState::percentText(100.0 / 3), u"33.3%"_s);
        QCOMPARE(PollCardState::percentText(0), u"0.0%"_s);
        QCOMPARE(PollCardState::footerFor(0), u"No votes yet • Tap to vote"_s);
        // A null total reads the same as zero votes.
        QCOMPARE(PollCardState::footerFor(QVariant()), u"No votes yet • Tap to vote"_s);
        QCOMPARE(PollCardState::footerFor(1), u"1 vote • Tap to vote"_s);
        QCOMPARE(PollCardState::footerFor(7), u"7 votes • Tap to vote"_s);
        // At a width of 480 a full bar is 400, so 50 percent gives 200. Shares outside 0 to 100
        // are held at the ends, and a width of 40 leaves no room and gives 0 instead of a negative
        // length.
        QCOMPARE(PollCardState::barWidth(50, 480), 200.0);
        QCOMPARE(PollCardState::barWidth(150, 480), 400.0);
        QCOMPARE(PollCardState::barWidth(-5, 480), 0.0);
        QCOMPARE(PollCardState::barWidth(50, 40), 0.0);
        QCOMPARE(PollCardState::initialOf({{u"display_name"_s, u"mira"_s}}), u"M"_s);
        // An empty display name still counts as given, so the username isn't tried; the next line
        // shows that it is used when the display name is missing altogether.
        QCOMPARE(PollCardState::initialOf({{u"display_name"_s, u""_s}, {u"username"_s, u"x"_s}}),
                 QString());
        QCOMPARE(PollCardState::initialOf({{u"username"_s, u"zed"_s}}), u"Z"_s);
        QCOMPARE(PollCardState::initialOf({}), QString());
    }

    void pollCardOptions()
    {
        PollCardState card;
        card.setServices(ServicesContext());
        QVERIFY(!card.hasPoll());
        // Six options with a vote on the last one: the card shows four until asked for more, so
        // the voted row is hidden at first and can only be checked after showAllOptions.
        card.setData(pollViewWith(6, 3, u"o5"_s));
        QVERIFY(card.hasPoll());
        QCOMPARE(card.question(), u"Lunch?"_s);
        QCOMPARE(card.visibleOptions().size(), 4);
        QVERIFY(card.showsViewAll());
        card.showAllOptions();
        const QVariantList all = card.visibleOptions();
        QCOMPARE(all.size(), 6);
        QVERIFY(!card.showsViewAll());
        QVERIFY(all[5].toMap().value(u"voted"_s).toBool());
        QVERIFY(!all[0].toMap().value(u"voted"_s).toBool());
        QCOMPARE(card.footerText(), u"3 votes • Tap to vote"_s);

        // Exactly four options fit, so the limit itself needs no control to show more.
        card.setData(pollViewWith(4, 0));
        QVERIFY(!card.showsViewAll());
        QCOMPARE(card.badge(), QString()); // no creator
    }

    void eventTimes_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("iso");
        // The zone is given as seconds east of UTC. The row shows the time as it reads in that
        // zone, with no leading zeros in day and month, while the ISO text goes back one hour to
        // 07:30.
        QTest::newRow("one hour ahead of UTC")
            << QDateTime(QDate(2027, 1, 5), QTime(8, 30), QTimeZone(3600))
            << u"Date & Time: 5/1/2027 at 08:30"_s << u"2027-01-05T07:30:00.000Z"_s;
        // Two hours back from 00:05 on 1 March is 22:05 on 28 February, since 2027 isn't a leap
        // year. Day and month change along with the hour.
        QTest::newRow("across midnight")
            << QDateTime(QDate(2027, 3, 1), QTime(0, 5), QTimeZone(7200))
            << u"Date & Time: 1/3/2027 at 00:05"_s << u"2027-02-28T22:05:00.000Z"_s;
        // The row shows minutes at most, but the ISO text keeps 9 seconds and 31 milliseconds,
        // padded to ".031".
        QTest::newRow("seconds and milliseconds kept")
            << QDateTime(QDate(2026, 12, 24), QTime(17, 4, 9, 31), QTimeZone::utc())
            << u"Date & Time: 24/12/2026 at 17:04"_s << u"2026-12-24T17:04:09.031Z"_s;
    }
    void eventTimes()
    {
        QFETCH(QDateTime, start);
        QFETCH(QString, row);
        QFETCH(QString, iso);
        QCOMPARE(EventCreationSheetState::dateRowFor(start), row);
        QCOMPARE(EventCreationSheetState::isoUtc(start), iso);
    }

    void eventMapShape()
    {
        // The title is trimmed and a description of blanks becomes empty. Place and start are each
        // written under two keys, and both must hold the same value.
        const QVariantMap event = EventCreationSheetState::eventMap(
            u" Meetup "_s, u"  "_s, QString(),
            QDateTime(QDate(2027, 1, 5), QTime(8, 30), QTimeZone(3600)));
        const QVariantMap expected{
            {u"title"_s, u"Meetup"_s},
            {u"description"_s, u""_s},
            {u"location"_s, u""_s},
            {u"location_text"_s, u""_s},
            {u"start_at"_s, u"2027-01-05T07:30:00.000Z"_s},
            {u"start_time"_s, u"2027-01-05T07:30:00.000Z"_s},
        };
        // Comparing whole maps also catches an extra or a missing key.
        QCOMPARE(event, expected);
        // Each value must be a string, so a start left as a QDateTime or a missing place left as a
        // null variant fails here.
        for (const QVariant& value : event)
            QCOMPARE(value.metaType().id(), QMetaType::QString);
    }

    // The start is an hour after the sheet opened until picked; a blank title submits nothing.
    void eventSheet()
    {
        // Half past eleven on New Year's Eve, so the default start one hour later falls on another
        // day, month and year: 00:30:15.250 on 1 January 2027.
        const QDateTime opened(QDate(2026, 12, 31), QTime(23, 30, 15, 250), QTimeZone::utc());
        EventCreationSheetState sheet;
        // The clock is a function that returns this fixed moment, which keeps the default start
        // and the selectable dates independent of when the test runs.
        sheet.setServices(ServicesContext().withClock([opened] { return opened; }));
        QSignalSpy snacks(&sheet, &EventCreationSheetState::snackRequested);

        // A refused submit answers with an empty map and tells the user through the snack signal.
        QVERIFY(sheet.submit(u"  "_s, u"d"_s, u"l"_s).isEmpty());
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks[0][0].toString(), u"Please enter an event title"_s);

        QCOMPARE(sheet.submit(u"T"_s, {}, {}).value(u"start_at"_s).toString(),
                 u"2027-01-01T00:30:15.250Z"_s);
        // The selectable range is in local dates, so the expected values are converted the same
        // way and hold in whatever zone the machine is set to. The last day is 365 days after the
        // opening.
        QCOMPARE(sheet.firstSelectableDate(), opened.toLocalTime().date());
        QCOMPARE(sheet.lastSelectableDate(), opened.toLocalTime().addDays(365).date());

        // The day comes as one number, year, month and day in a row: 20270105 is 5 January 2027.
        // Hour and minute are local time.
        sheet.pick(20270105, 8, 30);
        const QDateTime picked(QDate(2027, 1, 5), QTime(8, 30), Qt::LocalTime);
        QCOMPARE(sheet.selectedDateTime(), picked);
        QCOMPARE(sheet.selectedDay(), 20270105);
        QCOMPARE(sheet.dateRowText(), u"Date & Time: 5/1/2027 at 08:30"_s);
        // The UTC text of a local time depends on the machine's zone, so the expected value is
        // computed from the picked moment instead of being written out.
        QCOMPARE(sheet.submit(u"T"_s, {}, {}).value(u"start_time"_s).toString(),
                 EventCreationSheetState::isoUtc(picked));
        sheet.pick(20270230, 8, 30); // no such day: nothing changes
        QCOMPARE(sheet.selectedDateTime(), picked);
    }
};

// Runs on QCoreApplication alone, which is enough because no test here makes a window. The moc
// output is included after it because the class with Q_OBJECT is defined in this .cpp.
QTEST_GUILESS_MAIN(TestMessageContent)
#include "tst_message_content.moc"
