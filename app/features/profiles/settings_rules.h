#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace korvantis::settings_rules {

// The profile id of the active account map, as text ("" without one).
QString profileIdOf(const QVariantMap& account);

// The photo a profile row or account map shows: profile_url unless that is absent or null, then
// avatar_url; "" for none. An empty profile_url therefore shows no photo.
QString shownPhoto(const QVariantMap& row);

// "Join me on Velto! https://<host>/invite/<profile id>".
QString inviteText(const QString& host, const QString& profileId);

// A picked image ready for the public bucket: the extension comes from the file name (letters
// and digits only, else the type's own), the content type from the bytes. Not an image: ok is
// false.
struct ImageUpload
{
    bool ok = false;
    QString extension;
    QString contentType;
};
ImageUpload imageUpload(const QString& fileName, const QByteArray& bytes);

QString photoPath(const QString& profileId, const QString& extension);
// A new object per banner, the extension lower-cased.
QString bannerPath(const QString& profileId, qint64 epochMs, const QString& extension);

// The sort_order of a new link: above every listed one (0 for the first).
int nextLinkSortOrder(const QVariantList& links);

} // namespace korvantis::settings_rules
