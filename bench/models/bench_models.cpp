// Measures KeyedRowModel::setRows on a long list: 10,000 rows re-sent with one row moved (the
// update a timeline sees when one conversation jumps to the top), and re-sent unchanged.
#include "utils/keyed_row_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

QVariantList makeRows(int count)
{
    QVariantList rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        rows.append(QVariantMap{
            {u"id"_s, u"6f1c2a7e-%1-4a4b-9c1d-5e0f3b2a1c00"_s.arg(100000 + i)},
            {u"name"_s, u"Community %1"_s.arg(i)},
            {u"last_message"_s, u"See you at the meetup tonight"_s},
            {u"unread"_s, i % 7},
        });
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    const int size = 10000;
    const int rounds = 50;
    korvantis::KeyedRowModel model({
        {"name", [](const QVariantMap& row) { return row.value(u"name"_s); }},
        {"unread", [](const QVariantMap& row) { return row.value(u"unread"_s); }},
    });
    QVariantList rows = makeRows(size);
    QElapsedTimer timer;
    timer.start();
    model.setRows(rows);
    out << "first fill: " << size << " rows in " << timer.nsecsElapsed() / 1e6 << " ms\n";

    // Re-sends the list `rounds` times, changed by `change`, and prints the mean time per update.
    const auto measure = [&](const char* name, const std::function<void(int)>& change) {
        qint64 total = 0;
        for (int i = 0; i < rounds; ++i) {
            change(i);
            timer.restart();
            model.setRows(rows);
            total += timer.nsecsElapsed();
        }
        out << name << ": " << size << " rows, " << total / 1e6 / rounds << " ms per update\n";
    };
    // A row from deep in the list jumps to the top, as a conversation does on a new message.
    measure("one row moved up", [&](int i) { rows.move((size / 2 + i * 97) % size, 0); });
    // The top row sinks to the bottom: every other row keeps its order.
    measure("one row moved down", [&](int) { rows.move(0, size - 1); });
    measure("unchanged", [](int) {});
    return model.count() == size ? 0 : 1;
}
