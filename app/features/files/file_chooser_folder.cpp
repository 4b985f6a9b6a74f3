#include "file_chooser_folder.h"

#include "platform/preferences_store.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

QStandardPaths::StandardLocation locationOf(const QString& kind)
{
    if (kind == "pictures"_L1)
        return QStandardPaths::PicturesLocation;
    if (kind == "music"_L1)
        return QStandardPaths::MusicLocation;
    return QStandardPaths::DocumentsLocation;
}

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

FileChooserFolder::FileChooserFolder(QObject* parent) : ServicesUser(parent) {}

void FileChooserFolder::setServices(ServicesContext services)
{
    m_services = std::move(services);
    Q_EMIT folderChanged();
}

void FileChooserFolder::setKind(const QString& kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    Q_EMIT folderChanged();
}

QUrl FileChooserFolder::folder() const
{
    if (PreferencesStore* preferences = m_services.preferences()) {
        const QString last = preferences->stringValue(QString::fromLatin1(LastFolderKey));
        if (isFolder(last))
            return QUrl::fromLocalFile(last);
    }
    // The standard folder may not exist (a fresh account): the home folder always does.
    const QString standard = QStandardPaths::writableLocation(locationOf(m_kind));
    return QUrl::fromLocalFile(isFolder(standard) ? standard : QDir::homePath());
}

void FileChooserFolder::remember(const QUrl& chosenFile)
{
    PreferencesStore* preferences = m_services.preferences();
    if (!preferences || !chosenFile.isLocalFile())
        return;
    const QString folder = QFileInfo(chosenFile.toLocalFile()).absolutePath();
    if (!isFolder(folder))
        return;
    preferences->setValue(QString::fromLatin1(LastFolderKey), folder);
    Q_EMIT folderChanged();
}

} // namespace korvantis
