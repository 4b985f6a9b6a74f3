/*
 * Decides which picture references may be shown and gives an empty result for the rest. Each
 * accepted form of local reference ends in ownLocalImage, which checks the resolved file against
 * the program's writable folders, while web addresses get only a syntax check. Two of the
 * SafeImages methods wrap the free functions so that QML receives plain text.
 */
#include "safe_image.h"

#include "utils/row_values.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// Folders the program writes pictures to itself; nothing else on disk is shown.
bool insideOwnFolders(const QString& canonicalFile)
{
    static const QStandardPaths::StandardLocation locations[] = {
        QStandardPaths::AppDataLocation,
        QStandardPaths::AppLocalDataLocation,
        QStandardPaths::CacheLocation,
    };
    for (const QStandardPaths::StandardLocation location : locations) {
        const QString root = QDir(QStandardPaths::writableLocation(location)).canonicalPath();
        // A folder that does not exist has an empty canonical path, and with the slash added that
        // would match every absolute path. The slash itself keeps siblings out: root "/x/app" does
        // not accept "/x/app2/a.png".
        if (!root.isEmpty() && canonicalFile.startsWith(root + u'/'))
            return true;
    }
    return false;
}

QString trimmedText(const QVariant& value)
{
    return textValue(value).trimmed();
}

} // namespace

// Canonicalising resolves ".." and symlinks before the folder check, and fails for a missing
// file, so one test covers both.
QUrl ownLocalImage(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile() || !insideOwnFolders(canonical))
        return {};
    return QUrl::fromLocalFile(canonical);
}

QUrl safeImageProvider(const QVariant& reference)
{
    const QString text = trimmedText(reference);
    if (text.isEmpty())
        return {};
    if (text.startsWith("file://"_L1))
        return ownLocalImage(text.mid(7));
    if (text.startsWith("/data/"_L1) || text.startsWith("/storage/"_L1))
        return ownLocalImage(text);
    if (text.startsWith("http://"_L1) || text.startsWith("https://"_L1)) {
        const QUrl url(text);
        return url.isValid() ? url : QUrl();
    }
    return {};
}

QString getAccountAvatar(const QVariantMap& account)
{
    for (const QString& key : {u"profile_url"_s, u"avatar_url"_s}) {
        const QString value = trimmedText(account.value(key));
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString SafeImages::safeImageProvider(const QVariant& reference) const
{
    return korvantis::safeImageProvider(reference).toString();
}

QString SafeImages::getAccountAvatar(const QVariant& account) const
{
    return korvantis::getAccountAvatar(account.toMap());
}

QString SafeImages::assetImage(const QVariant& path) const
{
    const QString text = trimmedText(path);
    // The file check needs the ":/" resource form and QML the "qrc:/" one: "assets/3.png" is
    // looked up as ":/korvantis/assets/3.png" and returned as "qrc:/korvantis/assets/3.png".
    if (text.isEmpty() || !QFileInfo(u":/korvantis/"_s + text).isFile())
        return {};
    return u"qrc:/korvantis/"_s + text;
}

} // namespace korvantis
