#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

namespace korvantis {

// One notification about a file being downloaded; the same id replaces the earlier one.
struct FileNotification
{
    int id = 0;
    QString title;
    QString body;
    bool inProgress = false; // a progress bar, no sound; else a finished or failed state
    int progress = 0;        // 0..100
    QString openTarget;      // a finished file to open from the notification; empty: none
};

// Notifications of the desktop about downloads. Tapping one that carries an open target (or its
// "Open" action) reports the target.
class DesktopNotifications : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Whether a notification server answers; without one the caller shows progress in-app.
    virtual bool isAvailable() = 0;
    virtual void show(const FileNotification& notification) = 0;

Q_SIGNALS:
    void openRequested(const QString& target);
};

// The freedesktop notification service on the session bus (org.freedesktop.Notifications).
// Progress travels as the "value" hint; the id of a notification maps to the server's id so
// that each update replaces it.
class FreedesktopNotifications final : public DesktopNotifications
{
    Q_OBJECT

public:
    static const QString OpenAction; // "open_download"

    explicit FreedesktopNotifications(QObject* parent = nullptr);

    bool isAvailable() override;
    void show(const FileNotification& notification) override;

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString& actionKey);

private:
    std::optional<bool> m_available;
    QHash<int, uint> m_serverIds;        // our id -> the server's
    QHash<uint, QString> m_targets;      // the server's id -> what its "Open" opens
    QHash<int, quint64> m_latestRequest; // our id -> serial of its newest Notify call
    quint64 m_serial = 0;
    // Until the server answers the first Notify with its id, later updates wait here (newest
    // only): sent earlier they would carry no id to replace and open a second notification.
    QSet<int> m_awaitingId;
    QHash<int, FileNotification> m_held;
};

} // namespace korvantis
