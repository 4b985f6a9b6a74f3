#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQmlIntegration>
#include <variant>

namespace korvantis {

// Fetches a drop's file for the file viewer into the preview cache (the temporary folder's
// korvantis_cache/<kind>) and reports the local copy; a later preview of the same name
// replaces it.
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

    // Writes the bytes as the cached copy of the file name; its path, or an error text.
    static std::variant<QString, QString> writeCacheCopy(const QByteArray& bytes,
                                                         const QString& fileName);

Q_SIGNALS:
    void ready(const QString& filePath, const QString& fileName);
    void failed(const QString& message);
    void busyChanged();

private:
    bool m_busy = false;
};

} // namespace korvantis
