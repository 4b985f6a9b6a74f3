#include "moment_details.h"

#include "moment_media.h"
#include "utils/network_url.h"
#include "utils/row_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvantis::moment {

namespace {

// The first candidate that is not empty once normalised.
QString firstUrl(std::initializer_list<QVariant> candidates)
{
    for (const QVariant& candidate : candidates)
        if (const QString url = normalizeNetworkUrl(textValue(candidate)); !url.isEmpty())
            return url;
    return {};
}

// The first value that is present (neither absent nor null).
QVariant firstPresent(std::initializer_list<QVariant> values)
{
    for (const QVariant& value : values)
        if (!isMissing(value))
            return value;
    return {};
}

QVariant valueIn(const std::optional<QVariantMap>& map, const QString& key)
{
    return map ? map->value(key) : QVariant();
}

bool nonEmptyList(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantList && !value.toList().isEmpty();
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<QVariantList> jsonListOrNull(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList();
    const QString text = textValue(value).trimmed();
    if (text.isEmpty() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isArray())
        return std::nullopt;
    return document.array().toVariantList();
}

std::optional<QVariantMap> jsonMapOrNull(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    const QString text = textValue(value).trimmed();
    if (text.isEmpty() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object().toVariantMap();
}

QString cdnUrl(const QString& cdnBase, const QString& key)
{
    QString path = key.trimmed();
    if (path.isEmpty())
        return {};
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    QString base = cdnBase.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    if (!base.contains("://"_L1))
        base.prepend("https://"_L1);
    return base + u'/' + path;
}

QVariantMap assetItem(const QVariantMap& row, const QString& cdnBase)
{
    const QString key = textOf(row, u"r2_key"_s).trimmed();
    const QVariantMap m = row.value(u"metadata"_s).toMap();
    auto rowElseMeta = [&](const QString& column) {
        return firstPresent({row.value(column), m.value(column)});
    };
    QVariant url = m.value(u"url"_s);
    if (textValue(url).isEmpty())
        url = key.isEmpty() ? QString() : cdnUrl(cdnBase, key);
    QVariantMap item;
    item.insert(u"url"_s, normalizeNetworkUrl(textValue(url)));
    item.insert(u"asset_type"_s, rowElseMeta(u"asset_type"_s));
    item.insert(u"filename"_s, firstPresent({m.value(u"filename"_s),
                                             row.value(u"custom_link_name"_s), u"Drop Item"_s}));
    item.insert(u"mime_type"_s, rowElseMeta(u"mime_type"_s));
    item.insert(u"moment_type"_s,
                firstPresent({row.value(u"asset_type"_s), m.value(u"moment_type"_s), u"file"_s}));
    item.insert(u"r2_key"_s, key);
    item.insert(u"is_link"_s, firstPresent({row.value(u"is_link"_s), false}));
    item.insert(u"link_data"_s, rowElseMeta(u"link_data"_s));
    item.insert(u"show_link_bg"_s, firstPresent({row.value(u"show_link_bg"_s), true}));
    item.insert(u"custom_link_name"_s, row.value(u"custom_link_name"_s));
    for (const auto& column : {u"text_font_family"_s, u"text_color"_s, u"position"_s,
                               u"transform"_s, u"canvas_bg_color"_s})
        item.insert(column, rowElseMeta(column));
    item.insert(u"is_text_bold"_s,
                firstPresent({row.value(u"is_text_bold"_s), m.value(u"is_text_bold"_s), false}));
    item.insert(u"text"_s, m.value(u"text"_s));
    item.insert(u"overlays"_s, m.value(u"overlays"_s));
    item.insert(u"editor_metadata"_s, m.value(u"editor_metadata"_s));
    return item;
}

QString assetMediaUrl(const QVariantList& rows, const QString& cdnBase)
{
    for (const QVariant& value : rows) {
        if (value.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap row = value.toMap();
        const QString key = textOf(row, u"r2_key"_s).trimmed();
        // The address the row was stored with wins: a file on the local upload worker has no
        // copy under the CDN.
        const QString stored = textOf(row.value(u"metadata"_s).toMap(), u"url"_s).trimmed();
        if ((key.isEmpty() && stored.isEmpty()) || key.startsWith("text-drop:"_L1) ||
            textOf(row, u"mime_type"_s).toLower() == "application/json"_L1)
            continue;
        return normalizeNetworkUrl(stored.isEmpty() ? cdnUrl(cdnBase, key) : stored);
    }
    return {};
}

QVariantList overlaysFromRow(const QVariantMap& row, const std::optional<QVariantMap>& meta,
                             const std::optional<QVariantMap>& editor)
{
    if (const auto combined = jsonListOrNull(row.value(u"moment_overlays"_s));
        combined && !combined->isEmpty())
        return *combined;
    QVariantList overlays;
    for (const auto& column :
         {u"moment_text_overlays"_s, u"moment_sticker_overlays"_s, u"moment_drawing_overlays"_s})
        if (const auto list = jsonListOrNull(row.value(column)))
            overlays += *list;
    for (const QVariant& layers : {valueIn(editor, u"layers"_s), valueIn(meta, u"layers"_s)})
        if (nonEmptyList(layers))
            overlays += layers.toList();
    if (const auto crop = jsonMapOrNull(row.value(u"moment_crop"_s)))
        overlays.append(*crop);
    return overlays;
}

int unlockLimit(const QVariantMap& row, const QString& entryUrl)
{
    const int stored = int(countOf(row.value(u"monetize_to_watch_limit"_s)));
    if (stored != 0 || !hasLockMarker(entryUrl))
        return stored;
    return std::max(0, lockMarkerLimit(entryUrl).value_or(0));
}

KindAndEditor kindAndEditor(const QVariantMap& row, const std::optional<QVariantMap>& meta,
                            const std::optional<QVariantMap>& editor, const QVariantList& items)
{
    KindAndEditor result;
    QString kind = textValue(firstPresent({row.value(u"drop_type"_s), valueIn(meta, u"drop_type"_s),
                                           valueIn(editor, u"drop_type"_s)}))
                       .trimmed()
                       .toLower();
    if (kind != u"text" && kind != u"link") {
        const bool hasElements = nonEmptyList(valueIn(editor, u"elements"_s)) ||
                                 nonEmptyList(valueIn(editor, u"layers"_s)) ||
                                 nonEmptyList(valueIn(editor, u"overlays"_s));
        if (hasElements)
            kind = isTrue(valueIn(editor, u"is_link"_s)) ? u"link"_s : u"text"_s;
        else
            kind = textValue(firstPresent({row.value(u"moment_type"_s), row.value(u"media_type"_s),
                                           u"browse"_s}))
                       .trimmed()
                       .toLower();
    }
    result.kind = kind.isEmpty() ? u"browse"_s : kind;
    result.editor = editor;
    if ((kind != u"text" && kind != u"link") || items.isEmpty())
        return result;

    QVariantMap item = items.first().toMap();
    for (const QVariant& candidate : items) {
        const QVariantMap map = candidate.toMap();
        const QString type =
            textValue(firstPresent({map.value(u"asset_type"_s), map.value(u"moment_type"_s)}))
                .toLower();
        if (type == kind) {
            item = map;
            break;
        }
    }
    const auto assetEditor = jsonMapOrNull(item.value(u"editor_metadata"_s));
    if (assetEditor && !nonEmptyList(valueIn(editor, u"elements"_s))) {
        QVariantMap merged = editor.value_or(*assetEditor);
        for (auto it = assetEditor->cbegin(); it != assetEditor->cend(); ++it)
            merged.insert(it.key(), it.value());
        result.editor = merged;
    } else if (!editor) {
        const QVariant overlays = item.value(u"overlays"_s);
        if (overlays.typeId() == QMetaType::QVariantList) {
            QVariantMap built{{u"elements"_s, overlays},
                              {u"layers"_s, overlays},
                              {u"overlays"_s, overlays},
                              {u"canvas_bg_color"_s, item.value(u"canvas_bg_color"_s)},
                              {u"is_link"_s, kind == u"link"}};
            if (!isMissing(item.value(u"link_data"_s)))
                built.insert(u"link_data"_s, item.value(u"link_data"_s));
            result.editor = built;
        } else {
            result.editor = std::nullopt;
        }
    }
    return result;
}

DetailsOutcome buildDetails(const DetailsInput& input)
{
    const QVariantMap& row = input.row;
    const MomentPlaybackEntry& entry = input.entry;
    ResolvedMomentData details;
    details.creatorId =
        textValue(firstPresent({row.value(u"user_id"_s), entry.senderId})).trimmed();

    std::optional<QVariantMap> meta = jsonMapOrNull(row.value(u"attachment_metadata"_s));
    if (!meta)
        meta = jsonMapOrNull(row.value(u"metadata"_s));
    const std::optional<QVariantMap> editor = jsonMapOrNull(row.value(u"editor_metadata"_s));
    for (const auto& key : {u"elements"_s, u"layers"_s, u"overlays"_s}) {
        const QVariant value = valueIn(editor, key);
        if (!isMissing(value) && value.typeId() != QMetaType::QVariantList)
            return {std::nullopt, u"editor metadata "_s + key + u" is not a list"_s};
    }

    for (const QVariant& candidate :
         {row.value(u"moment_music"_s), valueIn(meta, u"moment_music"_s), valueIn(meta, u"music"_s),
          valueIn(editor, u"music"_s)}) {
        if (const auto music = jsonMapOrNull(candidate)) {
            details.music = *music;
            break;
        }
    }
    details.overlays = overlaysFromRow(row, meta, editor);

    const QVariant base = firstPresent({row.value(u"media_url"_s), entry.mediaUrl});
    const QString metaKey = textValue(valueIn(meta, u"r2_key"_s));
    details.mediaUrl =
        firstUrl({firstUrl({row.value(u"feed_url"_s), valueIn(meta, u"feed_url"_s)}),
                  firstUrl({row.value(u"hd_url"_s), valueIn(meta, u"hd_url"_s), base}),
                  valueIn(meta, u"media_url"_s), valueIn(meta, u"file_url"_s), base,
                  firstUrl({row.value(u"thumb_url"_s), valueIn(meta, u"preview_url"_s),
                            valueIn(meta, u"thumb_url"_s)}),
                  input.assetMediaUrl, cdnUrl(input.cdnBase, metaKey), entry.mediaUrl});

    const int limit = unlockLimit(row, entry.mediaUrl);
    details.unlockRequiredCount = std::clamp(limit, 0, 5);
    details.monetizeCount = 0;
    details.unlockRemainingCount =
        std::clamp(details.unlockRequiredCount - details.monetizeCount, 0, 5);
    details.isLocked =
        details.unlockRequiredCount >= 1 && details.monetizeCount < details.unlockRequiredCount;

    if (!input.items.isEmpty()) {
        QVariantMap withItems = meta.value_or(QVariantMap());
        withItems.insert(u"items"_s, input.items);
        meta = withItems;
    }
    const KindAndEditor kind = kindAndEditor(row, meta, editor, input.items);
    details.kind = kind.kind;
    details.editorMetadata = kind.editor ? QVariant(*kind.editor) : QVariant();
    details.metadata = meta ? QVariant(*meta) : QVariant();

    const std::optional<QVariantMap> editorMeta = jsonMapOrNull(valueIn(kind.editor, u"meta"_s));
    const QVariant background = firstPresent({valueIn(meta, u"canvas_bg_color"_s),
                                              valueIn(kind.editor, u"canvas_bg_color"_s),
                                              valueIn(editorMeta, u"canvas_bg_color"_s)});
    if (!isMissing(background) && !isNumber(background))
        return {std::nullopt, u"canvas_bg_color is not a number"_s};
    details.canvasBgColor =
        std::clamp(isMissing(background) ? 1 : int(background.toDouble()), 1, 3);

    if (details.isTextOrLink())
        details.mediaUrl.clear();
    details.caption = textValue(
        firstPresent({row.value(u"caption"_s), row.value(u"inline_text"_s), entry.caption}));
    details.downloadsAllowed = row.value(u"downloads_allowed"_s) != QVariant(false);
    details.externalTitle =
        textValue(firstPresent({row.value(u"external_title"_s), entry.externalTitle}));
    details.inDropTitle =
        textValue(firstPresent({row.value(u"in_drop_title"_s), entry.inDropTitle}));
    return {details, {}};
}

ResolvedMomentData fallbackDetails(const MomentPlaybackEntry& entry, bool locked)
{
    ResolvedMomentData details;
    const QString locator = normalizeLocator(entry.mediaUrl);
    const int limit = lockMarkerLimit(entry.mediaUrl).value_or(1);
    details.creatorId = entry.senderId.trimmed();
    details.mediaUrl = locked ? QString() : locator;
    details.unlockRequiredCount = locked ? limit : 0;
    details.unlockRemainingCount = locked ? limit : 0;
    details.isLocked = locked;
    details.kind = u"image"_s;
    details.caption = entry.caption;
    details.externalTitle = entry.externalTitle;
    details.inDropTitle = entry.inDropTitle;
    details.downloadsAllowed = true;
    details.canvasBgColor = 1;
    return details;
}

} // namespace korvantis::moment
