#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace korvantis::chat {

// "video", "image", "audio" or "file", by the last extension of the name, lower-cased.
QString attachmentKindForFile(const QString& path);
// "" for none; under 1024 "N B"; under 1 MiB "N.N KB"; else "N.N MB".
QString formatAttachmentSize(std::optional<qint64> bytes);
// The last extension of the base name without its dot, upper-cased; "FILE" when there is none.
QString attachmentExtensionLabel(const QString& path);
// `recent` with the `picked` paths at its front in pick order, no path twice, at most
// RecentFiles::Kept entries.
QStringList rememberRecentFiles(QStringList recent, const QStringList& picked);

// The files picked through the attachment drawer, most recent first, for as long as the chat
// lives (never stored). The drawer shows the first Shown of them. Views that only need the file
// rules (kinds, sizes, labels) make one of their own.
class RecentFiles : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The rows the drawer shows: maps of path, url, name and kind.
    Q_PROPERTY(QVariantList shown READ shown NOTIFY changed)

public:
    static constexpr int Kept = 12;
    static constexpr int Shown = 6;

    explicit RecentFiles(QObject* parent = nullptr) : QObject(parent) {}

    QStringList paths() const { return m_paths; }
    QVariantList shown() const;

    Q_INVOKABLE void remember(const QStringList& picked);

    // For the drawer and the pre-send screen, from a local path or a file URL.
    Q_INVOKABLE static QString kindOf(const QString& path);
    // The size read from the disk now ("" when it cannot be read).
    Q_INVOKABLE static QString sizeText(const QString& path);
    Q_INVOKABLE static QString extensionLabel(const QString& path);
    Q_INVOKABLE static QString baseName(const QString& path);
    // Local paths of the picker's file URLs (entries that are not local files are left out).
    Q_INVOKABLE static QStringList localPaths(const QVariantList& urls);

Q_SIGNALS:
    void changed();

private:
    QStringList m_paths;
};

} // namespace korvantis::chat
