/*
 * Stores each account's entries as a JSON object that also holds the account id, since the hashed
 * file name cannot be turned back into it. Writing, removing and reading back all derive the path
 * through pathOf(), so they agree on the name. With an empty folder each operation returns without
 * touching the disk.
 */
#include "platform/account_files.h"

#include "utils/logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

AccountFiles::AccountFiles(QString folder) : m_folder(std::move(folder))
{
    if (m_folder.isEmpty())
        return;
    QDir dir(m_folder);
    // Only a folder made here gets these permissions; an existing one keeps its own. The execute
    // bit lets the owner enter the folder.
    if (!dir.exists() && dir.mkpath(u"."_s))
        QFile::setPermissions(m_folder, OwnerOnly | QFile::ExeOwner);
}

QHash<QString, QJsonArray> AccountFiles::readAll() const
{
    QHash<QString, QJsonArray> entries;
    if (m_folder.isEmpty())
        return entries;
    const QDir dir(m_folder);
    for (const QString& name : dir.entryList({u"*.json"_s}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        const QString account = root.value(u"account"_s).toString();
        // Text that does not parse gives an empty object, so its account is empty and it is
        // skipped here.
        if (account.isEmpty() || pathOf(account) != file.fileName())
            continue;
        entries.insert(account, root.value(u"entries"_s).toArray());
    }
    return entries;
}

QString AccountFiles::pathOf(const QString& account) const
{
    const QByteArray name =
        QCryptographicHash::hash(account.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(m_folder).filePath(QString::fromLatin1(name) + u".json"_s);
}

void AccountFiles::write(const QString& account, const QJsonArray& entries) const
{
    if (m_folder.isEmpty() || account.isEmpty())
        return;
    const QString path = pathOf(account);
    if (entries.isEmpty()) {
        QFile::remove(path);
        return;
    }
    QSaveFile file(path);
    // Permissions are set before the entries are written, so they never lie in a file others can
    // read. Returning without commit() leaves the earlier file as it was.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(OwnerOnly)) {
        qCWarning(lcSession).noquote() << "cannot write" << path << file.errorString();
        return;
    }
    file.write(QJsonDocument(QJsonObject{{u"account"_s, account}, {u"entries"_s, entries}})
                   .toJson(QJsonDocument::Compact));
    // commit() also fails when the write before it failed, so this one check covers both.
    if (!file.commit())
        qCWarning(lcSession).noquote() << "cannot write" << path << file.errorString();
}

void AccountFiles::remove(const QString& account) const
{
    if (!m_folder.isEmpty() && !account.isEmpty())
        QFile::remove(pathOf(account));
}

} // namespace korvantis
