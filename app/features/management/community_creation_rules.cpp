/*
 * Pure rules behind creating a community: they derive the handle, check the form, settle who owns
 * the community, name and type its picture, and filter the chosen members. Nothing here keeps
 * state or calls a backend, so the same input gives the same answer. Validation goes through
 * effectiveHandle, so the handle that is checked is the one the community gets.
 */
#include "community_creation_rules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMimeDatabase>

using namespace Qt::StringLiterals;

namespace korvantis::creation {

QString generateHandle(const QString& name)
{
    const QString lower = name.trimmed().toLower();
    QString handle;
    handle.reserve(lower.size());
    for (const QChar c : lower) {
        // Letters outside a-z are dropped, not transliterated: "Café Club 7" gives "cafclub7", and
        // a name wholly in another script gives "".
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            handle.append(c);
    }
    return handle;
}

QString effectiveHandle(const QString& typedHandle, const QString& name)
{
    const QString typed = typedHandle.trimmed();
    return typed.isEmpty() ? generateHandle(name) : typed;
}

QString validationError(const QString& name, const QString& typedHandle)
{
    const QString trimmedName = name.trimmed();
    if (trimmedName.size() < 3)
        return u"Community name must be at least 3 characters."_s;
    // A name can pass while its handle fails: "C++" has 3 characters but gives the handle "c".
    if (effectiveHandle(typedHandle, trimmedName).size() < 3)
        return u"Handle must be at least 3 characters."_s;
    return {};
}

std::optional<QString> ownerWithoutLookup(const QString& profileId, const QString& sessionUserId)
{
    const QString given = profileId.trimmed();
    if (!given.isEmpty())
        return given;
    if (!sessionUserId.isEmpty())
        return sessionUserId;
    return std::nullopt;
}

QString ownerFromSavedAccounts(const QJsonValue& answer)
{
    const QJsonArray rows = answer.toArray();
    if (rows.isEmpty() || !rows.first().isObject())
        return {};
    const QJsonValue id = rows.first().toObject().value(u"profile_id"_s);
    if (id.isString())
        return id.toString();
    // 17 significant digits keep a numeric id whole; the default of 6 would turn 1234567 into
    // "1.23457e+06".
    if (id.isDouble())
        return QString::number(id.toDouble(), 'g', 17);
    return {};
}

QString avatarExtension(const QString& fileName)
{
    const QString last = fileName.section(u'.', -1).toLower();
    // Without a dot, section() returns the whole name, so a file called just "png" would otherwise
    // count as having that extension.
    if (!fileName.contains(u'.'))
        return u"jpg"_s;
    if (last == u"png" || last == u"webp" || last == u"gif")
        return last;
    return u"jpg"_s;
}

std::optional<QString> avatarContentType(const QByteArray& bytes)
{
    static const QStringList accepted{u"image/png"_s, u"image/jpeg"_s, u"image/webp"_s,
                                      u"image/gif"_s};
    const QString type = QMimeDatabase().mimeTypeForData(bytes).name();
    if (!accepted.contains(type))
        return std::nullopt;
    return type;
}

QString avatarObjectPath(qint64 epochMilliseconds, const QString& extension)
{
    return u"profiles/community_%1.%2"_s.arg(epochMilliseconds).arg(extension);
}

QStringList membersToAdd(const QStringList& selected, const QString& ownerId)
{
    QStringList ids;
    for (const QString& id : selected) {
        if (id != ownerId)
            ids.append(id);
    }
    return ids;
}

} // namespace korvantis::creation
