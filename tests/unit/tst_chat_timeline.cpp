#include "chat_demo_rows.h"
#include "features/chat/timeline/chat_timeline.h"
#include "features/chat/timeline/timeline_cache.h"
#include "gate.h"
#include "platform/preferences_store.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <deque>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;
using namespace chat_fixture;

namespace {

const ChatClock Clock{Now.toMSecsSinceEpoch(), 0};
const QString Me = Ava;

using Answer = supabase::Result<QVariantList>;

// Answers the timeline reads from scripted lists, newest first as the backend sends them; each
// read may be held at its gate.
class ScriptedRepository : public MessageRepository
{
public:
    std::deque<Answer> latest;
    std::deque<Answer> older;
    QStringList olderCursors;
    int latestCalls = 0;
    test::Gate latestGate;
    test::Gate olderGate;

    bool hasBackend() const override { return true; }
    QString sessionUserId() const override { return {}; }

    QCoro::Task<Answer> latestMessages(QString, int) override
    {
        ++latestCalls;
        co_await latestGate.pass();
        co_return next(latest);
    }
    QCoro::Task<Answer> olderMessages(QString, QString before, int) override
    {
        olderCursors.append(before);
        co_await olderGate.pass();
        co_return next(older);
    }

private:
    static Answer next(std::deque<Answer>& answers)
    {
        if (answers.empty())
            return QVariantList{};
        Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// `count` text rows by Ben, the newest `secondsAgo` old and each older one a minute before it,
// newest first.
QVariantList page(const QString& prefix, int count, qint64 secondsAgo, QVariantMap extra = {})
{
    QVariantList rows;
    for (int i = 0; i < count; ++i)
        rows.append(message(u"%1-%2"_s.arg(prefix).arg(i), Ben, u"%1 %2"_s.arg(prefix).arg(i),
                            u"text"_s, secondsAgo + 60 * i, extra));
    return rows;
}

QStringList idsOf(const ChatTimeline& timeline)
{
    QStringList ids;
    for (const TimelineEntry& entry : timeline.rows().entries())
        ids.append(entry.id);
    return ids;
}

supabase::Error failure()
{
    return supabase::Error::make(supabase::ErrorKind::Network, u"offline"_s);
}

} // namespace

class TstChatTimeline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_tester.reset();
        m_timeline.reset();
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<PreferencesStore>(m_dir->filePath(u"prefs.ini"_s));
        m_repository = std::make_shared<ScriptedRepository>();
        m_timeline = std::make_unique<ChatTimeline>(
            Lounge, ChatTimeline::Dependencies{m_repository, m_store.get(), [] { return Me; },
                                               [] { return Clock; }});
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_timeline->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    void cleanup()
    {
        m_tester.reset();
        m_timeline.reset();
    }

    // The cache paints into an empty timeline only: a first page that came first wins, and a
    // first page that comes later replaces the painted rows.
    void cacheAndFirstPageRace()
    {
        m_repository->latest.push_back(page(u"fresh"_s, 3, 10));
        QCoro::waitFor(m_timeline->loadFirstPage());
        TimelineCache(*m_store).write(Lounge, replaceTimeline({}, loungeRows(), Clock).rows);
        m_timeline->paintCached();
        QCOMPARE(idsOf(*m_timeline), (QStringList{u"fresh-2"_s, u"fresh-1"_s, u"fresh-0"_s}));

        init();
        TimelineCache(*m_store).write(Lounge, replaceTimeline({}, loungeRows(), Clock).rows);
        m_repository->latestGate.isOpen = false;
        m_repository->latest.push_back(page(u"fresh"_s, 3, 10));
        QSignalSpy positioned(m_timeline.get(), &ChatTimeline::positionAtNewestEnd);
        auto load = m_timeline->loadFirstPage();
        QVERIFY(m_timeline->loading());
        m_timeline->paintCached();
        QVERIFY(!m_timeline->loading());
        QCOMPARE(m_timeline->model()->count(), loungeRows().size());
        QCOMPARE(m_timeline->olderCursor(), loungeRows().first().value(u"created_at"_s));
        QCOMPARE(positioned.size(), 1);
        m_repository->latestGate.open();
        QCoro::waitFor(std::move(load));
        QCOMPARE(idsOf(*m_timeline), (QStringList{u"fresh-2"_s, u"fresh-1"_s, u"fresh-0"_s}));
        QCOMPARE(positioned.size(), 2);
    }

    // A first page that fails keeps the cached rows and the cache; the skeleton goes.
    void failedFirstPageKeepsCachedRows()
    {
        TimelineCache(*m_store).write(Lounge, replaceTimeline({}, loungeRows(), Clock).rows);
        const QString cached = m_store->stringValue(TimelineCache::cacheKey(Lounge));
        m_timeline->paintCached();
        m_repository->latest.push_back(failure());
        QCoro::waitFor(m_timeline->loadFirstPage());
        QCOMPARE(m_timeline->model()->count(), loungeRows().size());
        QVERIFY(!m_timeline->loading());
        QCOMPARE(m_store->stringValue(TimelineCache::cacheKey(Lounge)), cached);

        // Without a cache, a failed first page ends the skeleton on an empty list.
        init();
        m_repository->latest.push_back(failure());
        QCoro::waitFor(m_timeline->loadFirstPage());
        QVERIFY(!m_timeline->loading());
        QCOMPARE(m_timeline->model()->count(), 0);
    }

    void pagingCountsAndCursors_data()
    {
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<bool>("moreAfterFirst");
        QTest::newRow("a full first page") << 50 << true;
        QTest::newRow("a short first page") << 49 << false;
    }
    void pagingCountsAndCursors()
    {
        QFETCH(int, firstPage);
        QFETCH(bool, moreAfterFirst);
        const QVariantList first = page(u"new"_s, firstPage, 60);
        m_repository->latest.push_back(first);
        QCoro::waitFor(m_timeline->loadFirstPage());
        QCOMPARE(m_timeline->hasMoreOlder(), moreAfterFirst);
        const QString oldestOfFirst = first.last().toMap().value(u"created_at"_s).toString();
        QCOMPARE(m_timeline->olderCursor(), oldestOfFirst);
        if (!moreAfterFirst) {
            QCoro::waitFor(m_timeline->loadOlder());
            QVERIFY(m_repository->olderCursors.isEmpty());
            return;
        }

        // A full older page: inserted at the old end; the cursor is its oldest row.
        const QVariantList older = page(u"old"_s, 40, 60 * 60);
        m_repository->older.push_back(older);
        QCoro::waitFor(m_timeline->loadOlder());
        QCOMPARE(m_repository->olderCursors, QStringList{oldestOfFirst});
        QCOMPARE(m_timeline->model()->count(), 90);
        QCOMPARE(idsOf(*m_timeline).first(), u"old-39"_s);
        const QString oldestOfOlder = older.last().toMap().value(u"created_at"_s).toString();
        QCOMPARE(m_timeline->olderCursor(), oldestOfOlder);
        QVERIFY(m_timeline->hasMoreOlder());

        // A failed page keeps cursor and flag, so the next trigger asks for the same rows.
        m_repository->older.push_back(failure());
        QCoro::waitFor(m_timeline->loadOlder());
        QCOMPARE(m_timeline->olderCursor(), oldestOfOlder);
        QVERIFY(m_timeline->hasMoreOlder());
        QVERIFY(!m_timeline->loadingOlder());

        // A full page of rows hidden from this person moves the cursor past them.
        const QVariantList hidden = page(u"hidden"_s, 40, 60 * 200,
                                         {{u"deleted_for_user_ids"_s, QVariantList{Me.toUpper()}}});
        m_repository->older.push_back(hidden);
        QCoro::waitFor(m_timeline->loadOlder());
        QCOMPARE(m_timeline->model()->count(), 90);
        QCOMPARE(m_timeline->olderCursor(),
                 hidden.last().toMap().value(u"created_at"_s).toString());
        QVERIFY(m_timeline->hasMoreOlder());

        // A short page ends the paging; later triggers ask nothing.
        m_repository->older.push_back(page(u"last"_s, 5, 60 * 400));
        QCoro::waitFor(m_timeline->loadOlder());
        QVERIFY(!m_timeline->hasMoreOlder());
        QCOMPARE(m_timeline->model()->count(), 95);
        const qsizetype asked = m_repository->olderCursors.size();
        QCoro::waitFor(m_timeline->loadOlder());
        QCOMPARE(m_repository->olderCursors.size(), asked);
        QCOMPARE(m_repository->olderCursors.at(1), oldestOfOlder);
    }

    // A burst of scroll triggers starts one older page.
    void oneOlderPageAtATime()
    {
        m_repository->latest.push_back(page(u"new"_s, 50, 60));
        QCoro::waitFor(m_timeline->loadFirstPage());
        m_repository->olderGate.isOpen = false;
        m_repository->older.push_back(page(u"old"_s, 40, 60 * 60));
        auto running = m_timeline->loadOlder();
        QVERIFY(m_timeline->loadingOlder());
        m_timeline->requestOlder();
        QCOMPARE(m_repository->olderCursors.size(), 1);
        m_repository->olderGate.open();
        QCoro::waitFor(std::move(running));
        QCOMPARE(m_timeline->model()->count(), 90);
    }

    // The sync keeps older pages and the columns its own rows lack, adds new rows at the
    // newest end and drops nothing that the backend no longer returns.
    void syncUnitesTheNewestPage()
    {
        m_repository->latest.push_back(page(u"new"_s, 50, 60, {{u"has_thread"_s, true}}));
        QCoro::waitFor(m_timeline->loadFirstPage());
        m_repository->older.push_back(page(u"old"_s, 40, 60 * 60));
        QCoro::waitFor(m_timeline->loadOlder());

        QVariantList latest = page(u"new"_s, 49, 60);
        latest.prepend(message(u"newest"_s, Chloe, u"just now"_s, u"text"_s, 5));
        m_repository->latest.push_back(latest);
        QSignalSpy added(m_timeline.get(), &ChatTimeline::newestRowsAdded);
        QCoro::waitFor(m_timeline->syncLatest());
        QCOMPARE(m_timeline->model()->count(), 91);
        QCOMPARE(idsOf(*m_timeline).last(), u"newest"_s);
        QCOMPARE(added.size(), 1);
        const int kept = m_timeline->model()->indexOfId(u"new-0"_s);
        QCOMPARE(m_timeline->rows().at(kept).row.value(u"has_thread"_s), QVariant(true));
        QVERIFY(m_timeline->model()->indexOfId(u"new-49"_s) >= 0);

        // The cache holds the newest 100 rows after the sync.
        QCOMPARE(TimelineCache(*m_store).read(Lounge).size(), 91);
    }

    // After close() a late answer changes nothing, neither the list nor the cache.
    void lateAnswerAfterCloseIsDropped()
    {
        m_repository->latestGate.isOpen = false;
        m_repository->latest.push_back(page(u"late"_s, 3, 10));
        QSignalSpy finished(m_timeline.get(), &ChatTimeline::firstPageFinished);
        auto load = m_timeline->loadFirstPage();
        m_timeline->close();
        m_repository->latestGate.open();
        QCoro::waitFor(std::move(load));
        QCOMPARE(m_timeline->model()->count(), 0);
        QCOMPARE(finished.size(), 0);
        QVERIFY(!m_store->contains(TimelineCache::cacheKey(Lounge)));
        m_timeline->appendOrReplace(message(u"x"_s, Ben, u"x"_s, u"text"_s, 1));
        QCOMPARE(m_timeline->model()->count(), 0);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferencesStore> m_store;
    std::shared_ptr<ScriptedRepository> m_repository;
    std::unique_ptr<ChatTimeline> m_timeline;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

QTEST_GUILESS_MAIN(TstChatTimeline)
#include "tst_chat_timeline.moc"
