/*
 * Keeps the key-value pairs in memory and mirrors them to one JSON file. Each operation first
 * loads the file if that has not been done; set() and remove() then change the map and save all of
 * it, undoing the change in memory if saving reports an error. None of the coroutines awaits
 * anything, so each runs from load to save without another call on the same thread coming between.
 */
#include "file_secure_store.h"

#include "utils/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
} // namespace

FileSecureStore::FileSecureStore(QString path) : m_path(std::move(path)) {}

void FileSecureStore::ensureLoaded()
{
    if (m_loaded)
        return;
    // Set before reading, so the file is read at most once, even when that fails.
    m_loaded = true;
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcSecureStore) << "cannot read the secure store file:" << file.errorString();
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject()) {
        // A damaged file must not block the program: start empty; the next write replaces it.
        qCWarning(lcSecureStore) << "the secure store file is not a JSON object; starting empty";
        return;
    }
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            m_values.insert(it.key(), it.value().toString());
    }
}

QString FileSecureStore::save()
{
    const QFileInfo info(m_path);
    QDir dir = info.absoluteDir();
    if (!dir.exists()) {
        if (!dir.mkpath(u"."_s))
            return u"cannot create the directory of the secure store file"_s;
        // Only a folder created here is restricted; the owner's execute bit is needed to enter it.
        QFile::setPermissions(dir.absolutePath(), OwnerOnly | QFileDevice::ExeOwner);
    }
    QJsonObject object;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        object.insert(it.key(), it.value());

    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The temporary file gets the final permissions before any secret is written into it.
    file.setPermissions(OwnerOnly);
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    // The old file stays in place until commit() succeeds; a failed write above also surfaces
    // here.
    if (!file.commit())
        return file.errorString();
    if (!QFile::setPermissions(m_path, OwnerOnly))
        return u"cannot restrict the permissions of the secure store file"_s;
    return {};
}

QCoro::Task<SecureStore::Reply> FileSecureStore::get(QString key)
{
    ensureLoaded();
    const auto it = m_values.constFind(key);
    co_return Reply{true, it == m_values.cend() ? std::nullopt : std::optional(*it), {}};
}

QCoro::Task<SecureStore::Reply> FileSecureStore::set(QString key, QString value)
{
    ensureLoaded();
    // The optional tells an absent key from one stored as an empty string, since undoing removes
    // the first and restores the second.
    const auto previous = m_values.constFind(key) == m_values.cend()
                              ? std::nullopt
                              : std::optional(m_values.value(key));
    m_values.insert(key, value);
    if (const QString error = save(); !error.isEmpty()) {
        if (previous)
            m_values.insert(key, *previous);
        else
            m_values.remove(key);
        co_return failure(error);
    }
    co_return Reply{};
}

QCoro::Task<SecureStore::Reply> FileSecureStore::remove(QString key)
{
    ensureLoaded();
    const auto it = m_values.constFind(key);
    // Removing an absent key succeeds without rewriting the file.
    if (it == m_values.cend())
        co_return Reply{};
    // Copied first, because the iterator is no longer valid once the key is removed.
    const QString previous = *it;
    m_values.remove(key);
    if (const QString error = save(); !error.isEmpty()) {
        m_values.insert(key, previous);
        co_return failure(error);
    }
    co_return Reply{};
}

} // namespace korvantis
