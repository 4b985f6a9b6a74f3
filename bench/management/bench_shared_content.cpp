// Measures the shared-content tabs' sorting of a community's newest messages: 250 rows (the
// most the page reads) of every kind, each with text and about a third with links, sorted into
// the three lists and handed to their models, as the page does on the UI thread when the read
// answers. Reports the time of one pass as p50, p95 and the worst over the runs; a pass must fit
// in one frame (16 ms).
//
//   bench_shared_content [--rows N] [--runs R]
#include "features/management/shared_content_rules.h"
#include "features/management/shared_content_state.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

QVariantList rowsOf(int count)
{
    static const QStringList kinds{u"text"_s,    u"image"_s, u"video"_s, u"gif"_s,
                                   u"sticker"_s, u"file"_s,  u"audio"_s, u"moment"_s};
    QVariantList rows;
    for (int i = 0; i < count; ++i) {
        const QString kind = kinds.at(i % kinds.size());
        QString text = u"Message %1 about the weekend run and the route along the harbour"_s.arg(i);
        if (i % 3 == 0)
            text += u" see https://www.example.com/route/%1?day=sat and http://maps.example/x%2."_s
                        .arg(i)
                        .arg(i % 20);
        rows.append(QVariantMap{
            {u"id"_s, u"m%1"_s.arg(i)},
            {u"message_type"_s, kind},
            {u"message_text"_s, text},
            {u"media_url"_s, kind == u"text"_s
                                 ? QVariant()
                                 : QVariant(u"https://cdn.example/m/%1.%2"_s.arg(i % 90).arg(
                                       i % 2 ? u"jpg"_s : u"png"_s))},
            {u"file_url"_s, QVariant()},
            {u"attachment_type"_s, QVariant()},
        });
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{u"rows"_s, u"message rows"_s, u"N"_s, u"250"_s},
                       {u"runs"_s, u"passes measured"_s, u"R"_s, u"200"_s}});
    parser.process(app);
    const int rowCount = parser.value(u"rows"_s).toInt();
    const int runs = std::max(1, parser.value(u"runs"_s).toInt());
    const QVariantList rows = rowsOf(rowCount);

    std::vector<double> times;
    times.reserve(size_t(runs));
    for (int run = 0; run < runs; ++run) {
        // A fresh page each pass: the models start empty, as on the page's first load.
        SharedContentState state;
        QElapsedTimer timer;
        timer.start();
        state.show(shared_content::classify(rows));
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (run == 0)
            std::printf("items: %d media, %d links, %d gifs\n", state.media()->count(),
                        state.links()->count(), state.gifs()->count());
    }
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times[size_t(q * double(times.size() - 1))]; };
    std::printf("classify and show %d rows: p50 %.3f ms, p95 %.3f ms, worst %.3f ms\n", rowCount,
                at(0.5), at(0.95), times.back());
    return times.back() < 16.0 ? 0 : 1;
}
