#include "application.h"
#include "features/library/music_screen.h"
#include "qml_scene.h"
#include "settings_context.h"
#include "test_platform.h"
#include "utils/itunes_service.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <list>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// iTunes stand-in whose answers the test releases, so that searches can overlap. The
// "trending" search is answered at once from `trending`.
class DeferredItunes final : public QAbstractHttpServer
{
public:
    struct Pending
    {
        QString term;
        QHttpServerResponder responder;
    };

    QJsonArray trending;

    DeferredItunes() { m_port = listen(QHostAddress::LocalHost, 0); }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    // Terms asked for so far, in order (trending included).
    const QStringList& terms() const { return m_terms; }
    qsizetype pendingCount() const { return static_cast<qsizetype>(m_pending.size()); }

    // Answers the pending search for term with the hits.
    bool answer(const QString& term, const QJsonArray& hits)
    {
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            if (it->term == term) {
                it->responder.write(QJsonDocument(QJsonObject{{u"results"_s, hits}}));
                m_pending.erase(it);
                return true;
            }
        }
        return false;
    }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        // A form-style query: "+" stands for a space.
        QString encoded = QUrlQuery(request.url()).queryItemValue(u"term"_s, QUrl::FullyEncoded);
        const QString term = QUrl::fromPercentEncoding(encoded.replace(u'+', u' ').toUtf8());
        m_terms.append(term);
        QHttpServerResponder responder = makeResponder(request, socket);
        if (term == u"trending"_s) {
            responder.write(QJsonDocument(QJsonObject{{u"results"_s, trending}}));
            return true;
        }
        m_pending.push_back({term, std::move(responder)});
        return true;
    }
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    quint16 m_port = 0;
    QStringList m_terms;
    std::list<Pending> m_pending;
};

QJsonObject hit(int id, const QString& name, bool withPreview = true, bool withCover = true)
{
    QJsonObject h{{u"trackId"_s, id},
                  {u"trackName"_s, name},
                  {u"artistName"_s, QString(u"Artist "_s + name)}};
    if (withPreview)
        h.insert(u"previewUrl"_s, u"https://audio.example.test/%1.m4a"_s.arg(id));
    if (withCover)
        h.insert(u"artworkUrl100"_s, u"https://img.example.test/%1.jpg"_s.arg(id));
    return h;
}

QJsonArray hits(int first, int count, const QString& prefix)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(hit(first + i, prefix + QString::number(i)));
    return list;
}

// Logs into a list the test keeps, so that calls are seen after the screen is gone.
class FakePlayer final : public PreviewPlayer
{
public:
    explicit FakePlayer(QStringList* calls) : m_calls(calls) {}
    void playFromStart(const QUrl& url, Started) override
    {
        m_calls->append(u"play "_s + url.toString());
    }
    void pause() override { m_calls->append(u"pause"_s); }

private:
    QStringList* m_calls;
};

QStringList titles(const QVariantList& songs)
{
    QStringList list;
    for (const QVariant& song : songs)
        list.append(song.toMap().value(u"title"_s).toString());
    return list;
}

} // namespace

class TestMusicScreen : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DeferredItunes> m_itunes;
    std::unique_ptr<test::SettingsContext> m_settings;
    QStringList m_playerCalls;
    std::unique_ptr<MusicScreenState> m_state;
    std::unique_ptr<test::TestApplication> m_app;

    // A screen shown with its trending list loaded.
    void openScreen(const QJsonArray& trending)
    {
        m_itunes->trending = trending;
        m_playerCalls.clear();
        auto player = std::make_unique<FakePlayer>(&m_playerCalls);
        m_state = std::make_unique<MusicScreenState>(std::move(player));
        m_state->setServicesHolder(m_settings->holder());
        QCoro::waitFor(m_state->_loadTrending());
    }

private Q_SLOTS:
    void initTestCase()
    {
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
    }
    void cleanupTestCase() { m_app.reset(); }

    void init()
    {
        m_itunes = std::make_unique<DeferredItunes>();
        m_settings = std::make_unique<test::SettingsContext>(
            QHash<QString, QString>{{u"ITUNES_HOST"_s, m_itunes->origin()}});
    }
    void cleanup()
    {
        m_state.reset();
        m_settings.reset();
        m_itunes.reset();
    }

    void resultHasFiveTexts_data()
    {
        QTest::addColumn<QJsonObject>("hit");
        QTest::addColumn<QVariantMap>("result");
        QTest::newRow("full hit") << hit(7, u"Song"_s)
                                  << QVariantMap{
                                         {u"id"_s, u"7"_s},
                                         {u"title"_s, u"Song"_s},
                                         {u"artist"_s, u"Artist Song"_s},
                                         {u"cover"_s, u"https://img.example.test/7.jpg"_s},
                                         {u"preview_url"_s, u"https://audio.example.test/7.m4a"_s}};
        QTest::newRow("no cover, no preview, no id") << QJsonObject{{u"trackName"_s, u"Bare"_s}}
                                                     << QVariantMap{{u"id"_s, u""_s},
                                                                    {u"title"_s, u"Bare"_s},
                                                                    {u"artist"_s, u""_s},
                                                                    {u"cover"_s, u""_s},
                                                                    {u"preview_url"_s, u""_s}};
    }
    void resultHasFiveTexts()
    {
        QFETCH(QJsonObject, hit);
        QFETCH(QVariantMap, result);
        openScreen(QJsonArray{hit});
        QCOMPARE(m_state->trending().size(), 1);
        const QVariantMap selected = m_state->select(0);
        QCOMPARE(selected, result);
        for (const QVariant& value : selected)
            QCOMPARE(value.typeId(), QMetaType::QString);
        QCOMPARE(m_state->select(1), QVariantMap()); // no such row
    }

    void trendingLoadsAndWraps()
    {
        openScreen(hits(100, 20, u"T"_s));
        QCOMPARE(m_itunes->terms(), QStringList{u"trending"_s});
        QCOMPARE(m_state->trending().size(), 20);
        QCOMPARE(titles(m_state->songs()), titles(m_state->trending()));
        QCOMPARE(m_state->currentPage(), 0);

        m_state->setCurrentPage(19); // a swipe to the last song
        QSignalSpy page(m_state.get(), &MusicScreenState::currentPageChanged);
        QVERIFY(page.wait(MusicScreenState::AutoSlideIntervalMs * 2));
        QCOMPARE(m_state->currentPage(), 0);
    }

    // Only the newest search shows, whatever order the answers arrive in; a blank field shows
    // trending and drops every answer still on its way.
    void latestSearchWins()
    {
        openScreen(hits(1, 3, u"T"_s));
        QSignalSpy songs(m_state->songModel(), &QAbstractItemModel::rowsInserted);
        m_state->setQuery(u"a"_s);
        m_state->setQuery(u"ab "_s);
        QTRY_COMPARE(m_itunes->pendingCount(), 2);
        QCOMPARE(m_state->songs(), QVariantList()); // no answer yet, no stale trending rows

        QVERIFY(m_itunes->answer(u"ab"_s, hits(50, 2, u"AB"_s)));
        QTRY_COMPARE(titles(m_state->songs()), (QStringList{u"AB0"_s, u"AB1"_s}));
        QVERIFY(m_itunes->answer(u"a"_s, hits(60, 4, u"A"_s)));
        QTest::qWait(200);
        QCOMPARE(titles(m_state->songs()), (QStringList{u"AB0"_s, u"AB1"_s}));

        // While the next search runs the previous results stay.
        m_state->setQuery(u"abc"_s);
        QTRY_COMPARE(m_itunes->pendingCount(), 1);
        QCOMPARE(titles(m_state->songs()), (QStringList{u"AB0"_s, u"AB1"_s}));

        m_state->setQuery(u"   "_s);
        QCOMPARE(m_state->query(), u"   "_s);
        QCOMPARE(titles(m_state->songs()), (QStringList{u"T0"_s, u"T1"_s, u"T2"_s}));
        QVERIFY(m_itunes->answer(u"abc"_s, hits(70, 1, u"ABC"_s)));
        QTest::qWait(200);
        QCOMPARE(titles(m_state->songs()), (QStringList{u"T0"_s, u"T1"_s, u"T2"_s}));
        // Blanks only never reach the service. Parallel requests may arrive in either order.
        QStringList terms = m_itunes->terms();
        terms.sort();
        QCOMPARE(terms, (QStringList{u"a"_s, u"ab"_s, u"abc"_s, u"trending"_s}));
        QVERIFY(songs.size() >= 2);
    }

    void playPauseAndSwitch()
    {
        openScreen(hits(1, 2, u"T"_s));
        QSignalSpy playing(m_state.get(), &MusicScreenState::playingIdChanged);
        QCoro::waitFor(m_state->_play(0));
        QCOMPARE(m_state->playingId(), QVariant(u"1"_s));
        QCoro::waitFor(m_state->_play(0)); // the playing row pauses
        QCOMPARE(m_state->playingId(), QVariant());
        QCoro::waitFor(m_state->_play(0)); // and plays again from the start
        // Another row takes over: the list hears of the two rows whose playing mark moved.
        KeyedRowModel* songs = m_state->songModel();
        QSignalSpy changed(songs, &QAbstractItemModel::dataChanged);
        QCoro::waitFor(m_state->_play(1));
        QCOMPARE(m_state->playingId(), QVariant(u"2"_s));
        QCOMPARE(changed.size(), 2);
        QVERIFY(!songs->value(0, "playing").toBool());
        QVERIFY(songs->value(1, "playing").toBool());
        QCOMPARE(songs->value(1, "title").toString(), u"T1"_s);
        QCOMPARE(m_playerCalls, (QStringList{u"play https://audio.example.test/1.m4a"_s, u"pause"_s,
                                             u"play https://audio.example.test/1.m4a"_s,
                                             u"play https://audio.example.test/2.m4a"_s}));
        QCOMPARE(playing.size(), 4);
    }

    // A row listed without a preview looks one up; the URL found stays with the song.
    void previewLookup()
    {
        openScreen(QJsonArray{hit(9, u"Quiet"_s, false, false), hit(10, u"Mute"_s, false)});
        QSignalSpy snack(m_state.get(), &MusicScreenState::snackBarRequested);

        m_state->play(0);
        QTRY_COMPARE(m_itunes->pendingCount(), 1);
        QCOMPARE(m_itunes->terms().last(), u"Quiet Artist Quiet"_s);
        QVERIFY(m_itunes->answer(u"Quiet Artist Quiet"_s, QJsonArray{hit(99, u"Quiet"_s)}));
        QTRY_COMPARE(m_state->playingId(), QVariant(u"9"_s));
        QCOMPARE(m_playerCalls, QStringList{u"play https://audio.example.test/99.m4a"_s});
        QCOMPARE(m_state->select(0).value(u"preview_url"_s),
                 QVariant(u"https://audio.example.test/99.m4a"_s));
        QCOMPARE(m_state->select(0).value(u"cover"_s), QVariant(u""_s));

        // A hit without a preview, then no hit at all: the snack bar, the mark stays.
        for (const QJsonArray& answer : {QJsonArray{hit(98, u"Mute"_s, false)}, QJsonArray{}}) {
            m_state->play(1);
            QTRY_COMPARE(m_itunes->pendingCount(), 1);
            QVERIFY(m_itunes->answer(u"Mute Artist Mute"_s, answer));
            QTRY_COMPARE(snack.size(), 1);
            QCOMPARE(snack.takeFirst(), (QVariantList{u"No preview available"_s, 900}));
            QCOMPARE(m_state->playingId(), QVariant(u"9"_s));
        }
        QCOMPARE(m_playerCalls.size(), 1);
    }

    // The search field keeps the keyboard while the results arrive under it.
    void typingGoesOnWhileResultsChange()
    {
        m_itunes->trending = hits(1, 3, u"T"_s);
        test::QmlScene scene("MusicScreen { anchors.fill: parent; services: sceneServices }",
                             {420, 800}, nullptr, m_settings->holder());
        QQuickItem* field = scene.item(u"musicSearchField"_s);
        QVERIFY(field);
        QQuickItem* list = scene.item(u"songList"_s);
        QTRY_COMPARE(list->property("count").toInt(), 3);
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        // At a typist's pace: each letter's search reaches the stand-in.
        const auto type = [&](const char* text) {
            for (; *text; ++text)
                QTest::keyClick(&scene.window(), *text, Qt::NoModifier, 100);
        };
        type("lan");
        QTRY_VERIFY(m_itunes->terms().contains(u"lan"_s));
        QVERIFY(m_itunes->answer(u"lan"_s, hits(40, 2, u"Lan"_s)));
        QTRY_COMPARE(list->property("count").toInt(), 2);
        type("tern");
        QCOMPARE(field->property("text").toString(), u"lantern"_s);
        QVERIFY(field->hasActiveFocus());
    }

    // Answers arriving after the screen closed change nothing (and touch nothing freed).
    void lateAnswersAfterClose()
    {
        openScreen(QJsonArray{hit(9, u"Quiet"_s, false)});
        m_state->play(0);
        m_state->setQuery(u"late"_s);
        QTRY_COMPARE(m_itunes->pendingCount(), 2);
        m_state.reset();
        QVERIFY(m_itunes->answer(u"late"_s, hits(1, 1, u"L"_s)));
        QVERIFY(m_itunes->answer(u"Quiet Artist Quiet"_s, QJsonArray{hit(99, u"Quiet"_s)}));
        // A later request's answer is back, so are the late ones (under ASan a touch of the
        // freed screen fails here).
        QVERIFY(!QCoro::waitFor(ItunesService::fetchTrendingSongs(m_itunes->origin())).isEmpty());
        QVERIFY(m_playerCalls.isEmpty());
    }
};

QTEST_MAIN(TestMusicScreen)
#include "tst_music_screen.moc"
