#include "features/forward/forward_rules.h"

#include "features/chat/composer/send_permission.h"
#include "utils/row_values.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace korvantis::forward {

namespace {

constexpr int BannerLimit = 80;

// The last path segment of a URL or path, without query or fragment.
QString baseNameOf(const QString& media)
{
    const QUrl url(media);
    const QString path = url.isValid() && !url.scheme().isEmpty() ? url.path() : media;
    return QFileInfo(path).fileName();
}

} // namespace

IncomingSharePayload payloadFrom(const QVariantMap& map)
{
    IncomingSharePayload payload;
    if (!isMissing(map.value(u"mimeType"_s)))
        payload.mimeType = textValue(map.value(u"mimeType"_s));
    payload.messageText = textOf(map, u"messageText"_s);
    for (const QVariant& file : map.value(u"files"_s).toList())
        payload.files.append(textValue(file));
    payload.messageType = textOf(map, u"messageType"_s).trimmed();
    payload.fileName = textOf(map, u"fileName"_s).trimmed();
    payload.profileId = textOf(map, u"profileId"_s).trimmed();
    return payload;
}

QString mediaOf(const IncomingSharePayload& payload)
{
    return payload.files.isEmpty() ? QString() : payload.files.first();
}

std::optional<QVariantMap> targetFrom(const QVariantMap& membership, const QString& userId)
{
    const QVariant embedded = membership.value(u"communities"_s);
    if (embedded.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap community = embedded.toMap();
    const QVariant canSend = community.value(u"can_send_messages"_s);
    if (!isMissing(canSend) && !isTrue(canSend))
        return std::nullopt;
    if (isTrue(membership.value(u"is_banned"_s)))
        return std::nullopt;

    chat::PermissionInputs inputs;
    inputs.me = userId;
    inputs.identityIds = {userId};
    inputs.community = community;
    QVariantMap member = membership;
    member.remove(u"communities"_s);
    inputs.memberRows = {member};
    if (!chat::decideSendPermission(inputs).canSendMessages)
        return std::nullopt;

    const QString id = textOf(community, u"id"_s);
    return QVariantMap{
        {u"id"_s, id.isEmpty() ? textOf(membership, u"community_id"_s) : id},
        {u"name"_s, textOf(community, u"name"_s)},
        {u"slug"_s, textOf(community, u"slug"_s)},
        {u"avatar_url"_s, textOf(community, u"avatar_url"_s)},
    };
}

QVariantList filtered(const QVariantList& entries, const QString& query)
{
    if (query.isEmpty())
        return entries;
    QVariantList shown;
    for (const QVariant& entry : entries) {
        const QVariantMap row = entry.toMap();
        if (textOf(row, u"name"_s).toLower().contains(query) ||
            textOf(row, u"slug"_s).toLower().contains(query))
            shown.append(entry);
    }
    return shown;
}

QString kindForMime(const QString& mimeType)
{
    const QString lower = mimeType.trimmed().toLower();
    if (lower.startsWith(u"video/"_s))
        return u"video"_s;
    if (lower.startsWith(u"audio/"_s))
        return u"audio"_s;
    if (lower.startsWith(u"image/"_s))
        return u"image"_s;
    return u"file"_s;
}

ForwardedKind forwardedKind(const IncomingSharePayload& payload)
{
    const QString media = mediaOf(payload);
    if (media.trimmed().isEmpty())
        return {u"text"_s, {}};
    const QString name = payload.fileName.isEmpty() ? baseNameOf(media) : payload.fileName;
    QString type = payload.messageType;
    if (type.isEmpty() || type == u"text"_s) {
        QString mime = payload.mimeType.value_or(QString()).trimmed();
        // "text/plain" is what the chat hands over for a message without media.
        if (mime.isEmpty() || mime == u"text/plain"_s)
            mime = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
        type = kindForMime(mime);
    }
    // A name the chat knows is kept for any kind; a file without one takes its locator's.
    return {type, type == u"file"_s || !payload.fileName.isEmpty() ? name : QString()};
}

QJsonObject forwardedRow(const QString& communityId, const QString& senderId,
                         const IncomingSharePayload& payload)
{
    const ForwardedKind kind = forwardedKind(payload);
    const QString media = mediaOf(payload);
    QJsonObject row{
        {u"community_id"_s, communityId},
        {u"sender_id"_s, senderId},
        {u"message_text"_s, payload.messageText},
        {u"message_type"_s, kind.messageType},
        {u"media_url"_s, kind.messageType == u"text"_s ? QJsonValue() : QJsonValue(media)},
        {u"is_forwarded"_s, true},
        {u"metadata"_s, QJsonObject{{u"forwarded_label"_s, u"Forwarded message"_s}}},
    };
    if (!kind.fileName.isEmpty())
        row.insert(u"attachment_metadata"_s, QJsonObject{{u"filename"_s, kind.fileName}});
    return row;
}

QString bannerText(const QString& text)
{
    return text.size() > BannerLimit ? text.left(BannerLimit) + u"…"_s : text;
}

QString communityCount(int count)
{
    return count == 1 ? u"1 community"_s : u"%1 communities"_s.arg(count);
}

QString resultText(int succeeded, int attempted)
{
    if (succeeded <= 0)
        return {};
    if (succeeded == attempted)
        return u"Message forwarded to "_s + communityCount(succeeded);
    return u"Forwarded to %1 of %2"_s.arg(succeeded).arg(communityCount(attempted));
}

} // namespace korvantis::forward
