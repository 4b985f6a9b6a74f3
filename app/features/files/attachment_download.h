#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>

class QJsonObject;

namespace korvantis {

// Saves chat attachments (the audio and file cards) into a folder: a streamed GET written to a
// temporary file and moved into place only when complete, so a file under the final name is
// always a whole download. A finished download is remembered with its URL and size in an index
// beside the application data; the same URL finds it again, while a different attachment with
// the same name gets a free name ("memo (1).m4a").
class AttachmentDownloads
{
public:
    struct Result
    {
        QString path;   // the saved file; empty on failure
        int status = 0; // the HTTP status (0 when no answer came)
        QString error;  // the failure's description; empty on success
        bool reused = false;

        bool ok() const { return error.isEmpty(); }
    };
    // Bytes received and the total (-1 while unknown).
    using Progress = std::function<void(qint64 received, qint64 total)>;

    // An empty folder is the downloads folder, else the documents folder; an empty index path is
    // "attachment_downloads.json" in the application data folder.
    explicit AttachmentDownloads(QString folder = {}, QString indexPath = {});

    // The name as saved: every character other than ASCII letters, digits, "_", "." and "-"
    // replaced by "_"; never "", "." or ".."; at most MaxNameLength characters, extension kept.
    static QString sanitizedName(const QString& name);
    static constexpr qsizetype MaxNameLength = 120;
    // The first of "name.ext", "name (1).ext", "name (2).ext", ... that is neither in the folder
    // nor in `taken`.
    static QString freeName(const QString& folder, const QString& savedName,
                            const QSet<QString>& taken = {});
    // The downloads folder, else the documents folder; empty when neither is known.
    static QString defaultFolder();

    QString folder() const;
    // Downloads larger than this many bytes fail; DefaultMaxBytes unless set.
    static constexpr qint64 DefaultMaxBytes = 4LL * 1024 * 1024 * 1024;
    void setMaxBytes(qint64 maxBytes) { m_maxBytes = maxBytes; }
    qint64 maxBytes() const { return m_maxBytes; }
    // The saved copy of the URL when it is complete (same size as when written); else empty.
    QString reusablePath(const QUrl& url) const;

    // Downloads the URL under the (sanitised) name, or answers the saved copy of the same URL.
    // Only status 200 counts as success.
    QCoro::Task<Result> download(QUrl url, QString name, Progress progress = {});

    // Bounds a cache of downloads: deletes the remembered downloads, oldest first, until those
    // left take at most maxBytes, and forgets them. A path in `inUse` is never deleted, nor is
    // a file the index does not name (one being written, the index itself).
    void prune(qint64 maxBytes, const QSet<QString>& inUse) const;

private:
    QString indexPath() const;
    void remember(const QUrl& url, const QString& path, qint64 size) const;
    void writeIndex(const QJsonObject& index) const;

    QString m_folder;
    QString m_indexPath;
    qint64 m_maxBytes = DefaultMaxBytes;
};

} // namespace korvantis
