#include "moment_entry.h"

#include "features/chat/bubbles/bubble_rules.h"
#include "moment_details.h"
#include "utils/row_values.h"

using namespace Qt::StringLiterals;

namespace korvantis::moment {

MomentPlaybackEntry MomentPlaybackEntry::fromMap(const QVariantMap& map)
{
    MomentPlaybackEntry entry;
    entry.mediaUrl = textOf(map, u"mediaUrl"_s);
    entry.momentId = textOf(map, u"momentId"_s);
    entry.viewerId = textOf(map, u"viewerId"_s);
    entry.messageId = textOf(map, u"messageId"_s);
    entry.senderId = textOf(map, u"senderId"_s);
    entry.chatUserId = textOf(map, u"chatUserId"_s).trimmed();
    entry.caption = textOf(map, u"caption"_s).trimmed();
    entry.externalTitle = textOf(map, u"externalTitle"_s).trimmed();
    entry.inDropTitle = textOf(map, u"inDropTitle"_s).trimmed();
    entry.source = map.contains(u"source"_s) ? textOf(map, u"source"_s) : u"community"_s;
    entry.metadata = map.value(u"metadata"_s).toMap();
    return entry;
}

MomentPlaybackEntry MomentPlaybackEntry::fromChatRow(const QVariantMap& row,
                                                     const QString& chatUserId)
{
    const QVariantMap meta =
        jsonMapOrNull(row.value(u"attachment_metadata"_s)).value_or(QVariantMap());
    auto metaElseRow = [&](const QString& key) {
        const QString fromMeta = textOf(meta, key).trimmed();
        return fromMeta.isEmpty() ? textOf(row, key).trimmed() : fromMeta;
    };
    MomentPlaybackEntry entry;
    entry.mediaUrl = textOf(row, u"media_url"_s);
    if (entry.mediaUrl.isEmpty())
        entry.mediaUrl = textOf(row, u"file_url"_s);
    if (const int limit = chat::momentUnlockLimit(row); limit > 0)
        entry.mediaUrl += (entry.mediaUrl.contains(u'?') ? u"&"_s : u"?"_s) +
                          u"mock_locked=true&limit="_s + QString::number(limit);
    entry.momentId = textOf(row, u"moment_id"_s);
    entry.messageId = textOf(row, u"id"_s);
    entry.senderId = textOf(row, u"sender_id"_s);
    entry.chatUserId = chatUserId.trimmed();
    entry.caption = textOf(row, u"message_text"_s).trimmed();
    if (entry.caption.isEmpty())
        entry.caption = textOf(meta, u"caption"_s).trimmed();
    entry.externalTitle = metaElseRow(u"external_title"_s);
    entry.inDropTitle = metaElseRow(u"in_drop_title"_s);
    entry.source = u"community"_s;
    entry.metadata = meta;
    return entry;
}

QString stableKeyFor(const MomentPlaybackEntry& entry, const QString& fallback)
{
    if (const QString id = entry.momentId.trimmed(); !id.isEmpty())
        return id;
    if (const QString url = entry.mediaUrl.trimmed(); !url.isEmpty())
        return url;
    return fallback;
}

QVariantMap ResolvedMomentData::toMap() const
{
    return {
        {u"creatorId"_s, creatorId},
        {u"mediaUrl"_s, mediaUrl},
        {u"unlockRequiredCount"_s, unlockRequiredCount},
        {u"unlockRemainingCount"_s, unlockRemainingCount},
        {u"monetizeCount"_s, monetizeCount},
        {u"isLocked"_s, isLocked},
        {u"music"_s, music},
        {u"overlays"_s, overlays},
        {u"kind"_s, kind},
        {u"caption"_s, caption},
        {u"downloadsAllowed"_s, downloadsAllowed},
        {u"externalTitle"_s, externalTitle},
        {u"inDropTitle"_s, inDropTitle},
        {u"creatorAvatarUrl"_s, creatorAvatarUrl},
        {u"creatorName"_s, creatorName},
        {u"creatorVerified"_s, creatorVerified},
        {u"editorMetadata"_s, editorMetadata},
        {u"metadata"_s, metadata},
        {u"canvasBgColor"_s, canvasBgColor},
    };
}

} // namespace korvantis::moment
