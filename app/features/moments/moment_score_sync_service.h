#pragma once

#include <QObject>

namespace korvantis {

class ServicesContext;

// Tells the earnings page that a counted reward changed the creator's score: `revision` starts
// at 0 and only grows; the page reloads its dashboard on every change.
class MomentScoreSyncService final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    explicit MomentScoreSyncService(QObject* parent = nullptr);
    // The one the moment viewers and the earnings page of this context share; none for a
    // detached context.
    static MomentScoreSyncService* of(const ServicesContext& services);

    int revision() const { return m_revision; }
    // Adds 1 to the revision (listeners are told at once); the value before the change.
    Q_INVOKABLE int notifyUpdated();

Q_SIGNALS:
    void revisionChanged(int revision);

private:
    int m_revision = 0;
};

} // namespace korvantis
