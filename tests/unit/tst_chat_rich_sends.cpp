/*
 * Checks the rows that GIFs, stickers, memes, songs, polls, events, locations and links are turned
 * into for sending, the text rules for sound names and song titles, the sound player and the
 * onboarding texts for Drops. The row builders get fixed community and user ids, and their maps
 * are compared key by key. The player tests give ChatSoundPlayers a factory and a cover lookup of
 * their own, so what would have been played ends up as lines in a log. The cover test also needs a
 * turning event loop, because its lookup sleeps before it answers.
 */
#include "features/chat/bubbles/chat_sound_players.h"
#include "features/chat/composer/message_payloads.h"
#include "features/chat/drops/drop_onboarding.h"
#include "features/library/music_screen.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;

namespace {

const QString Community = u"c1"_s;
const QString Me = u"u1"_s;

// Records what a player was asked to do.
class RecordingPlayer : public PreviewPlayer
{
public:
    explicit RecordingPlayer(QStringList* log) : m_log(log) {}
    // Drops the Started argument unused, so the tests expect playingMusicId to change without any
    // answer from the player.
    void playFromStart(const QUrl& url, Started) override
    {
        m_log->append(u"play "_s + url.toString());
    }
    void pause() override { m_log->append(u"pause"_s); }

private:
    // Not owned. The tests declare the list before the ChatSoundPlayers object, so it is destroyed
    // after everything that may write to it.
    QStringList* m_log;
};

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data is no test but fills the table
// for the slot without that ending, once per table row.
class TestChatRichSends : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void attachmentRows_data()
    {
        QTest::addColumn<QString>("kind");
        // One entry for gif, sticker and meme, three for music: attachmentRows indexes the list by
        // kind without checking its length.
        QTest::addColumn<QStringList>("input"); // url / path, or name, preview, artist
        QTest::addColumn<QString>("mediaUrl");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantMap>("metadata");

        const QString gif = u"https://media.example/g.gif"_s;
        QTest::newRow("gif") << u"gif"_s << QStringList{gif} << gif << u"GIF"_s << QVariantMap();
        QTest::newRow("sticker") << u"sticker"_s << QStringList{gif} << gif << u"Sticker"_s
                                 << QVariantMap();
        // A meme's text comes from its path: the part after the last slash, less ".mp3", so
        // "…/bruh sound.mp3" gives "bruh sound".
        QTest::newRow("meme") << u"meme"_s
                              << QStringList{u"assets/meme-call-soundboard/bruh sound.mp3"_s}
                              << u"assets/meme-call-soundboard/bruh sound.mp3"_s << u"bruh sound"_s
                              << QVariantMap();
        // The ending is matched by case, so ".MP3" is not cut off and the full file name becomes
        // the text.
        QTest::newRow("meme in capitals keeps its ending")
            << u"meme"_s << QStringList{u"assets/meme_call_soundboard_2/WOW.MP3"_s}
            << u"assets/meme_call_soundboard_2/WOW.MP3"_s << u"WOW.MP3"_s << QVariantMap();
        // The preview address is trimmed before it becomes media_url. Title and artist are joined
        // to "Song by Ann", and the artist is also kept apart in the metadata.
        QTest::newRow("song") << u"music"_s
                              << QStringList{u"Song"_s, u" https://p.example/a.m4a "_s, u"Ann"_s}
                              << u"https://p.example/a.m4a"_s << u"Song by Ann"_s
                              << QVariantMap{{u"artist"_s, u"Ann"_s}};
        // A title that already contains " by " gets no second artist: "Song by Bob" stays as it is
        // although the artist given is Ann, who still goes into the metadata. A song without a
        // preview has an empty media_url.
        QTest::newRow("song named with by")
            << u"music"_s << QStringList{u"Song by Bob"_s, u""_s, u"Ann"_s} << u""_s
            << u"Song by Bob"_s << QVariantMap{{u"artist"_s, u"Ann"_s}};
    }
    void attachmentRows()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, input);
        QFETCH(QString, mediaUrl);
        QFETCH(QString, text);
        QFETCH(QVariantMap, metadata);

        const QString reply = u"m9"_s;
        AttachmentSend send;
        // Any kind not named here falls through to music, which reads three inputs, so a new kind
        // needs its own branch.
        if (kind == u"gif")
            send = gifAttachment(Community, Me, reply, input[0]);
        else if (kind == u"sticker")
            send = stickerAttachment(Community, Me, reply, input[0]);
        else if (kind == u"meme")
            send = memeAttachment(Community, Me, reply, input[0]);
        else
            send = musicAttachment(Community, Me, reply, input[0], input[1], input[2]);

        const QVariantMap row = attachmentInsertRow(send);
        QCOMPARE(row.value(u"message_type"_s).toString(), kind);
        QCOMPARE(row.value(u"media_url"_s).toString(), mediaUrl);
        QCOMPARE(row.value(u"message_text"_s).toString(), text);
        QCOMPARE(row.value(u"metadata"_s).toMap(), metadata);
        QCOMPARE(row.value(u"reply_to_message_id"_s).toString(), reply);
        // Tests for the key itself, because value() on a missing key returns an invalid QVariant
        // and could not tell missing from null.
        QVERIFY(!row.contains(u"created_at"_s));

        // The local copy's id is the kind, an underscore and the number passed in: "gif" with 1234
        // gives "gif_1234". Text and metadata have to equal those of the inserted row.
        const QVariantMap copy = pendingAttachmentCopy(send, 1234, u"2026-01-01T00:00:00.000Z"_s);
        QCOMPARE(copy.value(u"id"_s).toString(), kind + u"_1234"_s);
        QCOMPARE(copy.value(u"__pending"_s), QVariant(true));
        QCOMPARE(copy.value(u"message_text"_s).toString(), text);
        QCOMPARE(copy.value(u"metadata"_s).toMap(), metadata);
        // The key has to be present and null; isNull() alone would also pass if it were missing.
        QVERIFY(copy.contains(u"file_url"_s) && copy.value(u"file_url"_s).isNull());
    }

    void attachmentWithoutReplyHasNoReplyColumn()
    {
        // An empty reply id leaves the column out of the inserted row altogether. For the local
        // copy a null value and a missing key are both accepted.
        const AttachmentSend send = gifAttachment(Community, Me, {}, u"https://x/g.gif"_s);
        QVERIFY(!attachmentInsertRow(send).contains(u"reply_to_message_id"_s));
        QVERIFY(pendingAttachmentCopy(send, 1, {}).value(u"reply_to_message_id"_s).isNull());
    }

    void structuredRows()
    {
        // Both ids are given on purpose: poll_id wins over id, so the metadata must hold "p1" and
        // not "p-old".
        const QVariantMap poll = pollInsertRow(Community, Me,
                                               {{u"id"_s, u"p-old"_s},
                                                {u"poll_id"_s, u"p1"_s},
                                                {u"question"_s, u"Q?"_s},
                                                {u"options"_s, QVariantList{u"a"_s, u"b"_s}}});
        QCOMPARE(poll.value(u"message_text"_s).toString(), u"Poll"_s);
        QCOMPARE(poll.value(u"attachment_type"_s).toString(), u"poll"_s);
        const QVariantMap pollMeta = poll.value(u"attachment_metadata"_s).toMap();
        QCOMPARE(pollMeta.value(u"poll_id"_s).toString(), u"p1"_s);
        QCOMPARE(pollMeta.value(u"options"_s).toList().size(), 2);
        // With no poll_id the plain id takes its place, here "p2".
        QCOMPARE(pollInsertRow(Community, Me, {{u"id"_s, u"p2"_s}})
                     .value(u"attachment_metadata"_s)
                     .toMap()
                     .value(u"poll_id"_s)
                     .toString(),
                 u"p2"_s);

        const QVariantMap event{{u"title"_s, u"Meetup"_s},
                                {u"description"_s, u""_s},
                                {u"location_text"_s, u"Hall"_s},
                                {u"start_at"_s, u"2026-02-01T18:00:00.000Z"_s}};
        const QVariantMap eventRow = eventInsertRow(Community, Me, event);
        QCOMPARE(eventRow.value(u"message_text"_s).toString(), u"Meetup"_s);
        // The whole event map travels as metadata, unchanged, including its empty description.
        QCOMPARE(eventRow.value(u"attachment_metadata"_s).toMap(), event);
        QCOMPARE(eventInsertRow(Community, Me, {}).value(u"message_text"_s).toString(), u"Event"_s);
        const QVariantMap calendar = communityEventRow(Community, Me, event);
        QCOMPARE(calendar.value(u"creator_id"_s).toString(), Me);
        QCOMPARE(calendar.value(u"description"_s).toString(), u""_s);
        // The event has none of these three keys, yet the calendar row must list them with null
        // values.
        for (const QString& key : {u"end_at"_s, u"latitude"_s, u"longitude"_s})
            QVERIFY2(calendar.contains(key) && calendar.value(key).isNull(), qPrintable(key));

        const QVariantMap place{
            {u"placeName"_s, u"Cafe"_s}, {u"latitude"_s, QVariant()}, {u"longitude"_s, QVariant()}};
        const QVariantMap location = locationInsertRow(Community, Me, place);
        QCOMPARE(location.value(u"message_text"_s).toString(), u"Cafe"_s);
        // Holds whether the null latitude is carried along as null or left out.
        QVERIFY(location.value(u"attachment_metadata"_s).toMap().value(u"latitude"_s).isNull());
        QCOMPARE(locationInsertRow(Community, Me, {}).value(u"message_text"_s).toString(),
                 u"Location"_s);
    }

    void linkRows_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("titled") << u"Docs"_s << u"Docs"_s;
        // Without a title the address stands in for it, in message_text and link_title alike.
        QTest::newRow("untitled") << u""_s << u"https://ex.org"_s;
    }
    void linkRows()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        const QVariantMap row = linkInsertRow(Community, Me, u"https://ex.org"_s, title, u"T"_s);
        QCOMPARE(row.value(u"message_text"_s).toString(), text);
        QCOMPARE(row.value(u"link_title"_s).toString(), text);
        QCOMPARE(row.value(u"link_url"_s).toString(), u"https://ex.org"_s);
        QCOMPARE(row.value(u"message_type"_s).toString(), u"link"_s);
        // The time is the caller's text passed through as it is, unlike attachment rows, which
        // carry no created_at.
        QCOMPARE(row.value(u"created_at"_s).toString(), u"T"_s);
    }

    void textRules()
    {
        // The name is taken after the last slash, loses ".mp3" and has its percent codes decoded,
        // so "%20" becomes a blank.
        QCOMPARE(ChatSoundPlayers::memeName(u"https://x/y/bruh%20sound.mp3"_s), u"bruh sound"_s);
        QCOMPARE(ChatSoundPlayers::memeName(u"plain"_s), u"plain"_s);
        // The title ends at the first " by ", so later ones are dropped with the rest.
        QCOMPARE(ChatSoundPlayers::musicTitle(u"A by B by C"_s), u"A"_s);
        QCOMPARE(ChatSoundPlayers::musicTitle(u" Solo "_s), u"Solo"_s);
        // The separator is the pair U+00C2 U+00B7, which is how a UTF-8 middle dot looks when its
        // two bytes are read as Latin-1. The title ends before it, so both "Band" and "by X" go.
        QCOMPARE(ChatSoundPlayers::musicTitle(u"Tune \u00c2\u00b7 Band by X"_s), u"Tune"_s);
        // The middle dot alone is no separator.
        QCOMPARE(ChatSoundPlayers::musicTitle(u"Tune \u00b7 Band"_s), u"Tune \u00b7 Band"_s);
        QCOMPARE(ChatSoundPlayers::musicTitle(u""_s), u""_s);
        // An id of blanks counts as missing, and the trimmed text becomes the key instead.
        QCOMPARE(ChatSoundPlayers::coverKey(u" "_s, u" text "_s), u"text"_s);
        QCOMPARE(ChatSoundPlayers::coverKey(u"id1"_s, u"text"_s), u"id1"_s);
    }

    void musicToggleMovesTheMark()
    {
        QStringList log;
        // The factory hands the same log to each player it makes, so the order of calls is kept
        // however many players are created.
        ChatSoundPlayers players({[&log] { return std::make_unique<RecordingPlayer>(&log); },
                                  [](QString) -> QCoro::Task<QString> { co_return QString(); },
                                  {}});
        players.toggleMusic(u"a"_s, u"https://p/a.m4a"_s, false);
        QCOMPARE(players.playingMusicId(), u"a"_s);
        // Starting b while a plays moves the mark without a pause: the log below has the two play
        // lines next to each other.
        players.toggleMusic(u"b"_s, u"https://p/b.m4a"_s, false);
        QCOMPARE(players.playingMusicId(), u"b"_s);
        // With true as the last argument the song is paused instead of started again, and no song
        // is marked any more.
        players.toggleMusic(u"b"_s, u"https://p/b.m4a"_s, true);
        QCOMPARE(players.playingMusicId(), QString());
        // A preview that is no web address is not played.
        players.toggleMusic(u"c"_s, u"/etc/passwd"_s, false);
        QCOMPARE(players.playingMusicId(), QString());
        QCOMPARE(log,
                 (QStringList{u"play https://p/a.m4a"_s, u"play https://p/b.m4a"_s, u"pause"_s}));
    }

    void memesPlayPackagedSoundsAndWebAddresses()
    {
        QStringList log;
        ChatSoundPlayers players({[&log] { return std::make_unique<RecordingPlayer>(&log); },
                                  [](QString) -> QCoro::Task<QString> { co_return QString(); },
                                  {}});
        QSignalSpy failed(&players, &ChatSoundPlayers::playFailed);
        players.playMeme(u"assets/meme-call-soundboard/missing-sound.mp3"_s);
        players.playMeme(u"file:///tmp/x.mp3"_s);
        // Both failures must be signalled within the calls themselves, since no event loop turns
        // before this count.
        QCOMPARE(failed.size(), 2);
        QVERIFY(failed.at(0).at(0).toString().startsWith(u"Error: "_s));
        players.playMeme(u"https://s.example/a.mp3"_s);
        // A web address never plays by itself.
        players.autoplayMeme(u"https://s.example/b.mp3"_s);
        // One line is left of four requests: the two failed ones and the autoplay never reach the
        // player.
        QCOMPARE(log, QStringList{u"play https://s.example/a.mp3"_s});
    }

    void coverIsLookedUpOncePerKey()
    {
        int lookups = 0;
        int answered = 0;
        QStringList terms;
        // The factory returns null because this test plays nothing. The lambda is a coroutine that
        // still uses its captures after the sleep, so the lambda and the locals it refers to must
        // outlive the wait.
        ChatSoundPlayers players({[] { return std::unique_ptr<PreviewPlayer>(); },
                                  [&](QString title) -> QCoro::Task<QString> {
                                      ++lookups;
                                      terms.append(title);
                                      // Keeps the first lookup open while the second request for
                                      // m1 arrives; an immediate answer would never exercise the
                                      // in-flight case.
                                      co_await QCoro::sleepFor(std::chrono::milliseconds(5));
                                      ++answered;
                                      co_return title == u"Lost" ? QString()
                                                                 : u"https://img/a%20b.jpg"_s;
                                  },
                                  {}});
        players.requestCover(u"m1"_s, u"Song by Ann"_s);
        players.requestCover(u"m1"_s, u"Song by Ann"_s); // in flight: no second lookup
        // The blank id makes the full text the key, while the lookup is asked for the bare title
        // "Lost".
        players.requestCover(u""_s, u"Lost by Nobody"_s);
        // Turns the event loop until both sleeping lookups have gone on.
        QTRY_COMPARE(answered, 2);
        // Read back as text, the address has a blank where the lookup answered "%20".
        QCOMPARE(players.covers().value(u"m1"_s).toString(), u"https://img/a b.jpg"_s);
        players.requestCover(u"m1"_s, u"Song by Ann"_s);
        players.requestCover(u""_s, u"Lost by Nobody"_s); // a failure is remembered too
        // Five requests, two lookups: one for m1 and one for the text key.
        QCOMPARE(lookups, 2);
        QCOMPARE(terms, (QStringList{u"Song"_s, u"Lost"_s}));
        QVERIFY(!players.covers().contains(u"Lost by Nobody"_s));
    }

    void onboardingLanguages()
    {
        const QStringList codes = DropOnboarding::languageCodes();
        QCOMPARE(codes, (QStringList{u"en"_s, u"hi"_s, u"ur"_s, u"es"_s, u"fr"_s, u"de"_s, u"pt"_s,
                                     u"ar"_s, u"bn"_s, u"ta"_s, u"te"_s, u"mr"_s, u"id"_s, u"tr"_s,
                                     u"ru"_s, u"zh"_s, u"ja"_s, u"ko"_s}));
        QStringList names;
        for (const QVariant& entry : DropOnboarding::drawerLanguages())
            names.append(entry.toMap().value(u"language"_s).toString());
        // The drawer lists the same 18 languages by their own names in code point order, so Latin
        // script comes first and Korean last, whatever the order of the codes.
        QCOMPARE(names,
                 (QStringList{u"Bahasa Indonesia"_s, u"Deutsch"_s, u"English"_s, u"Español"_s,
                              u"Français"_s, u"Português"_s, u"Türkçe"_s, u"Русский"_s, u"اردو"_s,
                              u"العربية"_s, u"मराठी"_s, u"हिन्दी"_s, u"বাংলা"_s, u"தமிழ்"_s,
                              u"తెలుగు"_s, u"中文"_s, u"日本語"_s, u"한국어"_s}));
        for (const QString& code : codes) {
            const QVariantMap copy = DropOnboarding::copyFor(code);
            // Each language needs all five texts. A failure prints code and key run together, such
            // as "jabody".
            for (const QString& key :
                 {u"language"_s, u"title"_s, u"body"_s, u"button"_s, u"change"_s})
                QVERIFY2(!copy.value(key).toString().isEmpty(), qPrintable(code + key));
        }
        // An unknown code gets the English text instead of an empty one.
        QCOMPARE(DropOnboarding::copyFor(u"xx"_s).value(u"title"_s).toString(),
                 u"Add your first Drop"_s);
        QCOMPARE(DropOnboarding::copyFor(u"ja"_s).value(u"button"_s).toString(), u"始める"_s);
        QVERIFY(DropOnboarding::isRightToLeft(u"ar"_s) && DropOnboarding::isRightToLeft(u"ur"_s));
        QVERIFY(!DropOnboarding::isRightToLeft(u"hi"_s));
        // The community id is part of the key, so the flag is kept separately for each community.
        QCOMPARE(DropOnboarding::flagKey(u"c9"_s), u"community_drop_onboarding_seen_c9"_s);
    }

    void onboardingShowCondition_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("drops");
        QTest::addColumn<bool>("shows");
        // The one case that shows; each row below changes a single input from it, so each
        // condition is seen to block on its own.
        QTest::newRow("may post drops") << true << false << true << true;
        QTest::newRow("permission not known yet") << false << false << true << false;
        QTest::newRow("left the community") << true << true << true << false;
        QTest::newRow("drops off for members") << true << false << false << false;
    }
    void onboardingShowCondition()
    {
        QFETCH(bool, checked);
        QFETCH(bool, left);
        QFETCH(bool, drops);
        QFETCH(bool, shows);
        QCOMPARE(DropOnboarding::shouldShow(checked, left, drops), shows);
    }
};

// Starts a QCoreApplication, which gives timers an event loop without needing a display. The moc
// include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestChatRichSends)
#include "tst_chat_rich_sends.moc"
