#pragma once

#include <QDeadlineTimer>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <optional>
#include <utility>

namespace korvantis::test {

// Waits until `look()` gives the same value in three looks in a row, each after a frame painted
// in `window` or 100 ms without one (no window: 100 ms each). False when it still changes at the
// deadline. Check once after this: a check asked again and again while things move passes on
// one clean moment.
template <typename Look> bool waitUntilStill(QQuickWindow* window, Look look, int timeoutMs = 5000)
{
    std::optional<QSignalSpy> frames;
    if (window)
        frames.emplace(window, &QQuickWindow::frameSwapped);
    QDeadlineTimer deadline(timeoutMs);
    auto last = look();
    for (int same = 0; same < 3;) {
        if (deadline.hasExpired())
            return false;
        if (frames) {
            frames->clear();
            frames->wait(100);
        } else {
            QTest::qWait(100);
        }
        auto now = look();
        same = now == last ? same + 1 : 0;
        last = std::move(now);
    }
    return true;
}

} // namespace korvantis::test
