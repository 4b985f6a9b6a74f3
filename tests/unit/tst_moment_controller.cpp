// The moment viewer's controller with a fake clock and a fake sound output: gestures, closing,
// entries, progress, pause and lock, the media prepared around the current entry, "Next"
// through items, the reply bar and the music.
#include "features/moments/moment_music.h"
#include "features/moments/moment_playback.h"
#include "features/moments/moment_watch_controller.h"

#include <QJSEngine>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::moment;

namespace {

class FakeOutput : public MusicOutput
{
public:
    void play(const QString& url) override
    {
        calls << u"play "_s + url;
        loaded = url;
        playing = true;
    }
    void pause() override
    {
        calls << u"pause"_s;
        playing = false;
    }
    void stop() override
    {
        calls << u"stop"_s;
        playing = false;
    }
    bool isPlaying() const override { return playing; }

    QStringList calls;
    QString loaded;
    bool playing = false;
};

// A video that is ready as soon as it is asked to load. Its URL is logged when it is made, when
// its player is handed over to the shown player, and when it goes without having been shown.
class FakeVideo : public PreparedVideo
{
public:
    struct Log
    {
        QStringList made, handed, released;
    };
    FakeVideo(QUrl url, Log* log) : m_url(std::move(url)), m_log(log)
    {
        m_log->made.append(m_url.toString());
    }
    ~FakeVideo() override
    {
        if (!m_handed)
            m_log->released.append(m_url.toString());
    }
    void prepare() override { Q_EMIT prepared(!m_url.path().contains(u"broken"_s)); }
    PlayerClaim claimPlayer() override
    {
        m_handed = true;
        m_log->handed.append(m_url.toString());
        return {};
    }

private:
    QUrl m_url;
    Log* m_log;
    bool m_handed = false;
};

struct Viewer
{
    qint64 clock = 0;
    FakeOutput output;
    FakeVideo::Log videos;
    // No backend: every drop with a moment id falls back to the details of its entry.
    MomentWatchController controller{ServicesContext(), &output, [this] { return clock; }};

    explicit Viewer(const QVariantList& entries, int initialIndex = 0)
    {
        controller.mediaWindow().setVideoFactory(
            [this](const QUrl& url) { return std::make_unique<FakeVideo>(url, &videos); });
        controller.setProperty("entries", entries);
        controller.setProperty("initialIndex", initialIndex);
        controller.start();
    }
};

QVariantMap entry(const QString& url, const QString& momentId = {})
{
    return {{u"mediaUrl"_s, url}, {u"momentId"_s, momentId}};
}

} // namespace

class TestMomentController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tapZones_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("closes");
        QTest::newRow("left third") << 10.0 << u"rewind"_s << false;
        QTest::newRow("exactly 0.33") << 0.33 * 300 << u"pause"_s << false;
        QTest::newRow("middle") << 150.0 << u"pause"_s << false;
        QTest::newRow("exactly 0.67") << 0.67 * 300 << u"pause"_s << false;
        QTest::newRow("right third on the last entry") << 290.0 << u"advance"_s << true;
    }
    void tapZones()
    {
        QFETCH(double, x);
        QFETCH(QString, action);
        QFETCH(bool, closes);
        Viewer viewer({entry(u"https://x.test/a.png"_s)});
        QSignalSpy closed(&viewer.controller, &MomentWatchController::closeRequested);
        QSignalSpy moved(&viewer.controller, &MomentWatchController::goToIndexRequested);
        QCOMPARE(viewer.controller.tapAt(x, 300), action);
        QCOMPARE(closed.size(), closes ? 1 : 0);
        QCOMPARE(moved.size(), 0);
        QCOMPARE(viewer.controller.paused(), action == u"pause");
    }

    void flingAndSingleClose()
    {
        Viewer viewer({entry(u"https://x.test/a.png"_s), entry(u"https://x.test/b.png"_s)});
        QSignalSpy closed(&viewer.controller, &MomentWatchController::closeRequested);
        QVERIFY(!viewer.controller.flingEnded(520));
        QCOMPARE(closed.size(), 0);
        QVERIFY(viewer.controller.flingEnded(521));
        viewer.controller.requestClose(); // a back request right after
        QCOMPARE(closed.size(), 1);
        QVERIFY(viewer.controller.closing());
    }

    void entriesAndStart()
    {
        QVariantMap given = entry(u"moments-media/a.png"_s);
        given.insert(u"caption"_s, u"  hello "_s);
        given.insert(u"metadata"_s, QVariantMap{{u"k"_s, 1}});
        Viewer viewer({given, entry({}), entry({})}, 5);
        QCOMPARE(viewer.controller.currentIndex(), 2);
        const MomentPlaybackEntry& first = viewer.controller.entryList().first();
        QCOMPARE(first.mediaUrl, u"https://moments-media/a.png"_s);
        QCOMPARE(first.caption, u"hello"_s);
        QCOMPARE(first.source, u"community"_s);
        QCOMPARE(first.metadata.value(u"k"_s).toInt(), 1);
        // Entries without id and locator: one key each, kept for the viewer's life.
        const QString key = viewer.controller.entryList().at(1).key;
        QVERIFY(key.startsWith(u"entry-"_s));
        QVERIFY(key != viewer.controller.entryList().at(2).key);
        QCOMPARE(viewer.controller.current().value(u"key"_s).toString(),
                 viewer.controller.entryList().at(2).key);

        Viewer before({entry({}), entry({})}, -1);
        QCOMPARE(before.controller.currentIndex(), 0);
        Viewer none({});
        QCOMPARE(none.controller.count(), 1);
    }

    void progressPauseAndVideo()
    {
        Viewer viewer({entry(u"https://x.test/a.png"_s), entry(u"https://x.test/b.mp4"_s)});
        viewer.clock += 7500;
        QCOMPARE(viewer.controller.progress(), 0.5);
        viewer.controller.longPress(true);
        viewer.clock += 5000;
        QCOMPARE(viewer.controller.progress(), 0.5);
        viewer.controller.longPress(false);
        viewer.clock += 30000;
        QCOMPARE(viewer.controller.progress(), 1.0);

        viewer.controller.settle(1);
        QCOMPARE(viewer.controller.playback().durationMs(), MomentPlayback::VideoProgressMs);
        QVERIFY(viewer.controller.videoShouldPlay());
        viewer.clock += 4000;
        QCOMPARE(viewer.controller.progress(), 0.0);
        viewer.controller.tapAt(150, 300);
        QVERIFY(!viewer.controller.videoShouldPlay());
        QVERIFY(viewer.controller.paused());
    }

    // Pictures four entries either side are warmed, videos one entry either side prepared;
    // locked drops and drops whose state is unknown are left alone. The current entry's video
    // goes to the shown player, a neighbour's prepared player when it was one; once a video
    // entry is current, the players farther than its neighbours are released.
    void mediaWindow()
    {
        QVariantList entries;
        for (int i = 0; i < 12; ++i)
            entries.append(entry(i % 2 ? u"https://p.test/%1.jpg"_s.arg(i)
                                       : u"https://v.test/%1.mp4"_s.arg(i)));
        entries[5] = entry(u"https://p.test/5.jpg?mock_locked=true&limit=1"_s, u"m5"_s);
        entries[7] = entry(u"https://a.test/7.mp3"_s);
        entries[1] = entry(u"https://f.test/notes.txt"_s);
        entries[9] = entry(u"https://v.test/broken.mp4"_s);
        Viewer viewer(entries, 4);
        const FakeVideo::Log& videos = viewer.videos;
        MomentMediaWindow& window = viewer.controller.mediaWindow();
        const auto keys = [&](QList<int> indexes) {
            QStringList keys;
            for (int i : indexes)
                keys.append(viewer.controller.entryList().at(i).key);
            keys.sort();
            return keys;
        };
        const auto video = [](int i) { return u"https://v.test/%1.mp4"_s.arg(i); };
        // Pictures of 0 … 8 but the locked 5 (the file 1 and the sound 7 are none); videos of
        // 3 … 5: 4 only, which is current: made once and handed over, not held.
        QCOMPARE(viewer.controller.warmImages(), QStringList{u"https://p.test/3.jpg"_s});
        QCOMPARE(videos.made, QStringList{video(4)});
        QCOMPARE(videos.handed, QStringList{video(4)});
        QCOMPARE(window.shownKey(), keys({4}).first());
        QVERIFY(window.videoKeys().isEmpty());

        // To the picture 3: the neighbours 2 and 4 are prepared (4 anew: its player left with
        // its page); nothing goes while a picture is current.
        viewer.controller.settle(3);
        QCOMPARE(window.videoKeys(), keys({2, 4}));
        QVERIFY(window.isPrepared(keys({2}).first()));
        QVERIFY(window.shownKey().isEmpty());
        // To the video 2: its prepared player is the one shown, none is made; 4 is released.
        viewer.controller.settle(2);
        QCOMPARE(videos.made, (QStringList{video(4), video(2), video(4)}));
        QCOMPARE(videos.handed, (QStringList{video(4), video(2)}));
        QCOMPARE(window.shownKey(), keys({2}).first());
        QVERIFY(window.videoKeys().isEmpty());
        QTRY_VERIFY(videos.released.contains(video(4)));
        // A later load of the same entry (its state arrives again) hands nothing more over.
        viewer.controller.setUnlockState(keys({2}).first(), false);
        QCOMPARE(videos.handed.size(), 2);
        // To the video 8: the broken 9 fails and leaves.
        viewer.controller.settle(8);
        QCOMPARE(viewer.controller.warmImages(), QStringList{u"https://p.test/11.jpg"_s});
        QCOMPARE(videos.handed.last(), video(8));
        QVERIFY(window.videoKeys().isEmpty());
        QTRY_VERIFY(videos.released.contains(u"https://v.test/broken.mp4"_s));

        // The lock lifted: its picture is warmed; closing releases everything.
        viewer.controller.setUnlockState(u"m5"_s, false);
        QCOMPARE(viewer.controller.warmImages().filter(u"p.test/5.jpg"_s).size(), 1);
        viewer.controller.settle(6);
        QCOMPARE(window.videoKeys(), QStringList());
        viewer.controller.settle(7);
        QCOMPARE(window.videoKeys(), keys({6, 8}));
        viewer.controller.close();
        QVERIFY(window.videoKeys().isEmpty());
        QVERIFY(window.shownKey().isEmpty());
        QVERIFY(viewer.controller.warmImages().isEmpty());
        QTRY_VERIFY(videos.released.contains(video(8)));
    }

    void fallbackDetailsAndLock()
    {
        // Without a readable row: an entry carrying the lock marker is locked; its page is
        // no longer resolving, nothing plays and nothing counts.
        Viewer viewer({entry(u"https://x.test/a.mp4?mock_locked=true&limit=2"_s, u"m1"_s),
                       entry(u"https://x.test/b.png"_s, u"m2"_s)});
        const QVariantMap current = viewer.controller.current();
        QCOMPARE(current.value(u"pending"_s).toBool(), false);
        QCOMPARE(current.value(u"locked"_s).toBool(), true);
        QCOMPARE(current.value(u"kind"_s).toString(), u"image"_s);
        QVERIFY(!viewer.controller.videoShouldPlay());
        viewer.clock += 5000;
        QCOMPARE(viewer.controller.progress(), 0.0);
        QCOMPARE(viewer.controller.result().value(u"m1"_s).toMap().value(u"isLocked"_s).toBool(),
                 true);

        // The unlock service's answer releases it.
        viewer.controller.setUnlockState(u"m1"_s, false);
        QVERIFY(viewer.controller.videoShouldPlay());
        viewer.controller.setUnlockPending(u"m2"_s);
        QCOMPARE(viewer.controller.pageAt(1).value(u"pending"_s).toBool(), false);
    }

    void nextThroughItems()
    {
        Viewer viewer(
            {entry(u"https://x.test/a.png"_s, u"m1"_s), entry(u"https://x.test/b.png"_s)});
        QSignalSpy items(&viewer.controller, &MomentWatchController::itemIndexRequested);
        QSignalSpy pages(&viewer.controller, &MomentWatchController::goToIndexRequested);
        // No item pager yet: the next drop.
        viewer.controller.next();
        QCOMPARE(pages.size(), 1);
        viewer.controller.setItemCount(u"m1"_s, 3);
        viewer.controller.next();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().at(1).toInt(), 1);
        viewer.controller.setItemShown(u"m1"_s, 2);
        viewer.controller.next();
        QCOMPARE(pages.size(), 2);
        QCOMPARE(items.size(), 1);
        // The last item of the last drop closes.
        viewer.controller.settle(1);
        QSignalSpy closed(&viewer.controller, &MomentWatchController::closeRequested);
        viewer.controller.next();
        QCOMPARE(closed.size(), 1);
    }

    // Each item of a drop is shown and named by itself, not by the drop's first item.
    void itemsOfADrop()
    {
        QVariantMap drop = entry(u"https://x.test/d/short.mp4"_s, u"m1"_s);
        const auto item = [](const QString& url, const QVariant& filename) {
            QVariantMap item{{u"url"_s, url}, {u"moment_type"_s, u"video"_s}};
            if (filename.isValid())
                item.insert(u"filename"_s, filename);
            return item;
        };
        drop.insert(u"metadata"_s,
                    QVariantMap{{u"items"_s,
                                 QVariantList{item(u"https://x.test/d/short.mp4"_s, u"short.mp4"_s),
                                              item(u"https://x.test/d/clip.avi"_s, u"clip.avi"_s),
                                              item(u"https://x.test/d/art.psd"_s, u"art.psd"_s),
                                              item(u"https://x.test/d/My%20Plan.key"_s, {})}}});
        Viewer viewer({drop});
        const QVariantList slides = viewer.controller.pageAt(0).value(u"items"_s).toList();
        QCOMPARE(slides.size(), 4);
        QStringList shown;
        for (const QVariant& slide : slides)
            shown << slide.toMap().value(u"view"_s).toString() + u" "_s +
                         slide.toMap().value(u"fileName"_s).toString();
        QCOMPARE(shown,
                 (QStringList{u"video "_s, u"video "_s, u"file art.psd"_s, u"file My Plan.key"_s}));
    }

    // The pages reach the view as keyed rows: a change names only the rows and roles it
    // touched.
    void pagesChangeByRow()
    {
        QVariantMap items = entry(u"https://x.test/b.png"_s, u"m1"_s);
        items.insert(u"metadata"_s,
                     QVariantMap{{u"items"_s, QVariantList{QVariantMap(), QVariantMap()}}});
        Viewer viewer({entry(u"https://x.test/a.png"_s), items, entry(u"https://x.test/c.png"_s)});
        KeyedRowModel* pages = viewer.controller.pages();
        QCOMPARE(pages->count(), 3);
        QCOMPARE(pages->keys().at(1), u"m1"_s);
        const QHash<int, QByteArray> names = pages->roleNames();
        QSignalSpy changed(pages, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(pages, &QAbstractItemModel::modelReset);
        const auto touched = [&] {
            QStringList rows;
            for (const QList<QVariant>& signal : std::as_const(changed)) {
                QStringList roles;
                for (int role : signal.at(2).value<QList<int>>())
                    if (role != KeyedRowModel::RowRole)
                        roles.append(QString::fromLatin1(names.value(role)));
                roles.sort();
                rows.append(
                    u"%1:%2"_s.arg(signal.at(0).toModelIndex().row()).arg(roles.join(u',')));
            }
            changed.clear();
            return rows;
        };

        viewer.controller.settle(2);
        QCOMPARE(touched(), (QStringList{u"0:current"_s, u"2:current"_s}));
        viewer.controller.setItemShown(u"m1"_s, 1);
        QCOMPARE(touched(), QStringList{u"1:itemShown"_s});
        viewer.controller.setUnlockPending(u"m1"_s);
        QCOMPARE(touched(), QStringList{});
        QCOMPARE(reset.size(), 0);
        QCOMPARE(pages->data(pages->index(2), KeyedRowModel::FirstFieldRole + 1).toBool(), true);
    }

    void replyBar()
    {
        Viewer viewer({entry(u"https://x.test/a.png"_s), entry(u"https://x.test/b.png"_s)});
        QSignalSpy snack(&viewer.controller, &MomentWatchController::snackRequested);
        viewer.controller.toggleReply();
        viewer.controller.toggleReply();
        QVERIFY(viewer.controller.replyOpen());
        QVERIFY(viewer.controller.paused());
        viewer.controller.sendReply(u"hi"_s);
        QCOMPARE(snack.size(), 1);
        QVERIFY(viewer.controller.replyOpen());
        viewer.controller.settle(1);
        QVERIFY(!viewer.controller.replyOpen());
    }

    void strokesFromScript()
    {
        // Stroke lists come back from QML as script values.
        QJSEngine engine;
        const QJSValue strokes =
            engine.evaluate(u"[{points: [[0, 0], [1, 1]], color: 'FF0000', width: 4}]"_s);
        Viewer viewer({entry(u"https://x.test/a.png"_s)});
        const QVariantList painted = viewer.controller.strokes(QVariant::fromValue(strokes), 2);
        QCOMPARE(painted.size(), 1);
        QCOMPARE(painted.first().toMap().value(u"width"_s).toDouble(), 8.0);
    }

    void chatRowEntry()
    {
        const QVariantMap row{
            {u"id"_s, u"msg1"_s},
            {u"sender_id"_s, u"s1"_s},
            {u"moment_id"_s, u"m1"_s},
            {u"message_text"_s, u""_s},
            {u"media_url"_s, u"https://x.test/a.png?sig=1"_s},
            {u"monetize_to_watch_limit"_s, 3},
            {u"in_drop_title"_s, u"row title"_s},
            {u"attachment_metadata"_s, u"{\"caption\":\" hi \",\"external_title\":\"Meta\"}"_s}};
        const MomentPlaybackEntry entry = MomentPlaybackEntry::fromChatRow(row, u" me "_s);
        QCOMPARE(entry.mediaUrl, u"https://x.test/a.png?sig=1&mock_locked=true&limit=3"_s);
        QCOMPARE(entry.caption, u"hi"_s);
        QCOMPARE(entry.externalTitle, u"Meta"_s);
        QCOMPARE(entry.inDropTitle, u"row title"_s);
        QCOMPARE(entry.chatUserId, u"me"_s);
        QCOMPARE(entry.messageId, u"msg1"_s);

        // The viewer opened with the row alone plays that drop, locked by its marker.
        MomentWatchController controller{ServicesContext(), nullptr, [] { return qint64(0); }};
        controller.setProperty("chatRow", row);
        controller.start();
        QCOMPARE(controller.count(), 1);
        QCOMPARE(controller.current().value(u"locked"_s).toBool(), true);
        controller.close();
    }

    void music()
    {
        FakeOutput output;
        MomentMusic music(&output);
        const QVariantMap song{{u"title"_s, u"Song"_s},
                               {u"preview_url"_s, u"https://m.test/s.mp3"_s}};
        music.sync(u"a"_s, song, false, false);
        QCOMPARE(output.calls, (QStringList{u"stop"_s, u"play https://m.test/s.mp3"_s}));
        QVERIFY(music.isPlaying(u"https://m.test/s.mp3"_s));
        // The same song on the next entry: nothing restarts; paused, it resumes.
        output.calls.clear();
        music.sync(u"b"_s, song, false, false);
        QVERIFY(output.calls.isEmpty());
        music.sync(u"b"_s, song, true, false);
        QCOMPARE(output.calls, QStringList{u"pause"_s});
        music.sync(u"b"_s, song, false, false);
        QCOMPARE(output.calls.last(), u"play https://m.test/s.mp3"_s);
        // A closed pill stays closed and silent for its entry.
        music.hide(u"b"_s, song);
        QVERIFY(!output.playing);
        music.sync(u"b"_s, song, false, false);
        QVERIFY(!output.playing);
        QVERIFY(music.isHidden(u"b"_s));
        // The pill's toggle: blank does nothing; pause when playing, else play.
        output.calls.clear();
        music.toggle(u"  "_s);
        QVERIFY(output.calls.isEmpty());
        music.toggle(u"https://m.test/s.mp3"_s);
        QVERIFY(output.playing);
        music.toggle(u"https://m.test/s.mp3"_s);
        QVERIFY(!output.playing);
    }
};

QTEST_MAIN(TestMomentController)
#include "tst_moment_controller.moc"
