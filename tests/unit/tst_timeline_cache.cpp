/*
 * Takes timelines through the preferences store and back: rows are ordered by the merge code,
 * written under a key made from the chat id, then read again as plain maps. A second test puts
 * damaged text under such a key and expects the usable rows or none. Both share one prefs.ini in a
 * temporary folder, so each writes its entry before reading it.
 */
#include "chat_demo_rows.h"
#include "features/chat/timeline/timeline_cache.h"
#include "platform/preferences_store.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;
using namespace chat_fixture;

namespace {

const ChatClock Clock{Now.toMSecsSinceEpoch(), 0};

// Rows may be given in any order, because replacing an empty timeline sorts them by time.
TimelineRows timelineOf(const QList<QVariantMap>& rows)
{
    return replaceTimeline({}, rows, Clock).rows;
}

} // namespace

class TstTimelineCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(m_dir.isValid()); }

    void keepsTheNewestConfirmedRows()
    {
        QList<QVariantMap> rows;
        for (int i = 0; i < 130; ++i)
            rows.append(message(u"m%1"_s.arg(i), Ava, u"n%1"_s.arg(i), u"text"_s, 1000 - i));
        // Pending copies, the newest rows of all: never written.
        QVariantMap copy = message(u"local_1741946400000000"_s, Ben, u"hi"_s, u"text"_s, 1);
        copy.insert(u"__pending"_s, true);
        rows.append(copy);
        // No __pending flag is set on this row, so its id has to give it away as client-made.
        rows.append(message(u"image_1741946400000_42"_s, Ben, u"pic"_s, u"image"_s, 0));
        rows.append(formatDeletedForEveryoneMessage(
            message(u"gone"_s, Ben, u"x"_s, u"image"_s, 900, {{u"deleted_by_admin"_s, true}})));

        PreferencesStore store(m_dir.filePath(u"prefs.ini"_s));
        TimelineCache cache(store);
        cache.write(Lounge, timelineOf(rows));
        // The key is spelled out instead of taken from cacheKey(), so a changed prefix, which
        // would orphan entries already stored, fails here.
        QVERIFY(store.contains(u"community_messages_cache_"_s + Lounge));

        const QList<QVariantMap> read = cache.read(Lounge);
        // m31 to m129 are 99 rows, and the withdrawn one, as old as m100, makes 100.
        QCOMPARE(read.size(), TimelineCache::MaxRows);
        // The withdrawn row sits among them, so the oldest kept is m31.
        QCOMPARE(read.first().value(u"id"_s).toString(), u"m31"_s);
        QCOMPARE(read.last().value(u"id"_s).toString(), u"m129"_s);
        for (const QVariantMap& row : read)
            QVERIFY(!isClientMadeRow(row));
        // Every key comes back, nulls and rewritten rows included.
        const auto gone = std::find_if(read.begin(), read.end(), [](const QVariantMap& row) {
            return row.value(u"id"_s) == u"gone"_s;
        });
        QVERIFY(gone != read.end());
        QCOMPARE(gone->value(u"message_text"_s).toString(), DeletedByAdminText);
        // A null must come back as a present key with a null value, not as a missing key.
        QVERIFY(gone->contains(u"media_url"_s) && gone->value(u"media_url"_s).isNull());
        QCOMPARE(read.last().value(u"created_at"_s), rows.at(129).value(u"created_at"_s));
        QCOMPARE(read.last().value(u"deleted_for_user_ids"_s), QVariant(QVariantList()));

        // Another chat's id finds nothing, since entries are kept per chat.
        QVERIFY(cache.read(u"c0000000-0000-4000-8000-000000000002"_s).isEmpty());
    }

    void unreadableEntriesAreIgnored_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("rows");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("not json") << u"[{\"id\":"_s << 0;
        QTest::newRow("object") << u"{\"id\":\"a\"}"_s << 0;
        // Elements that are not objects are skipped without spoiling their neighbours, leaving a
        // and b.
        QTest::newRow("mixed array") << u"[1, \"a\", {\"id\":\"a\"}, null, {\"id\":\"b\"}]"_s << 2;
    }
    void unreadableEntriesAreIgnored()
    {
        QFETCH(QString, stored);
        QFETCH(int, rows);
        PreferencesStore store(m_dir.filePath(u"prefs.ini"_s));
        store.setValue(TimelineCache::cacheKey(Lounge), stored);
        QCOMPARE(TimelineCache(store).read(Lounge).size(), rows);
    }

private:
    // One folder serves the whole run and is deleted with the test object.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TstTimelineCache)
#include "tst_timeline_cache.moc"
