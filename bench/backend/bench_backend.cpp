// Measures the local backend: throughput of one 50-row community_messages page under
// concurrent clients, and the delay from a REST insert to its realtime change event.
#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <supabase/client.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Used both as the number of seeded rows and as the page limit, so seeding alone is enough to fill
// a page. pageLoop() treats a page of another size as a failure.
constexpr int PageSize = 50;
constexpr int ClientCounts[] = {1, 8, 50};
constexpr int ThroughputSeconds = 5;
constexpr int LatencySamples = 100;

// Splits each line at its first '=', so a value may contain further ones. A file that cannot be
// opened gives an empty map, and lookups then give empty strings.
QHash<QString, QString> readEnv(const QString& path)
{
    QHash<QString, QString> env;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return env;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines without '=' (index -1) and lines with an empty name (index 0).
        if (eq > 0)
            env.insert(line.left(eq), line.mid(eq + 1));
    }
    return env;
}

supabase::ClientOptions optionsFrom(const QHash<QString, QString>& env)
{
    supabase::ClientOptions options;
    options.url = QUrl(env.value(u"SUPABASE_URL"_s));
    options.anonKey = env.value(u"SUPABASE_ANON_KEY"_s);
    options.autoRefreshToken = false;
    return options;
}

QJsonObject messageRow(const QString& communityId, const QString& senderId, int n)
{
    return {{u"community_id"_s, communityId},
            {u"sender_id"_s, senderId},
            {u"message_type"_s, u"text"_s},
            {u"message_text"_s, u"bench message %1"_s.arg(n)}};
}

// One client's loop: page requests back to back until the deadline; each request's
// duration in ms goes to `durations`.
QCoro::Task<int> pageLoop(supabase::ClientOptions options, QString communityId, qint64 deadline,
                          QList<double>* durations)
{
    // The loop has a client of its own, so concurrent loops do not share one. The list behind
    // `durations` belongs to the caller and must outlive the coroutine.
    supabase::Client client(options);
    int pages = 0;
    QElapsedTimer clock;
    // The deadline is checked only between requests. A page asked for just before it still
    // completes and is counted.
    while (QDateTime::currentMSecsSinceEpoch() < deadline) {
        clock.start();
        const auto result = co_await client.from(u"community_messages"_s)
                                .select()
                                .eq(u"community_id"_s, communityId)
                                .order(u"created_at"_s, supabase::Order::Descending)
                                .limit(PageSize)
                                .execute();
        // An error and a short page both end the loop with -1, which run() turns into exit code 1
        // instead of a misleading rate.
        if (!result || result.value().data.toArray().size() != PageSize) {
            std::fprintf(stderr, "page request failed\n");
            co_return -1;
        }
        // The loops append to one shared list without a lock, because they run on one thread and
        // change over only at co_await.
        durations->append(double(clock.nsecsElapsed()) / 1e6);
        ++pages;
    }
    co_return pages;
}

// Returns the exit code of the program. The map is taken by value, so the coroutine frame owns it
// across suspensions.
QCoro::Task<int> run(QHash<QString, QString> env)
{
    const supabase::ClientOptions options = optionsFrom(env);
    supabase::Client client(options);

    const auto community =
        co_await client.from(u"communities"_s).select(u"id"_s).limit(1).execute();
    const auto sender = co_await client.from(u"profiles"_s).select(u"id"_s).limit(1).execute();
    // Both lists must be known to hold a row before element 0 is read below. Whichever community
    // and profile come back first are used.
    if (!community || !sender || community.value().data.toArray().isEmpty() ||
        sender.value().data.toArray().isEmpty()) {
        std::fprintf(stderr, "the backend needs demo data (scripts/localbackend up DIR --demo)\n");
        co_return 1;
    }
    const QString communityId = community.value().data[0]["id"_L1].toString();
    const QString senderId = sender.value().data[0]["id"_L1].toString();

    QJsonArray rows;
    for (int n = 0; n < PageSize; ++n)
        rows.append(messageRow(communityId, senderId, n));
    if (!co_await client.from(u"community_messages"_s).insert(rows).execute()) {
        std::fprintf(stderr, "seeding failed\n");
        co_return 1;
    }

    // Throughput and request latency per number of concurrent clients.
    for (const int clients : ClientCounts) {
        // One deadline is shared by the loops of a round, so they stop together and the page count
        // can be divided by the fixed 5 seconds.
        const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + ThroughputSeconds * 1000;
        QList<double> durations;
        // A QCoro task starts running when it is called, so the loops are all under way before the
        // first is awaited. Awaiting them in turn only collects their counts.
        std::vector<QCoro::Task<int>> loops;
        for (int c = 0; c < clients; ++c)
            loops.push_back(pageLoop(options, communityId, deadline, &durations));
        int pages = 0;
        for (auto& loop : loops) {
            const int n = co_await loop;
            if (n < 0)
                co_return 1;
            pages += n;
        }
        std::sort(durations.begin(), durations.end());
        // The p95 is the element at size * 95 / 100 of the sorted list: with 200 durations, index
        // 190. The integer division keeps the index below the size.
        std::printf("50-row page, %2d concurrent clients: %7.1f requests/s, p95 %6.1f ms\n",
                    clients, double(pages) / ThroughputSeconds,
                    durations.isEmpty() ? 0.0 : durations.at(durations.size() * 95 / 100));
    }

    // Insert-to-event latency.
    QElapsedTimer clock;
    QList<double> latencies;
    bool subscribed = false;
    supabase::RealtimeChannel* channel = client.realtime().channel(u"bench_"_s + communityId);
    channel
        ->onPostgresChanges({u"INSERT"_s, u"public"_s, u"community_messages"_s,
                             u"community_id=eq."_s + communityId},
                            [&](const supabase::ChangeEvent&) {
                                latencies.append(double(clock.nsecsElapsed()) / 1e6);
                            })
        ->subscribe([&](supabase::ChannelStatus status, const QString&) {
            // Latches: once the channel has been subscribed, a later status does not clear the
            // flag.
            subscribed = subscribed || status == supabase::ChannelStatus::Subscribed;
        });
    // Polls up to 100 times, 50 ms apart, so it gives up after about 5 seconds.
    for (int wait = 0; !subscribed && wait < 100; ++wait)
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    if (!subscribed) {
        std::fprintf(stderr, "realtime subscription failed\n");
        co_return 1;
    }
    for (int n = 0; n < LatencySamples; ++n) {
        // Taken before the insert, because the event may arrive while the insert's own answer is
        // still awaited.
        const qsizetype before = latencies.size();
        clock.start();
        co_await client.from(u"community_messages"_s)
            .insert(messageRow(communityId, senderId, n))
            .execute();
        // The callback has already taken the time, so this 1 ms polling does not blur the figure.
        // After 200 polls the sample is given up, and the printed event count shows the gap.
        for (int wait = 0; latencies.size() == before && wait < 200; ++wait)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    }
    if (latencies.isEmpty()) {
        std::fprintf(stderr, "no change events arrived\n");
        co_return 1;
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("insert to realtime event: median %.2f ms, p95 %.2f ms (%lld of %d events)\n",
                latencies.at(latencies.size() / 2), latencies.at(latencies.size() * 95 / 100),
                static_cast<long long>(latencies.size()), LatencySamples);
    co_return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_backend DIR/client.env\n");
        return 2;
    }
    // Stays 1 unless run() finishes and replaces it.
    int code = 1;
    // The lambda is a coroutine with reference captures. It is kept in a variable of main() so
    // that the captures stay valid until exec() returns.
    auto task = [&]() -> QCoro::Task<void> {
        code = co_await run(readEnv(QString::fromLocal8Bit(argv[1])));
        QCoreApplication::quit();
    };
    // Started from inside the event loop, because a quit() made before exec() runs would have no
    // effect.
    QTimer::singleShot(0, [&] { task(); });
    app.exec();
    return code;
}
