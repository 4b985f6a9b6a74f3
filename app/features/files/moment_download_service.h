#pragma once

#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTemporaryFile>
#include <QUrl>
#include <QVariantList>
#include <QtQmlIntegration>
#include <functional>
#include <optional>
#include <variant>

Q_MOC_INCLUDE("platform/desktop_notifications.h")

namespace korvantis {

class DesktopNotifications;
struct FileNotification;

// Whole-percent progress of a streamed body, reported in steps of 5: a step that a chunk jumps
// over is skipped, and a body of unknown length reports nothing until its end.
class DownloadProgressSteps
{
public:
    explicit DownloadProgressSteps(qint64 total) : m_total(total) {}
    // The percent to report after a chunk of that many bytes, if any.
    std::optional<int> add(qint64 chunkBytes);

private:
    qint64 m_total;
    qint64 m_received = 0;
    int m_last = -1;
};

// Where a saved file went: both the full path of the written file.
struct SavedDownload
{
    QString displayPath;
    QString openTarget;
};

namespace moment_downloads {

// The name as saved: trimmed ("file" when blank), with < > : " / \ | ? * and control
// characters replaced by "_", every ".." removed and leading dots dropped.
QString safeFileName(const QString& name);
// The notification id of a safe name: stable, in 0..99999.
int notificationId(const QString& safeName);
// Downloads larger than this fail: a body is never held whole in memory, but the disk is not
// endless either.
constexpr qint64 MaxDownloadBytes = 4LL * 1024 * 1024 * 1024;
// A GET of an http(s) URL streamed into `sink` with progress steps and a final 100. Fails (an
// error text; empty on success) on a status outside 200..299 with "Failed to download file", on
// a body over maxBytes (declared or received), on a write that fails and on every transport
// failure.
QCoro::Task<QString> downloadToDevice(QUrl url, QIODevice* sink, qint64 maxBytes,
                                      std::function<void(int)> onProgress);
// Moves a finished temporary file into the folder under the name, or under a free name beside
// it ("a (1).pdf") when that is taken: no existing file is replaced. An error text on failure.
std::variant<SavedDownload, QString> saveFile(QTemporaryFile& file, const QString& name,
                                              const QString& folder);
// The downloads folder, else the documents folder.
QString downloadsFolder();

} // namespace moment_downloads

// Saves a drop's file into the downloads folder with one desktop notification per file that
// follows its progress and, once saved, opens it. Without a notification server the progress
// shows as in-app rows (progressRows). A download goes on when the viewer closes.
//
// Opening follows the attachment rule: documents, pictures, audio and video open with their
// default program; anything else is only shown in its folder after the view has warned.
class MomentDownloadService : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    // In-app progress rows, one per file in the order they started, each updated in place;
    // filled only while no notification server answers. Roles: row, key, rowId, title, body,
    // inProgress, progress, openTarget.
    Q_PROPERTY(korvantis::KeyedRowModel* progressRows READ progressModel CONSTANT)
    // A row shows a download still running.
    Q_PROPERTY(bool downloading READ downloading NOTIFY progressRowsChanged)

public:
    // The application's context, folder and the process-wide desktop notifications.
    explicit MomentDownloadService(QObject* parent = nullptr);
    // Given parts (tests); an empty folder is the downloads folder.
    MomentDownloadService(ServicesContext services, DesktopNotifications* notifications,
                          QString folder, QObject* parent = nullptr);

    QVariantList progressRows() const { return m_rows.rows(); }
    KeyedRowModel* progressModel() { return &m_rows; }
    bool downloading() const;

    // The whole download; ends in saved() or failed().
    Q_INVOKABLE void download(const QString& url, const QString& fileName);
    // Opens a saved file: "opened", "notAllowed" (the view warns, then may show it in its
    // folder) or "failed".
    Q_INVOKABLE QString openFile(const QString& path);
    Q_INVOKABLE bool showInFolder(const QString& path);
    // Removes the in-app row of that id.
    Q_INVOKABLE void dismissRow(int id);

    // The running download as a task (tests await it).
    QCoro::Task<void> downloadTask(QString url, QString fileName);
    // The size over which a download fails (tests lower it).
    void setMaxBytes(qint64 maxBytes) { m_maxBytes = maxBytes; }

Q_SIGNALS:
    void saved(const QString& message, const QString& openTarget);
    void failed(const QString& message);
    void progressRowsChanged();

private:
    void showRow(const FileNotification& notification);

    ServicesContext m_services;
    QPointer<DesktopNotifications> m_notifications;
    QString m_folder;
    KeyedRowModel m_rows;
    qint64 m_maxBytes = moment_downloads::MaxDownloadBytes;

public:
    // Takes the context of the `services` holder.
    void setServices(ServicesContext services) override;
};

} // namespace korvantis
