#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQmlIntegration>
#include <variant>

namespace korvantis {

// Fetches a drop's file for the file viewer into the preview cache (the user's cache folder's
// korvantis_cache/<kind>, owner-only) and reports the local copy; a later preview of the same
// name replaces it. The body streams to disk, up to MaxPreviewBytes.
class FilePreviewer : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    using QObject::QObject;

    bool busy() const { return m_busy; }
    // Ends in ready() or failed() ("Preview error: " and the failure).
    Q_INVOKABLE void preview(const QString& url, const QString& fileName);
    QCoro::Task<void> previewTask(QString url, QString fileName);

    static constexpr qint64 MaxPreviewBytes = 512LL * 1024 * 1024;
    // The size over which a preview fails (tests lower it).
    void setMaxBytes(qint64 maxBytes) { m_maxBytes = maxBytes; }

Q_SIGNALS:
    void ready(const QString& filePath, const QString& fileName);
    void failed(const QString& message);
    void busyChanged();

private:
    bool m_busy = false;
    qint64 m_maxBytes = MaxPreviewBytes;
};

} // namespace korvantis
