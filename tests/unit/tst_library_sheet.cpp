#include "fake_http_server.h"
#include "features/library/library_sheet.h"
#include "message_collector.h"
#include "qml_scene.h"
#include "settings_context.h"
#include "test_platform.h"
#include "utils/itunes_service.h"

#include <QAbstractHttpServer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <list>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;
using test::FakeHttpServer;

namespace {

class FakePlayer final : public PreviewPlayer
{
public:
    QStringList calls;
    void playFromStart(const QUrl& url, Started) override
    {
        calls.append(u"play "_s + url.toString());
    }
    void pause() override { calls.append(u"pause"_s); }
};

// iTunes stand-in whose answers the test releases, so that searches can overlap.
class DeferredItunes final : public QAbstractHttpServer
{
public:
    DeferredItunes() { m_port = listen(QHostAddress::LocalHost, 0); }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    // "term limit" of every request so far, in order.
    const QStringList& requests() const { return m_requests; }

    // Answers the pending request for term with the hits.
    bool answer(const QString& term, const QJsonArray& hits)
    {
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            if (it->first == term) {
                it->second.write(QJsonDocument(QJsonObject{{u"results"_s, hits}}));
                m_pending.erase(it);
                return true;
            }
        }
        return false;
    }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        const QUrlQuery query(request.url());
        QString encoded = query.queryItemValue(u"term"_s, QUrl::FullyEncoded);
        const QString term = QUrl::fromPercentEncoding(encoded.replace(u'+', u' ').toUtf8());
        m_requests.append(term + u' ' + query.queryItemValue(u"limit"_s));
        m_pending.emplace_back(term, makeResponder(request, socket));
        return true;
    }
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    quint16 m_port = 0;
    QStringList m_requests;
    std::list<std::pair<QString, QHttpServerResponder>> m_pending;
};

QJsonArray songs(const QString& prefix, int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        const QString name = prefix + QString::number(i);
        list.append(
            QJsonObject{{u"trackId"_s, i + 1},
                        {u"trackName"_s, name},
                        {u"artistName"_s, u"Artist"_s},
                        {u"previewUrl"_s, QString(u"https://audio.example.test/"_s + name)}});
    }
    return list;
}

QStringList titles(SongSearch* songs)
{
    QStringList list;
    for (int row = 0; row < songs->results()->count(); ++row)
        list.append(songs->results()->value(row, "title").toString());
    return list;
}

QStringList memePaths(const MemePanelState& memes)
{
    QStringList list;
    for (const QVariant& row : memes.sounds())
        list.append(row.toMap().value(u"path"_s).toString());
    return list;
}

// A directory standing for the asset tree, with the given files (empty).
void makeTree(const QTemporaryDir& dir, const QStringList& files)
{
    for (const QString& file : files) {
        const QString path = dir.filePath(file);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
}

const QStringList FixtureFiles{
    u"meme-call-soundboard/oh-no_final.mp3"_s,
    u"meme-call-soundboard/Loud-NOISE.MP3"_s,
    u"meme-call-soundboard/nested/deep_cut.mp3"_s,
    u"meme-call-soundboard/notes.txt"_s,
    u"meme-call-soundboard/clip.wav"_s,
    u"meme_call_soundboard_2/zz-top.mp3"_s,
    u"meme_call_soundboard_2/air_horn.mp3"_s,
    u"meme-call-soundboard-extra/other.mp3"_s,
    u"sounds/boom.mp3"_s,
    u"boom.mp3"_s,
};

// Notes "closing" in the caller's log when the sheet starts to close.
class ClosingNote : public QObject
{
    Q_OBJECT
public:
    explicit ClosingNote(QObject* caller) : m_caller(caller) {}
public Q_SLOTS:
    void note() { QMetaObject::invokeMethod(m_caller, "note", Q_ARG(QVariant, u"closing"_s)); }

private:
    QObject* m_caller;
};

} // namespace

class TestLibrarySheet : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestApplication> m_app;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
    }
    void cleanupTestCase() { m_app.reset(); }

    // ---- Memes -----------------------------------------------------------------------------

    void memeAssetsListing()
    {
        QTemporaryDir dir;
        makeTree(dir, FixtureFiles);
        // Both folders, .mp3 in any case, nothing from look-alike folders, sorted by text.
        const QStringList expected{
            u"assets/meme-call-soundboard/Loud-NOISE.MP3"_s,
            u"assets/meme-call-soundboard/nested/deep_cut.mp3"_s,
            u"assets/meme-call-soundboard/oh-no_final.mp3"_s,
            u"assets/meme_call_soundboard_2/air_horn.mp3"_s,
            u"assets/meme_call_soundboard_2/zz-top.mp3"_s,
        };
        QCOMPARE(MemePanelState::_loadAssets(dir.path()), expected);

        MemePanelState memes(dir.path(), std::make_unique<FakePlayer>());
        QVERIFY(!memes.failed());
        const QVariantList rows = memes.sounds();
        QCOMPARE(rows.size(), expected.size());
        QCOMPARE(rows.at(2).toMap(), (QVariantMap{{u"path"_s, expected.at(2)},
                                                  {u"name"_s, u"oh no final"_s},
                                                  {u"subtitle"_s, u"Meme sound"_s}}));
        QCOMPARE(rows.at(3).toMap().value(u"subtitle"_s), u"Sound effect"_s);
    }

    void memeAssetsUnreadable()
    {
        test::MessageCollector warnings(QtWarningMsg);
        MemePanelState memes(u"/nonexistent/korvantis-assets"_s, std::make_unique<FakePlayer>());
        QVERIFY(memes.failed());
        QVERIFY(memes.sounds().isEmpty());
        QCOMPARE(warnings.messages().size(), 1);
    }

    void memeDisplayNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("dashes and underscores")
            << u"assets/meme-call-soundboard/oh-no_final.mp3"_s << u"oh no final"_s;
        QTest::newRow("upper-case ending kept")
            << u"assets/meme_call_soundboard_2/Loud-NOISE.MP3"_s << u"Loud NOISE.MP3"_s;
        QTest::newRow("every .mp3 removed") << u"assets/x/a.mp3.mp3"_s << u"a"_s;
        QTest::newRow("trimmed") << u"assets/x/_boing-.mp3"_s << u"boing"_s;
        QTest::newRow("last segment only") << u"assets/a-b/c_d/e.mp3"_s << u"e"_s;
    }
    void memeDisplayNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(MemePanelState::_name(path), name);
    }

    void memeSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        const QStringList all{u"Loud NOISE.MP3"_s, u"deep cut"_s, u"oh no final"_s, u"air horn"_s,
                              u"zz top"_s};
        QTest::newRow("empty") << QString() << all;
        QTest::newRow("blank") << u"   "_s << all;
        QTest::newRow("spaces and capitals") << u"  OH No "_s << QStringList{u"oh no final"_s};
        QTest::newRow("matches the display name")
            << u"noise.mp3"_s << QStringList{u"Loud NOISE.MP3"_s};
        QTest::newRow("not the file name") << u"oh-no"_s << QStringList();
        QTest::newRow("several") << u"o"_s
                                 << QStringList{u"Loud NOISE.MP3"_s, u"oh no final"_s,
                                                u"air horn"_s, u"zz top"_s};
    }
    void memeSearch()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        QTemporaryDir dir;
        makeTree(dir, FixtureFiles);
        MemePanelState memes(dir.path(), std::make_unique<FakePlayer>());
        QSignalSpy changed(&memes, &MemePanelState::queryChanged);
        memes.setQuery(query);
        QStringList shown;
        for (const QVariant& row : memes.sounds())
            shown.append(row.toMap().value(u"name"_s).toString());
        QCOMPARE(shown, names);
        QCOMPARE(changed.size(), query.isEmpty() ? 0 : 1);
    }

    void memePreviewSwitchesAndStops()
    {
        auto player = std::make_unique<FakePlayer>();
        FakePlayer& calls = *player;
        MemePanelState memes(QString(MemePanelState::AssetRoot), std::move(player));
        const QString horn = u"assets/meme-call-soundboard/air_horn.mp3"_s;
        const QString boing = u"assets/meme-call-soundboard/boing.mp3"_s;
        memes._preview(horn);
        QCOMPARE(memes.playingPath(), horn);
        memes._preview(boing);
        QCOMPARE(memes.playingPath(), boing);
        memes._preview(boing);
        QCOMPARE(memes.playingPath(), QString());
        QCOMPARE(calls.calls,
                 (QStringList{u"play qrc:/korvantis/assets/meme-call-soundboard/air_horn.mp3"_s,
                              u"play qrc:/korvantis/assets/meme-call-soundboard/boing.mp3"_s,
                              u"pause"_s}));
    }

    // The sounds shipped with the program: both folders, an upper-case ending, all readable.
    void shippedMemeSounds()
    {
        MemePanelState memes(QString(MemePanelState::AssetRoot), std::make_unique<FakePlayer>());
        QVERIFY(!memes.failed());
        const QStringList paths = memePaths(memes);
        QVERIFY(paths.size() >= 8);
        QVERIFY(std::any_of(paths.begin(), paths.end(), [](const QString& p) {
            return p.startsWith(u"assets/meme_call_soundboard_2/"_s);
        }));
        QVERIFY(std::any_of(paths.begin(), paths.end(),
                            [](const QString& p) { return p.endsWith(u".MP3"_s); }));
        for (const QString& path : paths) {
            QFile file(u":/korvantis/"_s + path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            QVERIFY2(file.size() > 1000 && file.size() < 40000, qPrintable(path));
        }
    }

    // ---- Music -----------------------------------------------------------------------------

    void musicSearchRule()
    {
        DeferredItunes itunes;
        test::SettingsContext settings({{u"ITUNES_HOST"_s, itunes.origin()}});
        MusicPanelState music(std::make_unique<FakePlayer>());
        music.setServicesHolder(settings.holder());
        music.start();
        QTRY_COMPARE(itunes.requests(), QStringList{u"trending 20"_s});
        QVERIFY(music.songs()->loading());
        QVERIFY(itunes.answer(u"trending"_s, songs(u"Top "_s, 2)));
        QTRY_VERIFY(!music.songs()->loading());
        QCOMPARE(titles(music.songs()), (QStringList{u"Top 0"_s, u"Top 1"_s}));

        music.searchSongs(u"a"_s); // one letter starts nothing and keeps the list
        QVERIFY(!music.songs()->loading());
        QCOMPARE(titles(music.songs()), (QStringList{u"Top 0"_s, u"Top 1"_s}));
        music.searchSongs(u" a"_s); // two characters, trimmed to one letter
        QTRY_COMPARE(itunes.requests(), (QStringList{u"trending 20"_s, u"a 25"_s}));
        music.searchSongs(u""_s); // cleared: "trending" with the search's own limit
        QTRY_COMPARE(itunes.requests(),
                     (QStringList{u"trending 20"_s, u"a 25"_s, u"trending 25"_s}));
        QVERIFY(itunes.answer(u"trending"_s, songs(u"Search "_s, 1)));
        QVERIFY(itunes.answer(u"a"_s, songs(u"A "_s, 1)));
        QTRY_COMPARE(titles(music.songs()), QStringList{u"Search 0"_s});
        QTest::qWait(50);
        QCOMPARE(titles(music.songs()), QStringList{u"Search 0"_s});
    }

    // An answer arriving after a newer search started is dropped, in either order.
    void staleMusicAnswerDropped()
    {
        DeferredItunes itunes;
        test::SettingsContext settings({{u"ITUNES_HOST"_s, itunes.origin()}});
        MusicPanelState music(std::make_unique<FakePlayer>());
        music.setServicesHolder(settings.holder());
        music.searchSongs(u"ab"_s);
        music.searchSongs(u"abc"_s);
        QTRY_COMPARE(itunes.requests().size(), 2);

        QVERIFY(itunes.answer(u"ab"_s, songs(u"Old "_s, 2)));
        QTest::qWait(100);
        QVERIFY(music.songs()->loading());
        QCOMPARE(music.songs()->results()->count(), 0);

        QVERIFY(itunes.answer(u"abc"_s, songs(u"New "_s, 1)));
        QTRY_VERIFY(!music.songs()->loading());
        QCOMPARE(titles(music.songs()), QStringList{u"New 0"_s});

        music.searchSongs(u"abcd"_s);
        music.searchSongs(u"abcde"_s);
        QTRY_COMPARE(itunes.requests().size(), 4);
        QVERIFY(itunes.answer(u"abcde"_s, songs(u"Newest "_s, 1)));
        QTRY_VERIFY(!music.songs()->loading());
        QVERIFY(itunes.answer(u"abcd"_s, songs(u"Late "_s, 3)));
        QTest::qWait(100);
        QCOMPARE(titles(music.songs()), QStringList{u"Newest 0"_s});
    }

    void musicSendValues_data()
    {
        QTest::addColumn<QJsonObject>("hit");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QStringList>("sent");
        const QJsonObject full{{u"trackId"_s, 7},
                               {u"trackName"_s, u"Song"_s},
                               {u"artistName"_s, u"Band"_s},
                               {u"previewUrl"_s, u"https://audio.example.test/7"_s}};
        QTest::newRow("complete") << full << u"Song"_s << u"Band"_s
                                  << QStringList{u"Song"_s, u"https://audio.example.test/7"_s,
                                                 u"Band"_s};
        QJsonObject noArtist = full;
        noArtist.remove(u"artistName"_s);
        QTest::newRow("no artist")
            << noArtist << u"Song"_s << QString()
            << QStringList{u"Song"_s, u"https://audio.example.test/7"_s, u"Unknown artist"_s};
        QTest::newRow("only an id") << QJsonObject{{u"trackId"_s, 8}} << u"Music"_s << QString()
                                    << QStringList{u"Music"_s, QString(), u"Unknown artist"_s};
    }
    void musicSendValues()
    {
        QFETCH(QJsonObject, hit);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QStringList, sent);
        DeferredItunes itunes;
        test::SettingsContext settings({{u"ITUNES_HOST"_s, itunes.origin()}});
        MusicPanelState music(std::make_unique<FakePlayer>());
        music.setServicesHolder(settings.holder());
        music.start();
        QTRY_COMPARE(itunes.requests().size(), 1);
        QVERIFY(itunes.answer(u"trending"_s, QJsonArray{hit}));
        QTRY_COMPARE(music.songs()->results()->count(), 1);
        QCOMPARE(music.songs()->results()->value(0, "title").toString(), title);
        QCOMPARE(music.songs()->results()->value(0, "artist").toString(), subtitle);

        QSignalSpy selected(&music, &MusicPanelState::selected);
        music._send(0);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.constFirst().at(0).toString(), sent.at(0));
        QCOMPARE(selected.constFirst().at(1).toString(), sent.at(1));
        QCOMPARE(selected.constFirst().at(2).toString(), sent.at(2));
    }

    void musicPreviewToggle()
    {
        DeferredItunes itunes;
        test::SettingsContext settings({{u"ITUNES_HOST"_s, itunes.origin()}});
        auto player = std::make_unique<FakePlayer>();
        FakePlayer& calls = *player;
        MusicPanelState music(std::move(player));
        music.setServicesHolder(settings.holder());
        music.start();
        QJsonArray hits = songs(u"S"_s, 2);
        hits.append(QJsonObject{{u"trackName"_s, u"Silent"_s}}); // no id, no preview
        QTRY_COMPARE(itunes.requests().size(), 1);
        QVERIFY(itunes.answer(u"trending"_s, hits));
        QTRY_COMPARE(music.songs()->results()->count(), 3);
        QCOMPARE(music.songs()->results()->value(2, "title").toString(), u"Silent"_s);

        music._toggle(2); // no preview: nothing happens
        QVERIFY(music.playingKey().isNull());
        music._toggle(0);
        QCOMPARE(music.playingKey(), QVariant(u"1"_s));
        QVERIFY(music.songs()->results()->value(0, "playing").toBool());
        music._toggle(1); // another song replaces it
        QCOMPARE(music.playingKey(), QVariant(u"2"_s));
        music._toggle(1); // the playing one pauses
        QVERIFY(music.playingKey().isNull());
        music._toggle(1); // and starts over
        QCOMPARE(calls.calls, (QStringList{u"play https://audio.example.test/S0"_s,
                                           u"play https://audio.example.test/S1"_s, u"pause"_s,
                                           u"play https://audio.example.test/S1"_s}));
    }

    // ---- The sheet -------------------------------------------------------------------------

    // A choice reaches the caller only when it handles its kind (GIFs always); every choice
    // then closes the sheet.
    void choicesAndCallbacks_data()
    {
        QTest::addColumn<bool>("handled");
        QTest::newRow("all callbacks") << true;
        QTest::newRow("GIF callback only") << false;
    }
    void choicesAndCallbacks()
    {
        QFETCH(bool, handled);
        LibrarySheetState sheet;
        sheet.setProperty("handlesMeme", handled);
        sheet.setProperty("handlesSticker", handled);
        sheet.setProperty("handlesMusic", handled);
        QStringList log;
        connect(&sheet, &LibrarySheetState::gifSelected, this,
                [&log](const QString& url) { log.append(u"gif "_s + url); });
        connect(&sheet, &LibrarySheetState::stickerSelected, this,
                [&log](const QString& url) { log.append(u"sticker "_s + url); });
        connect(&sheet, &LibrarySheetState::memeSelected, this,
                [&log](const QString& path) { log.append(u"meme "_s + path); });
        connect(&sheet, &LibrarySheetState::musicSelected, this,
                [&log](const QString& title, const QString& preview, const QString& artist) {
                    log.append(u"music %1|%2|%3"_s.arg(title, preview, artist));
                });
        connect(&sheet, &LibrarySheetState::closeRequested, this,
                [&log] { log.append(u"close"_s); });

        QCOMPARE(sheet.tab(), LibrarySheetState::Memes);
        sheet.sendMeme(u"assets/meme-call-soundboard/boing.mp3"_s);
        sheet.sendMusic(u"Music"_s, QString(), u"Unknown artist"_s);
        sheet.selectTab(LibrarySheetState::Gifs);
        sheet.pickMedia(u"https://media.example.test/g.gif"_s);
        sheet.selectTab(LibrarySheetState::Stickers);
        sheet.pickMedia(u"https://media.example.test/s.gif"_s);

        const QStringList all{u"meme assets/meme-call-soundboard/boing.mp3"_s,
                              u"close"_s,
                              u"music Music||Unknown artist"_s,
                              u"close"_s,
                              u"gif https://media.example.test/g.gif"_s,
                              u"close"_s,
                              u"sticker https://media.example.test/s.gif"_s,
                              u"close"_s};
        const QStringList gifOnly{u"close"_s, u"close"_s, u"gif https://media.example.test/g.gif"_s,
                                  u"close"_s, u"close"_s};
        QCOMPARE(log, handled ? all : gifOnly);
    }

    // Every selection of GIFs or Stickers fetches the trending list again; the selected tab
    // ignores a tap, and a failed fetch shows an empty list.
    void mediaTabsReloadOnEverySelection()
    {
        bool failing = false;
        FakeHttpServer giphy([&failing](const FakeHttpServer::Request& request) {
            if (failing)
                return FakeHttpServer::Reply{500, "{}"};
            const QString url = u"https://media.example.test"_s + request.url.path() + u".gif"_s;
            const QJsonObject item{
                {u"images"_s, QJsonObject{{u"fixed_width"_s, QJsonObject{{u"url"_s, url}}}}}};
            return FakeHttpServer::Reply{
                200, QJsonDocument(QJsonObject{{u"data"_s, QJsonArray{item}}}).toJson()};
        });
        GiphyFeed feed;
        feed.setApiKey(u"KEY"_s);
        feed.setApiHost(giphy.origin());
        LibrarySheetState sheet;
        sheet.setGiphy(&feed);

        const auto pictures = [&sheet] {
            QStringList urls;
            for (int row = 0; row < sheet.gifs()->results()->count(); ++row)
                urls.append(sheet.gifs()->results()->value(row, "fixedWidthUrl").toString());
            return urls;
        };
        const auto showTab = [&sheet, &pictures](LibrarySheetState::Tab tab) {
            sheet.selectTab(tab);
            QVERIFY(sheet.gifs()->loading());
            QVERIFY(pictures().isEmpty());
            QTRY_VERIFY(!sheet.gifs()->loading());
        };
        showTab(LibrarySheetState::Gifs);
        QCOMPARE(pictures(), QStringList{u"https://media.example.test/v1/gifs/trending.gif"_s});
        sheet.selectTab(LibrarySheetState::Gifs);
        showTab(LibrarySheetState::Stickers);
        QCOMPARE(pictures(), QStringList{u"https://media.example.test/v1/stickers/trending.gif"_s});
        showTab(LibrarySheetState::Gifs);
        QCOMPARE(pictures(), QStringList{u"https://media.example.test/v1/gifs/trending.gif"_s});
        QStringList paths;
        for (const FakeHttpServer::Request& request : giphy.requests())
            paths.append(request.url.path());
        QCOMPARE(paths, (QStringList{u"/v1/gifs/trending"_s, u"/v1/stickers/trending"_s,
                                     u"/v1/gifs/trending"_s}));

        failing = true;
        sheet.selectTab(LibrarySheetState::Music);
        QVERIFY(!sheet.gifs()->loading());
        showTab(LibrarySheetState::Stickers);
        QVERIFY(pictures().isEmpty());
    }

    // The opener over a caller: the sheet opens on Memes at 68 % of the window's height; a
    // send hands the value over before the sheet starts closing, and closing calls nothing.
    void openerHandsOverBeforeClosing_data()
    {
        QTest::addColumn<bool>("withMeme");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("meme send")
            << true << u"sendButton"_s
            << QStringList{u"meme assets/meme-call-soundboard/air_horn.mp3"_s, u"closing"_s};
        QTest::newRow("meme send without its callback")
            << false << u"sendButton"_s << QStringList{u"closing"_s};
        QTest::newRow("close button") << true << u"closeButton"_s << QStringList{u"closing"_s};
    }
    void openerHandsOverBeforeClosing()
    {
        QFETCH(bool, withMeme);
        QFETCH(QString, button);
        QFETCH(QStringList, log);
        test::MessageCollector warnings(QtWarningMsg);
        {
            test::QmlScene scene(
                "Item {\n"
                "  id: caller\n"
                "  property var log: []\n"
                "  function note(text) { log = log.concat([text]) }\n"
                "  function open(withMeme) {\n"
                "    LibrarySheetExt.showLibrarySheet(caller, null,\n"
                "      url => note('gif ' + url),\n"
                "      withMeme ? { memeSelected: path => note('meme ' + path) } : {})\n"
                "  }\n"
                "}",
                {400, 800}, &warnings);
            QQuickItem* caller = scene.root();
            QVERIFY(caller);

            QVERIFY(QMetaObject::invokeMethod(caller, "open", Q_ARG(QVariant, withMeme)));
            QPointer<QObject> drawer = scene.find(u"librarySheetDrawer"_s);
            QVERIFY(drawer);
            ClosingNote closingNote(caller);
            connect(drawer, SIGNAL(aboutToHide()), &closingNote, SLOT(note()));
            QTRY_VERIFY(drawer->property("opened").toBool());
            QCOMPARE(drawer->property("height").toReal(), 544.0);

            // The sheet's items live in the window's overlay, outside the caller.
            QQuickItem* content = scene.window().contentItem();
            QQuickItem* panel = test::findItem(content, u"tabPanel"_s);
            QVERIFY(panel);
            QTRY_VERIFY(test::findItem(panel, u"memeList"_s));
            QQuickItem* target =
                test::findItem(button == u"closeButton"_s ? content : panel, button);
            QVERIFY(target);
            QTRY_VERIFY(target->isVisible() && target->width() > 0);
            QTest::mouseClick(&scene.window(), Qt::LeftButton, {},
                              target->mapToScene(target->boundingRect().center()).toPoint());
            QTRY_VERIFY(!drawer);
            QCOMPARE(caller->property("log").toStringList(), log);
        }
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }
};

QTEST_MAIN(TestLibrarySheet)
#include "tst_library_sheet.moc"
