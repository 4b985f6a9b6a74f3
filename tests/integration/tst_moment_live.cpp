// The moment viewer against the local backend: the demo drops of every kind resolve from their
// rows, assets and creator; a drop without a row falls back to its entry; the viewer opened
// with a Lounge drop card resolves and chooses the drop's view.
#include "live_backend.h"
#include "screens/moment/moment_detail_resolver.h"
#include "screens/moment/moment_music.h"
#include "screens/moment/moment_watch_controller.h"

#include <QSignalSpy>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::moment;
using namespace korvantis::test;

namespace {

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
    std::unique_ptr<supabase::Client> m_client;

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
        if (m_backend->sql(u"select count(*) from moments where id like 'moment-demo-%'"_s)
                .value() != u"7"_s)
            QSKIP("the local backend holds no demo drops (started without --demo)");
    }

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
        QCOMPARE(details.mediaUrl.section(u'/', -1), file);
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
        QCOMPARE(picture.inDropTitle.left(6), u"Taken "_s);

        const ResolvedMomentData link = resolve(u"moment-demo-link"_s);
        const QVariantMap editor = link.editorMetadata.toMap();
        QCOMPARE(editor.value(u"is_link"_s).toBool(), true);
        QCOMPARE(editor.value(u"link_data"_s).toMap().value(u"url"_s).toString(),
                 u"https://example.org/lake-birds"_s);
        QCOMPARE(resolve(u"moment-demo-text"_s).canvasBgColor, 3);

        MomentDetailResolver resolver{ServicesContext(m_client.get())};
        const auto creator = awaitResult(resolver.creatorProfile(picture.creatorId));
        QVERIFY(creator);
        QVERIFY(!creator->name.isEmpty());
    }

    void missingRowFallsBack()
    {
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

    void viewerOpensLoungeDrops()
    {
        const auto rows = awaitResult(m_client->from(u"community_messages"_s)
                                          .select()
                                          .like(u"moment_id"_s, u"moment-demo-%"_s)
                                          .order(u"id"_s)
                                          .execute());
        QVERIFY2(rows.ok(), qPrintable(rows.ok() ? QString() : rows.error().toString()));
        const QVariantList cards = rows.value().data.toVariant().toList();
        QCOMPARE(cards.size(), 7);
        const QStringList views{u"image"_s,  u"video"_s,  u"audio"_s, u"document"_s,
                                u"canvas"_s, u"canvas"_s, QString()};
        for (qsizetype i = 0; i < cards.size(); ++i) {
            SilentOutput output;
            MomentWatchController viewer(ServicesContext(m_client.get()), &output, {});
            viewer.setProperty("chatRow", cards.at(i).toMap());
            viewer.start();
            QTRY_VERIFY(viewer.current().value(u"hasDetails"_s).toBool());
            const QVariantMap page = viewer.pageAt(0);
            if (views.at(i).isEmpty())
                QCOMPARE(page.value(u"items"_s).toList().size(), 3);
            else
                QCOMPARE(page.value(u"slide"_s).toMap().value(u"view"_s).toString(), views.at(i));
            if (i == 0) // the picture's song starts with it
                QVERIFY(output.played.endsWith(u"/tune.mp3"_s));
            viewer.close();
        }
    }
};

QTEST_MAIN(TestMomentLive)
#include "tst_moment_live.moc"
