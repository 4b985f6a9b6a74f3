/*
 * Drives the thoughts strip and its composer against a running backend, while a small local HTTP
 * server answers in place of GIPHY and iTunes. A test opens a ThoughtsManagerState on one of three
 * signed-in clients, works it as the screen would, and checks its models or asks the database by
 * SQL what was stored. The slots depend on their order: initTestCase makes the server, config and
 * accounts, and shareEachKind leaves the id of its last note in m_sharedId. The follower,
 * account-change, expiry and delete tests read that id, and the delete test removes the note, so
 * it has to follow the others.
 */
#include "fake_http_server.h"
#include "fake_image_picker.h"
#include "features/library/music_screen.h"
#include "features/thoughts/thoughts_manager.h"
#include "live_backend.h"
#include "platform/app_config.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

namespace {

class FixedPosition final : public Geolocation
{
public:
    QCoro::Task<Answer<bool>> servicesEnabled() override { co_return true; }
    QCoro::Task<Answer<Permission>> checkPermission() override { co_return Permission::Granted; }
    QCoro::Task<Answer<Permission>> requestPermission() override { co_return Permission::Granted; }
    QCoro::Task<Answer<GeoPosition>> currentPosition() override
    {
        co_return GeoPosition{48.858370, 2.294481};
    }
};

// Plays nothing; the test says when (and whether) the last preview started.
class SilentPlayer final : public PreviewPlayer
{
public:
    // The callback is kept instead of called, which leaves the preview in its "asked for but not
    // yet playing" state until the test answers true or false.
    void playFromStart(const QUrl&, Started started) override { *m_started = std::move(started); }
    void pause() override { *m_started = {}; }
    // Shared, because the player itself is moved into the state: a test that copied this pointer
    // beforehand can still reach the latest callback.
    std::shared_ptr<Started> m_started = std::make_shared<Started>();
};

// Keeps the order of the notes; a note without an id gives an empty string, so callers check that
// the id they look for is not empty.
QStringList idsOf(const QVariantList& notes)
{
    QStringList ids;
    for (const QVariant& note : notes)
        ids.append(note.toMap().value(u"id"_s).toString());
    return ids;
}

// Answers of the outside services (kept out of the class: moc reads no raw strings).
const QByteArray GiphyAnswer =
    "{\"data\":[{\"id\":\"gx\",\"type\":\"sticker\",\"images\":{\"original\":{\"url\":"
    "\"https://media.giphy.com/s.gif\"},\"fixed_height\":{\"url\":"
    "\"https://media.giphy.com/f.gif\"}}}]}";
// Two songs here against one in the top songs answer, so the row count alone tells which of the
// two requests filled the list.
const QByteArray SearchAnswer =
    "{\"results\":[{\"trackId\":11,\"trackName\":\"One\",\"artistName\":\"A\","
    "\"previewUrl\":\"https://p.test/1.m4a\"},{\"trackId\":12,\"trackName\":\"Two\","
    "\"artistName\":\"B\",\"previewUrl\":\"https://p.test/2.m4a\"}]}";
const QByteArray TopSongsAnswer =
    "{\"feed\":{\"entry\":[{\"id\":{\"$t\":\"t1\"},\"im:name\":{\"$t\":\"Song\"},"
    "\"im:artist\":{\"$t\":\"Band\"},\"im:image\":[{\"$t\":\"a.jpg\"}]}]}}";

} // namespace

// Thoughts against the local backend: a note shared with each kind of content lands as its rows,
// the author's accepted follower sees it and a stranger does not, it leaves the strip after 24
// hours, and only its author deletes it.
class TestThoughtsLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<FakeHttpServer> m_outside; // GIPHY and iTunes
    // Status given to /search requests. The server's handler reads it at each request, so a test
    // can change it between two searches.
    int m_searchStatus = 200;
    std::unique_ptr<AppConfig> m_config;
    std::unique_ptr<supabase::Client> m_author, m_follower, m_stranger;
    QString m_authorId, m_followerId;
    // Set at the end of shareEachKind and read by the slots after it; empty when that test did not
    // get so far.
    QString m_sharedId;
    QTemporaryDir m_files;

    // Returns a state whose first load has finished, since waitFor runs the event loop until
    // _loadNotes ends. The client is passed as a plain pointer and must outlive the state. A clock
    // can be given to move the reader's idea of now; the stored rows keep their times.
    std::unique_ptr<ThoughtsManagerState> open(supabase::Client* client,
                                               ServicesContext::Clock clock = {})
    {
        auto state = std::make_unique<ThoughtsManagerState>();
        state->setServices(ServicesContext(client, nullptr, nullptr, nullptr, nullptr,
                                           m_config.get(), std::move(clock)));
        state->setGeolocation(std::make_unique<FixedPosition>());
        state->setPreviewPlayer(std::make_unique<SilentPlayer>());
        QCoro::waitFor(state->_loadNotes());
        return state;
    }

    // Reads one column as text. SQL NULL comes back as '<null>', which keeps a missing value apart
    // from an empty one; the column name goes into the query as it is, so pass only literal names.
    QString noteColumn(const QString& id, const QString& column) const
    {
        return m_backend->sqlOrWarn(
            u"SELECT coalesce(%1::text, '<null>') FROM public.notes WHERE id = '%2'"_s.arg(column,
                                                                                           id));
    }

    // Shares what the state holds; the new note's id.
    QString share(ThoughtsManagerState& state)
    {
        // The spy has to exist before the share starts. Anything but exactly one signal gives an
        // empty id, and otherwise the newest row of the author is taken, so the state passed in
        // must be the author's.
        QSignalSpy shared(&state, &ThoughtsManagerState::shared);
        QCoro::waitFor(state._shareNote());
        if (shared.size() != 1)
            return {};
        return m_backend->sqlOrWarn(u"SELECT id FROM public.notes WHERE user_id = '%1' ORDER BY "
                                    "created_at DESC LIMIT 1"_s.arg(m_authorId));
    }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        // One server plays both services and tells them apart by path: /v1/ is GIPHY, /search is
        // the iTunes search, and whatever is left gets the top songs.
        m_outside =
            std::make_unique<FakeHttpServer>([this](const FakeHttpServer::Request& request) {
                if (request.url.path().startsWith("/v1/"_L1))
                    return FakeHttpServer::Reply{200, GiphyAnswer};
                if (request.url.path() == "/search"_L1)
                    return FakeHttpServer::Reply{m_searchStatus, SearchAnswer};
                return FakeHttpServer::Reply{200, TopSongsAnswer};
            });
        // Needs the server's origin, so it comes after it. The process environment is an empty
        // one, which keeps variables set on the developer's machine out of the test.
        m_config = std::make_unique<AppConfig>(
            QProcessEnvironment(),
            QHash<QString, QString>{{u"GIPHY_API_HOST"_s, m_outside->origin()},
                                    {u"GIPHY_THOUGHTS_API_KEY"_s, u"k"_s},
                                    {u"ITUNES_HOST"_s, m_outside->origin()}});
        m_author = m_backend->makeClient();
        m_follower = m_backend->makeClient();
        m_stranger = m_backend->makeClient();
        m_authorId = m_backend->signInNewUser(*m_author);
        m_followerId = m_backend->signInNewUser(*m_follower);
        QVERIFY(!m_authorId.isEmpty() && !m_followerId.isEmpty());
        QVERIFY(!m_backend->signInNewUser(*m_stranger).isEmpty());
        // The accepted row runs from follower to author. The stranger gets no such row, and that
        // is the one difference between the two readers in followerSeesStrangerDoesNot.
        m_backend->sqlOrWarn(u"INSERT INTO public.followers (follower_id, following_id, status) "
                             "VALUES ('%1', '%2', 'accepted')"_s.arg(m_followerId, m_authorId));
    }

    // The music picker searches with its own query and lists songs only on a 200 answer; a row
    // is marked playing once its preview plays, never for a preview that fails.
    void musicPicker()
    {
        auto state = open(m_author.get());
        // Replaces the player that open() installed, whose callback could not be reached; the
        // pointer is copied before the move for the same reason.
        auto player = std::make_unique<SilentPlayer>();
        const std::shared_ptr<PreviewPlayer::Started> started = player->m_started;
        state->setPreviewPlayer(std::move(player));
        const auto previewing = [&](int row) {
            return state->songs()->results()->value(row, "previewing").toBool();
        };

        // The space in "lo fi" shows the encoding: it must arrive as %20, and the fully encoded
        // query is compared so that Qt does not turn it back into a space.
        QCoro::waitFor(state->_searchSongs(u"lo fi"_s));
        QCOMPARE(m_outside->requests().last().url.query(QUrl::FullyEncoded),
                 u"term=lo%20fi&media=music&limit=30"_s);
        QCOMPARE(state->songs()->results()->count(), 2);

        state->togglePreview(0);
        QVERIFY(!previewing(0)); // not before it plays
        (*started)(true);
        QVERIFY(previewing(0));
        // Row 1 waits for its own answer while row 0 is already unmarked. The answer is then
        // false, so neither row may end up marked.
        state->togglePreview(1); // the first stops at once
        QVERIFY(!previewing(0) && !previewing(1));
        (*started)(false);
        QVERIFY(!previewing(0) && !previewing(1));

        // The 500 answer still carries the body with two songs, so an empty list shows that the
        // status was looked at and not just the JSON. The status is put back at once because the
        // server is shared by the later tests.
        m_searchStatus = 500;
        QCoro::waitFor(state->_searchSongs(u"lo fi"_s));
        m_searchStatus = 200;
        QCOMPARE(state->songs()->results()->count(), 0);
        QVERIFY(!state->songs()->loading());
    }

    // Each kind of content becomes its notes row (and a media row for pictures).
    void shareEachKind()
    {
        auto state = open(m_author.get());
        FakeImagePicker picker;
        state->setImagePicker(&picker);

        // The blanks at both ends are there to be trimmed: the row must hold "first thought".
        state->setNoteText(u" first thought "_s);
        state->chooseEmoji(u"😎"_s);
        // The state holds radians and the row whole degrees: 0.1 rad is 5.73 degrees and is stored
        // as 6. Read before sharing, since sharing empties the composer.
        const int degrees = int(std::round(state->emojiRotation() * 57.2958));
        QString id = share(*state);
        QVERIFY(!id.isEmpty());
        QCOMPARE(noteColumn(id, u"content"_s), u"first thought"_s);
        QCOMPARE(noteColumn(id, u"note_type"_s), u"text"_s);
        QCOMPARE(noteColumn(id, u"emoji_rotation_degrees"_s), QString::number(degrees));
        QCOMPARE(noteColumn(id, u"share_mode"_s), u"followers"_s);
        QCOMPARE(noteColumn(id, u"media_url"_s), u"<null>"_s);
        // Shared: the composer was emptied.
        QVERIFY(state->noteText().isEmpty() && state->emoji().isEmpty());

        // The results arrive through the event loop, hence the retrying compare. With no text
        // typed, the content of the note falls back to "Sticker", and the GIPHY id goes to the
        // media row's metadata.
        state->openGiphy();
        QTRY_COMPARE(state->giphy()->results()->count(), 1);
        state->chooseGiphy(0);
        id = share(*state);
        QCOMPARE(noteColumn(id, u"content"_s), u"Sticker"_s);
        QCOMPARE(noteColumn(id, u"media_type"_s), u"sticker"_s);
        QCOMPARE(m_backend->sqlOrWarn(u"SELECT provider || ' ' || (metadata->>'giphy_id') FROM "
                                      "public.notes_media WHERE note_id = '%1'"_s.arg(id)),
                 u"giphy gx"_s);

        // One row means the top songs were loaded, as no search was made. The chosen song's name
        // and artist are joined to "Song - Band".
        state->openMusic();
        QTRY_COMPARE(state->songs()->results()->count(), 1);
        state->chooseSong(0);
        id = share(*state);
        QCOMPARE(noteColumn(id, u"content"_s), u"Song - Band"_s);
        QCOMPARE(noteColumn(id, u"note_type"_s), u"audio"_s);

        QCoro::waitFor(state->_setNoteLocation());
        QCOMPARE(state->locationLabel(), u"48.8584, 2.2945"_s);
        id = share(*state);
        QCOMPARE(noteColumn(id, u"content"_s), u"Shared location"_s);
        QCOMPARE(noteColumn(id, u"location_label"_s), u"48.8584, 2.2945"_s);

        // A photo: its type from its bytes, its folder from the user.
        const QString photo = m_files.filePath(u"pic.png"_s);
        // Real PNG bytes, since the type is read from the content; the pixels themselves do not
        // matter.
        QImage(4, 4, QImage::Format_RGB32).save(photo, "PNG");
        picker.next = {photo, {}};
        QCoro::waitFor(state->_pickNotePhoto());
        // The address is there before share() is called: picking already uploads the file, and
        // sharing only refers to it.
        QVERIFY(state->mediaUrl().contains(u"/note-media/notes/"_s + m_authorId + u'/'));
        id = share(*state);
        QCOMPARE(noteColumn(id, u"content"_s), u"Photo"_s);
        QCOMPARE(noteColumn(id, u"media_type"_s), u"image"_s);
        // A file whose name claims a picture but whose bytes are not one is refused.
        const QString fake = m_files.filePath(u"fake.png"_s);
        QFile file(fake);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html>not a picture</html>");
        file.close();
        picker.next = {fake, {}};
        // Made just before the refused pick, so the first entry belongs to it. Reading with
        // value(0) yields an empty string when no snack came, which fails the compare instead of
        // stopping the run.
        QSignalSpy snacks(state.get(), &ThoughtsManagerState::snack);
        QCoro::waitFor(state->_pickNotePhoto());
        QCOMPARE(snacks.value(0).value(0).toString(), u"Could not attach that photo."_s);
        QVERIFY(state->mediaUrl().isEmpty());

        state->setNoteText(u"for the others"_s);
        // Plain text without media, shared last so that it is the newest of the author's six notes
        // from this test.
        m_sharedId = share(*state);
        QVERIFY(!m_sharedId.isEmpty());
        // The author's strip shows the newest own note first, as "You".
        QTRY_VERIFY(idsOf(state->notes()).contains(m_sharedId));
        QCOMPARE(state->notesModel()->get(0).value(u"id"_s).toString(), m_sharedId);
        QCOMPARE(state->notesModel()->value(0, "label").toString(), u"You"_s);
        // Six notes were shared, yet the author has one entry in the strip's model.
        QCOMPARE(state->notesModel()->count(), 1);
    }

    void followerSeesStrangerDoesNot()
    {
        // With an empty id the stranger's check below would pass without proving anything, so stop
        // here first.
        QVERIFY(!m_sharedId.isEmpty());
        auto follower = open(m_follower.get());
        QVERIFY(idsOf(follower->notes()).contains(m_sharedId));
        QVERIFY(!follower->viewerFor(m_sharedId).value(u"own"_s).toBool());
        auto stranger = open(m_stranger.get());
        QVERIFY(!idsOf(stranger->notes()).contains(m_sharedId));
    }

    // Another account taking over the strip (an account switch, the session moved) reads it
    // afresh: what the previous reader loaded goes at once.
    void accountChangeReloads()
    {
        QVERIFY(!m_sharedId.isEmpty());
        auto client = m_backend->makeClient();
        // A second client on the follower's session, so that dropping the session later leaves
        // m_follower signed in for the tests that follow.
        QVERIFY(
            QCoro::waitFor(client->auth().setSession(*m_follower->auth().currentSession())).ok());
        auto state = open(client.get());
        state->setProfileId(m_followerId);
        state->start();
        QVERIFY(idsOf(state->notes()).contains(m_sharedId));

        QVERIFY(QCoro::waitFor(client->auth().setSession(std::nullopt)).ok());
        // Made after the first load and before the switch, so the one signal counted is that of
        // the reload.
        QSignalSpy loaded(state.get(), &ThoughtsManagerState::notesLoaded);
        state->setProfileId(u"an-account-without-a-session"_s);
        // Checked before the event loop runs again: the old notes must go inside setProfileId, not
        // when the new load ends.
        QVERIFY(state->notes().isEmpty());
        // Without a session nothing is read: the strip says a sign-in is needed instead.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
        QVERIFY(!idsOf(state->notes()).contains(m_sharedId));
        QVERIFY(state->needsSignIn());
    }

    void leavesTheStripAfterADay()
    {
        // One minute past 24 hours (86400 + 60 seconds), so a note shared moments ago is just over
        // the limit for this reader. The row itself stays, and the next test still needs it.
        auto later = open(m_follower.get(),
                          [] { return QDateTime::currentDateTimeUtc().addSecs(86400 + 60); });
        QVERIFY(!idsOf(later->notes()).contains(m_sharedId));
    }

    void onlyTheAuthorDeletes()
    {
        // What _deleteNote reports is not looked at; the row count decides. It must still be 1
        // after the follower's try and 0 after the author's.
        auto follower = open(m_follower.get());
        QCoro::waitFor(follower->_deleteNote(m_sharedId));
        QCOMPARE(m_backend->sqlOrWarn(
                     u"SELECT count(*) FROM public.notes WHERE id = '%1'"_s.arg(m_sharedId)),
                 u"1"_s);
        auto author = open(m_author.get());
        QCoro::waitFor(author->_deleteNote(m_sharedId));
        QCOMPARE(m_backend->sqlOrWarn(
                     u"SELECT count(*) FROM public.notes WHERE id = '%1'"_s.arg(m_sharedId)),
                 u"0"_s);
        QVERIFY(!idsOf(author->notes()).contains(m_sharedId));
    }

    // A second tap on Share while one runs stores one note.
    void shareTappedTwice()
    {
        auto state = open(m_author.get());
        state->setNoteText(u"once"_s);
        // No event loop runs between the two calls, so the second one meets the first still under
        // way. The spy can be made afterwards because the signal comes later, from the event loop.
        state->share();
        state->share();
        QSignalSpy shared(state.get(), &ThoughtsManagerState::shared);
        QTRY_COMPARE(shared.size(), 1);
        QCOMPARE(m_backend->sqlOrWarn(u"SELECT count(*) FROM public.notes WHERE user_id = '%1' "
                                      "AND content = 'once'"_s.arg(m_authorId)),
                 u"1"_s);
    }
};

QTEST_MAIN(TestThoughtsLive)
#include "tst_thoughts_live.moc"
