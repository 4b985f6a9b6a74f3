#pragma once

#include <QHash>
#include <QJsonArray>
#include <QString>

namespace korvantis {

// What accounts keep across a restart, one file per account in a folder: named by a hash of the
// account id (the id never becomes a path of its own), owner-only, and replaced whole, so a write
// cut short leaves the last one. A file that is torn, or does not name the account its name is
// made from, gives nothing and costs no other account's.
class AccountFiles
{
public:
    // Files in `folder` (made owner-only when missing); an empty folder keeps nothing on disk.
    explicit AccountFiles(QString folder);

    bool onDisk() const { return !m_folder.isEmpty(); }
    // Each account's entries as last written.
    QHash<QString, QJsonArray> readAll() const;
    // Replaces the account's entries; none removes its file.
    void write(const QString& account, const QJsonArray& entries) const;
    void remove(const QString& account) const;

private:
    QString pathOf(const QString& account) const;

    QString m_folder;
};

} // namespace korvantis
