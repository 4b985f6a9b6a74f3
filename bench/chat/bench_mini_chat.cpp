// Measures the mini chat's path for one arriving message: the open chat's state merging a live
// row into its list and model, at the 80 rows a reload shows and at 10,000 rows, for a row at the
// newest end, a late row landing in the middle and an edit of a shown row. The time per message
// must stay about flat as the list grows (a binary search and one model signal, no re-sort).
#include "features/minichat/mini_chat_screen.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTextStream>
#include <functional>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

const QDateTime Start = QDateTime({2026, 3, 14}, {12, 0}, Qt::UTC);

QVariantMap messageRow(int n, qint64 second, const QString& text = {})
{
    return {
        {u"id"_s, u"e0000000-0000-4000-8000-%1"_s.arg(n, 12, 10, QLatin1Char('0'))},
        {u"chat_id"_s, u"c0000000-0000-4000-8000-000000000001"_s},
        {u"sender_id"_s, n % 2 ? u"p-ava"_s : u"p-ben"_s},
        {u"receiver_id"_s, n % 2 ? u"p-ben"_s : u"p-ava"_s},
        {u"message_text"_s, text.isEmpty() ? u"See you at the lake at six? #%1"_s.arg(n) : text},
        {u"message_type"_s, u"text"_s},
        {u"media_url"_s, QVariant()},
        {u"metadata"_s, QVariantMap{}},
        {u"created_at"_s, Start.addSecs(second).toString(Qt::ISODateWithMs)},
    };
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = 200;

    for (const int size : {80, 10000}) {
        MiniChatScreenState state{ServicesContext()};
        state.setProfileId(u"p-ava"_s);
        state.setOtherUserId(u"p-ben"_s);
        for (int i = 0; i < size; ++i)
            state._upsertMessage(messageRow(i, 10 * i), MiniChatScreenState::ToEnd::Stay);
        int next = size;
        QElapsedTimer timer;
        const auto measure = [&](const char* name, const std::function<QVariantMap(int)>& row) {
            qint64 total = 0;
            for (int i = 0; i < rounds; ++i) {
                const QVariantMap message = row(i);
                timer.restart();
                state._upsertMessage(message, MiniChatScreenState::ToEnd::Stay);
                total += timer.nsecsElapsed();
            }
            out << name << ": " << size << " rows, " << total / 1e3 / rounds << " us per message\n";
        };
        measure("newest row arrives", [&](int) {
            ++next;
            return messageRow(next, 10 * next);
        });
        measure("late row lands in the middle", [&](int i) {
            ++next;
            return messageRow(next, 5 * size + 10 * i + 5);
        });
        measure("shown row edited", [&](int i) {
            const int n = (size / 2 + 37 * i) % size;
            return messageRow(n, 10 * n, u"edited %1"_s.arg(i));
        });
        if (state.messages()->count() != size + 2 * rounds)
            return 1;
    }
    return 0;
}
