#pragma once

#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStringListModel>
#include <QUrl>
#include <QtQmlIntegration>

namespace korvantis {

// The file viewer page's state: which body renders the local copy, and the text or entry list
// read for the text, Markdown, DOCX and ZIP bodies (off the UI thread; an answer for a file no
// longer shown is dropped).
class FileViewerState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath NOTIFY fileChanged)
    // The file as a URL for the viewers, its path encoded ("#" or "%" in a name stay the name).
    Q_PROPERTY(QUrl fileUrl READ fileUrl NOTIFY fileChanged)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileChanged)
    Q_PROPERTY(QString extension READ extension NOTIFY fileChanged)
    // "pdf", "image", "video", "audio", "text", "docx", "zip", "markdown" or "other".
    Q_PROPERTY(QString bodyKind READ bodyKind NOTIFY fileChanged)
    Q_PROPERTY(QString iconName READ iconName NOTIFY fileChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY contentChanged)
    Q_PROPERTY(QString text READ text NOTIFY contentChanged)
    // The archive's entry names (role "display"), owned by the state.
    Q_PROPERTY(QAbstractItemModel* entries READ entriesModel CONSTANT)
    Q_PROPERTY(QString error READ error NOTIFY contentChanged)
    // Set when only part of the file is shown ("Showing the first 1 MB").
    Q_PROPERTY(QString notice READ notice NOTIFY contentChanged)

public:
    explicit FileViewerState(QObject* parent = nullptr);
    FileViewerState(ServicesContext services, QObject* parent = nullptr);

    QString filePath() const { return m_filePath; }
    void setFilePath(const QString& path);
    QUrl fileUrl() const { return m_filePath.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_filePath); }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& name);
    QString extension() const;
    QString bodyKind() const;
    QString iconName() const;
    bool loading() const { return m_loading; }
    QString text() const { return m_text; }
    QStringList entries() const { return m_entries.stringList(); }
    QAbstractItemModel* entriesModel() { return &m_entries; }
    QString error() const { return m_error; }
    QString notice() const { return m_notice; }

    // Reads the file again for its body (text, Markdown, DOCX, ZIP); others need no reading.
    Q_INVOKABLE void reload();
    // Opens the file with its default program: "opened", "notAllowed" (not a document,
    // picture, audio or video) or "failed".
    Q_INVOKABLE QString openExternally();

    // The running read (tests await it).
    QCoro::Task<void> reloadTask();

Q_SIGNALS:
    void fileChanged();
    void contentChanged();

private:
    ServicesContext m_services;
    QString m_filePath;
    QString m_fileName;
    bool m_loading = true;
    QString m_text;
    QStringListModel m_entries;
    QString m_error;
    QString m_notice;
    quint64 m_serial = 0;

public:
    // Takes the context of the `services` holder.
    void setServices(ServicesContext services) override;
};

} // namespace korvantis
