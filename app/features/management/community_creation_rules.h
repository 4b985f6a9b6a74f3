#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

namespace korvantis::creation {

// The handle a name gives: trimmed, lower case, only a-z and 0-9 kept (may be empty).
QString generateHandle(const QString& name);

// The handle the community gets: the typed handle, trimmed, as typed; else the name's handle.
QString effectiveHandle(const QString& typedHandle, const QString& name);

// Why the name and handle cannot be used ("" when they can): the name, trimmed, and the
// effective handle need at least 3 characters each; the name is checked first.
QString validationError(const QString& name, const QString& typedHandle);

// The owner when it is known without a lookup: the opener's profile id, trimmed, else the
// session's user id; none when both are empty.
std::optional<QString> ownerWithoutLookup(const QString& profileId, const QString& sessionUserId);
// The owner the saved-account procedure's answer names: the first row's profile_id as text;
// "" when the answer is no list, is empty, or its first row is no object or lacks the key.
QString ownerFromSavedAccounts(const QJsonValue& answer);

// The picture's file extension, from the file name only: "png", "webp", "gif", else "jpg".
QString avatarExtension(const QString& fileName);
// The picture's content type, from its bytes: image/png, image/jpeg, image/webp or image/gif;
// none for anything else, which is not uploaded.
std::optional<QString> avatarContentType(const QByteArray& bytes);
// "profiles/community_<milliseconds>.<extension>" in the public bucket.
QString avatarObjectPath(qint64 epochMilliseconds, const QString& extension);

// The chosen members the creation adds after the owner: in the order chosen, without the owner.
QStringList membersToAdd(const QStringList& selected, const QString& ownerId);

} // namespace korvantis::creation
