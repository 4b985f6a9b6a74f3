// The moment viewer against the local backend: the demo drops of every kind resolve from their
// rows, assets and creator; a drop without a row falls back to its entry; the viewer opened
// with a Lounge drop card resolves and chooses the drop's view.
#include "features/moments/moment_detail_resolver.h"
#include "features/moments/moment_music.h"
#include "features/moments/moment_watch_controller.h"
#include "live_backend.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::moment;
using namespace korvantis::test;

namespace {

// Stands in for the song player. play() only records the URL, and since pause() and stop() leave
// it alone, a test can still read the last song asked for.
class SilentOutput : public MusicOutput
{
public:
    void play(const QString& url) override { played = url; }
    void pause() override {}
    void stop() override {}
    bool isPlaying() const override { return false; }
    QString played;
};

} // namespace

class TestMomentLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveBackend> m_backend;
    // Declared after the backend it was made from, so it is destroyed first.
    std::unique_ptr<supabase::Client> m_client;

    // Blocks until the resolver's result arrives. With the default empty url the entry carries
    // nothing but the id, so the details cannot have come from the entry's media URL.
    ResolvedMomentData resolve(const QString& id, const QString& url = {})
    {
        MomentPlaybackEntry entry;
        entry.momentId = id;
        entry.mediaUrl = url;
        MomentDetailResolver resolver{ServicesContext(m_client.get())};
        return awaitResult(resolver.resolve(entry, {}));
    }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_client = m_backend->makeClient();
        // The demo drops and their assets (not their Lounge cards: the test backend has no
        // Lounge); the seed is idempotent, so a backend started with --demo is left as it is.
        QFile seed(u"" KORVANTIS_SQL_DIR "/seed_demo_moments.sql"_s);
        QVERIFY(seed.open(QIODevice::ReadOnly));
        QString statements = QString::fromUtf8(seed.readAll());
        // Everything from this marker on is cut. The text must match the seed file exactly: if it
        // is not found, indexOf gives -1 and left(-1) keeps the whole string, Lounge cards
        // included.
        statements = statements.left(statements.indexOf(u"-- The drop cards in the Lounge"_s));
        // \set is a psql client command, not SQL. MultilineOption lets ^ and $ match at each line,
        // so only those lines go.
        statements.remove(
            QRegularExpression(u"^\\\\set [^\n]*$"_s, QRegularExpression::MultilineOption));
        // With the \set lines gone, psql's quoted variable has to be filled in by hand, quotes
        // included. The host is never compared: the checks look only at how the URLs end.
        statements.replace(
            u":'base'"_s,
            u"'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/moments'"_s);
        const auto applied = m_backend->sql(statements);
        // error() is read only when the statements failed.
        QVERIFY2(applied.ok(), qPrintable(applied.ok() ? QString() : applied.error().toString()));
    }

    // demoDrops() runs once for each row added here, with the columns fetched by name.
    void demoDrops_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file"); // the media URL's last segment; "" for none
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("overlays");
        QTest::newRow("picture") << u"moment-demo-picture"_s << u"image"_s << u"aurora.jpg"_s << 0
                                 << 3;
        QTest::newRow("video") << u"moment-demo-video"_s << u"video"_s << u"waves.mp4"_s << 0 << 0;
        QTest::newRow("audio") << u"moment-demo-audio"_s << u"audio"_s << u"chime.mp3"_s << 0 << 0;
        QTest::newRow("document") << u"moment-demo-document"_s << u"file"_s << u"field-guide.pdf"_s
                                  << 0 << 0;
        QTest::newRow("text") << u"moment-demo-text"_s << u"text"_s << QString() << 0 << 0;
        QTest::newRow("link") << u"moment-demo-link"_s << u"link"_s << QString() << 0 << 0;
        // Several items: the first file of the assets is the drop's media.
        QTest::newRow("items") << u"moment-demo-items"_s << u"image"_s << u"dusk.jpg"_s << 3 << 0;
    }
    void demoDrops()
    {
        QFETCH(QString, id);
        QFETCH(QString, kind);
        QFETCH(QString, file);
        QFETCH(int, items);
        QFETCH(int, overlays);
        const ResolvedMomentData details = resolve(id);
        QCOMPARE(details.kind, kind);
        // Section -1 is the text after the last slash, so ".../moments/aurora.jpg" gives
        // "aurora.jpg". An empty URL gives an empty string, which equals the QString() of the text
        // and link rows.
        QCOMPARE(details.mediaUrl.section(u'/', -1), file);
        // A drop without an "items" key yields an invalid variant, which converts to an empty list
        // and so counts as 0.
        QCOMPARE(details.metadata.toMap().value(u"items"_s).toList().size(), items);
        QCOMPARE(details.overlays.size(), overlays);
        QVERIFY(!details.isLocked);
        QVERIFY(!details.creatorId.isEmpty());
    }

    void payloadsAndCreator()
    {
        const ResolvedMomentData picture = resolve(u"moment-demo-picture"_s);
        QVERIFY(MomentMusic::previewUrl(picture.music).endsWith(u"/tune.mp3"_s));
        QVERIFY(picture.downloadsAllowed);
        // Only the six characters of the fixed start are compared; the rest of the title is left
        // open.
        QCOMPARE(picture.inDropTitle.left(6), u"Taken "_s);

        const ResolvedMomentData link = resolve(u"moment-demo-link"_s);
        const QVariantMap editor = link.editorMetadata.toMap();
        QCOMPARE(editor.value(u"is_link"_s).toBool(), true);
        QVERIFY(editor.value(u"link_data"_s)
                    .toMap()
                    .value(u"url"_s)
                    .toString()
                    .endsWith(u"/field-guide.pdf"_s));
        QCOMPARE(resolve(u"moment-demo-text"_s).canvasBgColor, 3);

        // The creator's profile: name, else username, and either verified flag.
        const QString creatorId = u"moment-creator-"_s + uniqueSuffix();
        // display_name is NULL to force the username, and only one verified flag is set. arg()
        // fills both %1 places, so the expected name is "maker_" followed by the id.
        QVERIFY(m_backend
                    ->sql(u"INSERT INTO profiles (id, username, display_name, is_verified_max) "
                          "VALUES ('%1', 'maker_%1', NULL, true)"_s.arg(creatorId))
                    .ok());
        MomentDetailResolver resolver{ServicesContext(m_client.get())};
        const auto creator = awaitResult(resolver.creatorProfile(creatorId));
        QVERIFY(creator);
        QCOMPARE(creator->name, u"maker_"_s + creatorId);
        QVERIFY(creator->verified);
        // An unknown id must give an empty result, not a profile with blank fields.
        QVERIFY(!awaitResult(resolver.creatorProfile(u"nobody-"_s + uniqueSuffix())));
    }

    void missingRowFallsBack()
    {
        // Without a row, the entry's URL decides: mock_locked=true locks the drop, limit=7 becomes
        // the unlock count, and the media URL is withheld.
        const ResolvedMomentData locked =
            resolve(u"no-such-drop-"_s + uniqueSuffix(),
                    u"https://x.test/a.png?mock_locked=true&limit=7"_s);
        QVERIFY(locked.isLocked);
        QCOMPARE(locked.unlockRequiredCount, 7);
        QCOMPARE(locked.mediaUrl, QString());
        const ResolvedMomentData open =
            resolve(u"no-such-drop-"_s + uniqueSuffix(), u"https://x.test/a.png"_s);
        QVERIFY(!open.isLocked);
        QCOMPARE(open.mediaUrl, u"https://x.test/a.png"_s);
    }

    // The viewer opened as the chat opens it, with a drop card's row.
    void viewerOpensDropCards()
    {
        // The two lists are read by the same index and must stay in step. An empty view marks the
        // drop with several items, which is checked by its item count instead.
        const QStringList kinds{u"picture"_s, u"video"_s, u"audio"_s, u"document"_s,
                                u"text"_s,    u"link"_s,  u"items"_s};
        const QStringList views{u"image"_s,  u"video"_s,  u"audio"_s, u"document"_s,
                                u"canvas"_s, u"canvas"_s, QString()};
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            const QString id = u"moment-demo-"_s + kinds.at(i);
            // Read back from the row, so that the card carries the URL actually stored.
            const auto mediaUrl =
                m_backend->sql(u"select media_url from moments where id = '%1'"_s.arg(id));
            QVERIFY(mediaUrl.ok());
            const QVariantMap card{{u"id"_s, QString(u"card-"_s + kinds.at(i))},
                                   {u"message_type"_s, u"moment"_s},
                                   {u"moment_id"_s, id},
                                   {u"media_url"_s, mediaUrl.value()}};
            // Declared before the viewer, which holds a pointer to it, so it outlives the viewer.
            // A new one each pass also means no song is left over from the previous drop.
            SilentOutput output;
            MomentWatchController viewer(ServicesContext(m_client.get()), &output, {});
            // The row has to be set before start(). The property is named by a string, so a
            // misspelling would still compile and merely create a dynamic property.
            viewer.setProperty("chatRow", card);
            viewer.start();
            // Resolving is asynchronous: this runs the event loop until the details arrive or the
            // wait times out.
            QTRY_VERIFY(viewer.current().value(u"hasDetails"_s).toBool());
            const QVariantMap page = viewer.pageAt(0);
            if (views.at(i).isEmpty())
                QCOMPARE(page.value(u"items"_s).toList().size(), 3);
            else
                QCOMPARE(page.value(u"slide"_s).toMap().value(u"view"_s).toString(), views.at(i));
            // Checked without waiting, so the song must have been requested by the time the
            // details show.
            if (i == 0) // the picture's song starts with it
                QVERIFY(output.played.endsWith(u"/tune.mp3"_s));
            viewer.close();
        }
    }
};

QTEST_MAIN(TestMomentLive)
#include "tst_moment_live.moc"
