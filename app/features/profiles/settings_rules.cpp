#include "features/profiles/settings_rules.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace korvantis::settings_rules {

QString profileIdOf(const QVariantMap& account)
{
    const QVariant id = account.value(u"profile_id"_s);
    return id.isNull() ? QString() : id.toString();
}

QString shownPhoto(const QVariantMap& row)
{
    const QVariant profileUrl = row.value(u"profile_url"_s);
    if (profileUrl.isValid() && !profileUrl.isNull())
        return profileUrl.toString();
    const QVariant avatarUrl = row.value(u"avatar_url"_s);
    return avatarUrl.isNull() ? QString() : avatarUrl.toString();
}

QString inviteText(const QString& host, const QString& profileId)
{
    return u"Join me on Velto! https://"_s + host + u"/invite/"_s + profileId;
}

ImageUpload imageUpload(const QString& fileName, const QByteArray& bytes)
{
    const QMimeType type = QMimeDatabase().mimeTypeForData(bytes);
    if (!type.name().startsWith(u"image/"_s))
        return {};
    static const QRegularExpression plain(u"^[A-Za-z0-9]{1,8}$"_s);
    QString extension = QFileInfo(fileName).suffix();
    if (!plain.match(extension).hasMatch())
        extension = type.preferredSuffix();
    return {true, extension, type.name()};
}

QString photoPath(const QString& profileId, const QString& extension)
{
    return u"avatars/"_s + profileId + u"/profile."_s + extension;
}

QString bannerPath(const QString& profileId, qint64 epochMs, const QString& extension)
{
    return u"banners/"_s + profileId + u'_' + QString::number(epochMs) + u'.' + extension.toLower();
}

int nextLinkSortOrder(const QVariantList& links)
{
    int next = 0;
    for (const QVariant& link : links) {
        const QVariant order = link.toMap().value(u"sort_order"_s);
        if (!order.isNull() && order.isValid())
            next = std::max(next, order.toInt() + 1);
    }
    return next;
}

} // namespace korvantis::settings_rules
