#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>

namespace korvantis::test {

// Holds a fake's answer until the test opens it, so that a test can act while a load is in
// flight. Open by default; once opened it stays open until closed again.
class Gate : public QObject
{
    Q_OBJECT
public:
    bool isOpen = true;

    QCoro::Task<void> pass()
    {
        if (!isOpen)
            co_await qCoro(this, &Gate::opened);
    }
    void open()
    {
        isOpen = true;
        Q_EMIT opened();
    }

Q_SIGNALS:
    void opened();
};

} // namespace korvantis::test
