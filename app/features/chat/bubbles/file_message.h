#pragma once

#include "features/files/attachment_download.h"
#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The kind of a file, from its extension: badge label, description, icon and tile gradient.
struct FileTypeInfo
{
    QString label;
    QString description;
    QString icon; // pdf, android, doc, table, slides, archive, file
    QString gradientStart;
    QString gradientEnd;
    bool installable = false;
};

// The state behind the file card: the shown name, size and kind of one document attachment, and
// its two actions, OPEN (INSTALL for Android packages) and SAVE, which both download the file
// into the downloads folder first.
class FileMessageState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVariantMap message READ message WRITE setMessage NOTIFY inputsChanged)
    // Null when not given: the row's is_mine / is_me decide.
    Q_PROPERTY(QVariant isMine READ isMine WRITE setIsMine NOTIFY inputsChanged)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY inputsChanged)
    Q_PROPERTY(QString filename READ filename WRITE setFilename NOTIFY inputsChanged)

    Q_PROPERTY(bool mine READ mine NOTIFY inputsChanged)
    Q_PROPERTY(QString fileUrl READ fileUrl NOTIFY inputsChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY inputsChanged)
    Q_PROPERTY(QString extension READ extension NOTIFY inputsChanged)
    Q_PROPERTY(QString typeLabel READ typeLabel NOTIFY inputsChanged)
    Q_PROPERTY(QString typeIcon READ typeIcon NOTIFY inputsChanged)
    Q_PROPERTY(QString gradientStart READ gradientStart NOTIFY inputsChanged)
    Q_PROPERTY(QString gradientEnd READ gradientEnd NOTIFY inputsChanged)
    Q_PROPERTY(bool installable READ installable NOTIFY inputsChanged)
    // Size and description joined by " • " (the description alone without a size).
    Q_PROPERTY(QString metaLine READ metaLine NOTIFY inputsChanged)

    Q_PROPERTY(bool opening READ opening NOTIFY busyChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY busyChanged)
    // Share of the running download, -1 while its size is unknown.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

public:
    explicit FileMessageState(QObject* parent = nullptr);

    // The opener and the download folder; the application's and the downloads folder unless set.
    void setServices(ServicesContext services) override;
    void setDownloads(AttachmentDownloads downloads);

    QVariantMap message() const { return m_message; }
    void setMessage(const QVariantMap& message);
    QVariant isMine() const { return m_isMine; }
    void setIsMine(const QVariant& isMine);
    QString url() const { return m_url; }
    void setUrl(const QString& url);
    QString filename() const { return m_filename; }
    void setFilename(const QString& filename);

    bool mine() const;
    QString fileUrl() const;
    QString fileName() const;
    qint64 fileSize() const;
    QString extension() const { return fileExtension(fileName(), fileUrl()); }
    QString typeLabel() const { return typeInfo(extension()).label; }
    QString typeIcon() const { return typeInfo(extension()).icon; }
    QString gradientStart() const { return typeInfo(extension()).gradientStart; }
    QString gradientEnd() const { return typeInfo(extension()).gradientEnd; }
    bool installable() const { return typeInfo(extension()).installable; }
    QString metaLine() const;
    bool opening() const { return m_opening; }
    bool saving() const { return m_saving; }
    double progress() const { return m_progress; }

    // Rules on plain values.
    static QString formatSize(qint64 bytes);
    static QString fileExtension(const QString& name, const QString& url);
    // The name a download is written under: the shown name when it ends in the file's own
    // extension, else the file's own name from its address. A title ("Field guide") saved
    // as it stands would lose the extension, and a file without one is neither opened by its
    // program nor judged safe to open.
    static QString savedName(const QString& name, const QString& url);
    static FileTypeInfo typeInfo(const QString& extension);
    static QString mimeType(const QString& extension);
    Q_INVOKABLE static QString suggestedApp(const QString& extension);

    // OPEN / INSTALL and SAVE with the card's own URL, name and extension.
    Q_INVOKABLE void open();
    Q_INVOKABLE void save();
    // The action of the "Saved: " snack bar: opens the saved file when it is safe to.
    Q_INVOKABLE void openSaved(const QString& path);
    // The action of the unsafe-file warning.
    Q_INVOKABLE void showInFolder(const QString& path);

    // The operations behind the above; public so that tests can await them.
    QCoro::Task<void> handleDownload(QString url, QString name, QString extension);
    QCoro::Task<void> handleOpen(QString url, QString name, QString extension, bool installable);

Q_SIGNALS:
    void inputsChanged();
    void busyChanged();
    void progressChanged();
    // A snack bar; with an action it stays until used or dismissed (durationMs 0).
    void snackRequested(const QString& text, const QString& actionLabel, const QString& actionPath,
                        int durationMs);
    // No program opened the file of that extension.
    void noAppDialogRequested(const QString& extension);
    // The file is not a document, picture, audio or video: it is not opened, only shown in its
    // folder if the user goes on.
    void unsafeFileWarningRequested(const QString& path);

private:
    QCoro::Task<AttachmentDownloads::Result> downloadToPublic(QString name, QString url);
    void setProgress(double progress);
    void openFile(const QString& path, const QString& extension);

    ServicesContext m_services;
    AttachmentDownloads m_downloads;
    QVariantMap m_message;
    QVariant m_isMine;
    QString m_url;
    QString m_filename;
    bool m_opening = false;
    bool m_saving = false;
    double m_progress = -1;
};

} // namespace korvantis
