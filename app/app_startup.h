#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

namespace korvantis {

// The running core initialisation. `main` assigns it exactly once; the first screen waits for
// it. The operation it holds never fails.
class AppStartup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool finished READ isFinished NOTIFY finishedChanged)

public:
    using QObject::QObject;

    // Takes the running operation. A second assignment is an error: it is refused (false) and
    // logged, and the operation given then is not tracked.
    bool assign(QCoro::Task<void> operation);
    bool isAssigned() const { return m_assigned; }
    bool isFinished() const { return m_finished; }

    // Completes once the assigned operation has completed (at once when it already has).
    QCoro::Task<void> wait();

Q_SIGNALS:
    void finishedChanged();

private:
    bool m_assigned = false;
    bool m_finished = false;
};

} // namespace korvantis
