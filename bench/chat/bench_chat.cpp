// Measures the chat timeline on a long chat: 10,000 rows shaped like the demo backend's, merged
// into the timeline list and followed by the list model. Reports the time of one realtime row
// (newest, and a late one that lands in the middle), a 40-row older page and an unchanged sync,
// each with the model's change signals, a send's local echo and its replacement, and one
// realtime row at ten times the size to show the growth. Then the reaction fold of one message
// flooded with 10,000 and 100,000 reactions (distinct users, a few emojis): its time must grow
// in step with the rows, not with their square.
#include "features/chat/composer/message_payloads.h"
#include "features/chat/reactions/reaction_store.h"
#include "features/chat/timeline/chat_timeline_model.h"
#include "features/chat/timeline/timeline_merge.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTextStream>
#include <functional>

using namespace Qt::StringLiterals;
using namespace korvantis::chat;

namespace {

const QDateTime Now = QDateTime({2026, 3, 14}, {12, 0}, Qt::UTC);
const ChatClock Clock{Now.toMSecsSinceEpoch(), 0};

QString pgTime(qint64 secondsAgo)
{
    return Now.addSecs(-secondsAgo).toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s) + u"421+00:00"_s;
}

QVariantMap demoRow(int n, qint64 secondsAgo)
{
    static const QStringList senders = {u"d0000000-0000-4000-8000-000000000001"_s,
                                        u"d0000000-0000-4000-8000-000000000002"_s,
                                        u"d0000000-0000-4000-8000-000000000003"_s};
    return {
        {u"id"_s, u"f0000000-0000-4000-8000-%1"_s.arg(n, 12, 10, QLatin1Char('0'))},
        {u"community_id"_s, u"c0000000-0000-4000-8000-000000000001"_s},
        {u"sender_id"_s, senders.at(n % senders.size())},
        {u"message_text"_s, u"Who is joining the meetup on Friday? #%1"_s.arg(n)},
        {u"message_type"_s, u"text"_s},
        {u"media_url"_s, QVariant()},
        {u"attachment_metadata"_s, QVariant()},
        {u"deleted_for_user_ids"_s, QVariantList{}},
        {u"is_deleted_for_everyone"_s, false},
        {u"is_system_event"_s, false},
        {u"is_deleted"_s, false},
        {u"created_at"_s, pgTime(secondsAgo)},
    };
}

// A timeline and the model that follows it, with the model's change signals counted.
struct Timeline
{
    TimelineRows rows;
    ChatTimelineModel model;
    int changes = 0;
    bool reset = false;

    Timeline()
    {
        const auto count = [this]() { ++changes; };
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, count);
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, count);
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, count);
        QObject::connect(&model, &QAbstractItemModel::dataChanged, count);
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this]() { reset = true; });
    }
    // Applies one merge and returns its time in microseconds.
    double apply(const std::function<MergeResult(TimelineRows)>& merge)
    {
        QElapsedTimer timer;
        timer.start();
        MergeResult result = merge(std::move(rows));
        rows = std::move(result.rows);
        model.applyEdits(result.edits);
        return timer.nsecsElapsed() / 1e3;
    }
};

// Rows numbered from `first`, one every 2 s, the newest `newestAgo` seconds ago.
QList<QVariantMap> page(int first, int count, qint64 newestAgo)
{
    QList<QVariantMap> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(demoRow(first + i, newestAgo + 2 * (count - 1 - i)));
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = 200;

    for (const int size : {10000, 100000}) {
        Timeline timeline;
        const QList<QVariantMap> rows = page(0, size, 3600);
        const double fill = timeline.apply(
            [&](TimelineRows r) { return replaceTimeline(std::move(r), rows, Clock); });
        out << size << " rows, first fill: " << fill / 1e3 << " ms, " << timeline.changes
            << " model change(s)\n";

        // Realtime rows at the newest end, one every second.
        double total = 0;
        timeline.changes = 0;
        for (int i = 0; i < rounds; ++i) {
            const QVariantMap row = demoRow(size + i, 3000 - i);
            total += timeline.apply([&](TimelineRows r) {
                return appendOrReplaceMessage(std::move(r), row, {}, Clock);
            });
        }
        out << "  realtime row at the newest end: " << total / rounds << " us per row, "
            << double(timeline.changes) / rounds << " model change(s) per row\n";

        // Late rows whose time lands in the middle of the list.
        total = 0;
        timeline.changes = 0;
        for (int i = 0; i < rounds; ++i) {
            const QVariantMap row = demoRow(2 * size + i, 3600 + size - 1 + 2 * i);
            total += timeline.apply([&](TimelineRows r) {
                return appendOrReplaceMessage(std::move(r), row, {}, Clock);
            });
        }
        out << "  realtime row in the middle: " << total / rounds << " us per row, "
            << double(timeline.changes) / rounds << " model change(s) per row\n";

        if (size == 10000) {
            // Older pages of 40 rows, each older than everything shown.
            total = 0;
            timeline.changes = 0;
            const int pages = 20;
            for (int p = 0; p < pages; ++p) {
                const QList<QVariantMap> older =
                    page(3 * size + 40 * p, 40, 3600 + 2 * size + 80 * p);
                total += timeline.apply(
                    [&](TimelineRows r) { return addOlderPage(std::move(r), older, Clock); });
            }
            out << "  older page of 40 rows: " << total / pages / 1e3 << " ms per page, "
                << double(timeline.changes) / pages << " model change(s) per page\n";

            // The 5 s sync re-reading the newest 50 rows unchanged.
            QList<QVariantMap> newest;
            for (int i = timeline.rows.size() - 50; i < timeline.rows.size(); ++i)
                newest.append(timeline.rows.at(i).row);
            total = 0;
            timeline.changes = 0;
            for (int i = 0; i < rounds; ++i)
                total += timeline.apply([&](TimelineRows r) {
                    return syncLatestMessages(std::move(r), newest, Clock);
                });
            out << "  sync of the newest 50, unchanged: " << total / rounds << " us per sync, "
                << double(timeline.changes) / rounds << " model change(s) per sync\n";
        }
        // A send's local echo: the pending copy built and merged, then the stored row taking its
        // place (the bubble's layout is not part of this figure).
        double echo = 0;
        double replace = 0;
        for (int i = 0; i < rounds; ++i) {
            const qint64 micros = Now.toMSecsSinceEpoch() * 1000 + i;
            const QString text = u"echo %1"_s.arg(i);
            const TextSend send{u"c0000000-0000-4000-8000-000000000001"_s,
                                u"d0000000-0000-4000-8000-000000000001"_s,
                                text,
                                {},
                                {}};
            QVariantMap copy;
            echo += timeline.apply([&](TimelineRows r) {
                copy = pendingTextCopy(send, micros, Now.toString(Qt::ISODateWithMs));
                return appendOrReplaceMessage(std::move(r), copy, {}, Clock);
            });
            QVariantMap stored = copy;
            stored.insert(u"id"_s, u"e0000000-0000-4000-8000-%1"_s.arg(i, 12, 10, QChar(u'0')));
            stored.remove(u"__pending"_s);
            replace += timeline.apply([&](TimelineRows r) {
                return appendOrReplaceMessage(std::move(r), stored, copy.value(u"id"_s).toString(),
                                              Clock);
            });
        }
        out << "  local echo of a send: " << echo / rounds
            << " us, stored row replacing it: " << replace / rounds << " us\n";
        out << "  model reset: " << (timeline.reset ? "yes" : "never") << "\n";
        out.flush();
    }

    const QStringList emojis = quickReactionEmojis();
    double perRow[2] = {0, 0};
    int slot = 0;
    for (const int size : {10000, 100000}) {
        QVariantList reactions;
        reactions.reserve(size);
        for (int i = 0; i < size; ++i)
            reactions.append(QVariantMap{{u"message_id"_s, u"m"_s},
                                         {u"emoji"_s, emojis.at(i % emojis.size())},
                                         {u"user_id"_s, u"u%1"_s.arg(i)}});
        QElapsedTimer timer;
        timer.start();
        const auto folded = foldReactions(reactions);
        const double ms = timer.nsecsElapsed() / 1e6;
        perRow[slot++] = ms * 1e3 / size;
        out << "reaction fold of " << size << " rows on one message: " << ms << " ms ("
            << folded.value(u"m"_s).size() << " emojis)\n";
    }
    out << "  time per row grows " << perRow[1] / perRow[0]
        << "x from 10,000 to 100,000 rows (linear: about 1x)\n";
    return 0;
}
