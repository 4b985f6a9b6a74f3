/*
 * Builds the JSON for publishing drops into a community, without any network or database access.
 * There are two families: file drops, made from a list of uploaded files, and text or link drops,
 * made from an editor payload that EditorDrop::fromPayload() first puts in order. Either family
 * yields a moment row, asset rows tied to that moment's id and a community message whose
 * attachment_metadata repeats what describes the drop. Shared helpers add the optional, lock and
 * ready values so the same names and conditions apply in both. pushBody() then turns a message row
 * into the body of a notification.
 */
#include "data/drop_rows.h"

#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace korvantis::droprows {

namespace {

const QString Bucket = u"moments-media"_s;
const QString BrowseDrop = u"browse"_s;
const QString Gradient = u"gradient"_s;

// The optional published values, each under its own condition.
void addOptional(QJsonObject& row, const PublishedValues& values, bool withLinks)
{
    // Empty values are left out instead of being written as "", so a reader must expect these keys
    // to be absent.
    if (!values.quote.isEmpty())
        row.insert(u"quote_text"_s, values.quote);
    if (values.pollEnabled && !values.pollQuestion.isEmpty())
        row.insert(u"poll_question"_s, values.pollQuestion);
    // The options depend on the poll switch alone. An enabled poll with no question still writes
    // poll_options, as an empty array if there are none, but no poll_question.
    if (values.pollEnabled)
        row.insert(u"poll_options"_s, QJsonArray::fromStringList(values.pollOptions));
    // The two message builders pass false for the message row itself; the links then travel only
    // in the attachment they nest inside it.
    if (withLinks && !values.links.isEmpty())
        row.insert(u"links"_s, QJsonArray::fromVariantList(values.links));
    if (!values.thumbnailUrl.isEmpty())
        row.insert(u"thumbnail_url"_s, values.thumbnailUrl);
}

// The lock is derived from the limit and never set by itself: a limit of 0 gives is_locked false,
// a limit of 3 gives true. Message rows do not get these keys at their top level, only inside
// attachment_metadata.
void addLock(QJsonObject& row, const PublishedValues& values)
{
    row.insert(u"downloads_allowed"_s, values.downloadsAllowed);
    row.insert(u"external_open_allowed"_s, values.externalOpenAllowed);
    row.insert(u"monetize_to_watch_limit"_s, values.unlockLimit);
    row.insert(u"is_locked"_s, values.unlockLimit > 0);
}

// Marks a moment as finished in one go. The status, stage, progress and three flags describe the
// same state, so they have to change together. uploadRow() leaves them out; the file drop's
// completion and the text drop's moment add them.
void addReady(QJsonObject& row)
{
    row.insert(u"processing_status"_s, u"ready"_s);
    row.insert(u"upload_stage"_s, u"ready"_s);
    row.insert(u"processing_progress"_s, 100);
    row.insert(u"media_ready"_s, true);
    row.insert(u"preview_ready"_s, true);
    row.insert(u"thumb_ready"_s, true);
}

// An unknown size becomes null, which keeps it apart from a real size of 0 bytes. JSON numbers are
// doubles, exact for whole numbers up to 2^53, far beyond a file's size.
QJsonValue sizeValue(const std::optional<qint64>& size)
{
    return size ? QJsonValue(static_cast<double>(*size)) : QJsonValue(QJsonValue::Null);
}

// The kind is written under both moment_type and media_type, while drop_type stays the fixed
// browse value whatever the files are.
QJsonObject browseEditorMetadata(const QString& kind)
{
    return {{u"drop_type"_s, BrowseDrop}, {u"moment_type"_s, kind}, {u"media_type"_s, kind}};
}

// Picks the layers whose type is in the list and keeps their order. With the types "sticker" and
// "gif", the layers text, gif, sticker give gif, sticker.
QJsonArray layersOfType(const QVariantList& overlays, const QStringList& types)
{
    QJsonArray out;
    for (const QVariant& layer : overlays) {
        // An entry that is not an object has no type to compare and is skipped here, though the
        // unfiltered overlay lists are built without this check.
        if (layer.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap map = layer.toMap();
        if (types.contains(map.value(u"type"_s).toString()))
            out.append(QJsonObject::fromVariantMap(map));
    }
    return out;
}

QString inlineUrl(const QString& dropType)
{
    return u"inline://"_s + dropType + u"-drop"_s;
}

} // namespace

// There are only two results: "video/mp4" gives "video", and whatever does not start with
// "video/", an empty type included, gives "image".
QString mediaKindOf(const QString& mimeType)
{
    return mimeType.startsWith(u"video/"_s) ? u"video"_s : u"image"_s;
}

// The smaller moment row of one upload. It carries no drop_type, titles, lock or ready flags;
// fileDropCompletion() has those, and repeats the columns here apart from user_id.
QJsonObject uploadRow(const QString& userId, const QString& caption, const QString& mediaUrl,
                      const QString& mediaKind)
{
    return {{u"user_id"_s, userId},       {u"caption"_s, caption},
            {u"is_processing"_s, false},  {u"media_url"_s, mediaUrl},
            {u"media_type"_s, mediaKind}, {u"moment_type"_s, mediaKind}};
}

QJsonObject fileDropCompletion(const PublishedValues& values, const QString& caption,
                               const QString& mediaUrl, const QString& mediaKind)
{
    // The overlay lists are written as empty arrays, since a file drop has no editor layers. There
    // is no user_id among the values, so this object alone does not say whose moment it is.
    QJsonObject row{{u"caption"_s, caption},
                    {u"is_processing"_s, false},
                    {u"media_url"_s, mediaUrl},
                    {u"media_type"_s, mediaKind},
                    {u"moment_type"_s, mediaKind},
                    {u"drop_type"_s, BrowseDrop},
                    {u"external_title"_s, values.externalTitle},
                    {u"in_drop_title"_s, values.inDropTitle},
                    {u"moment_overlays"_s, QJsonArray()},
                    {u"moment_text_overlays"_s, QJsonArray()},
                    {u"moment_sticker_overlays"_s, QJsonArray()},
                    {u"moment_drawing_overlays"_s, QJsonArray()},
                    {u"editor_metadata"_s, browseEditorMetadata(mediaKind)},
                    {u"bg_type"_s, Gradient}};
    addOptional(row, values, true);
    addLock(row, values);
    addReady(row);
    return row;
}

// The title wins, then the first file's name. With neither a title nor a file the caption is an
// empty string.
QString fileDropCaption(const PublishedValues& values, const QList<UploadedFile>& files)
{
    if (!values.externalTitle.isEmpty())
        return values.externalTitle;
    return files.isEmpty() ? QString() : files.first().fileName;
}

QJsonArray fileDropAssets(const QString& mainMomentId, const QString& userId,
                          const QList<UploadedFile>& files)
{
    QJsonArray rows;
    // All files hang on the one main moment, and their place in the list becomes layer_index:
    // three files give 0, 1 and 2. Reordering the list therefore changes the stored order. A
    // file's own momentId is not used here but in the message's items.
    for (qsizetype i = 0; i < files.size(); ++i) {
        const UploadedFile& file = files[i];
        const QJsonObject metadata{{u"url"_s, file.url},
                                   {u"filename"_s, file.fileName},
                                   {u"mime_type"_s, file.mimeType},
                                   {u"moment_type"_s, file.mediaKind},
                                   {u"item_caption"_s, file.caption},
                                   {u"canvas_bg_color"_s, 1},
                                   {u"drop_type"_s, BrowseDrop},
                                   {u"overlays"_s, QJsonArray()}};
        // An unknown size is stored as 0 here, unlike in the message, where sizeValue() writes
        // null. The caption and background colour appear both as columns and inside metadata, so a
        // change to one belongs in the other too.
        rows.append(QJsonObject{{u"moment_id"_s, mainMomentId},
                                {u"user_id"_s, userId},
                                {u"asset_type"_s, file.mediaKind},
                                {u"r2_key"_s, file.r2Key},
                                {u"bucket"_s, Bucket},
                                {u"mime_type"_s, file.mimeType},
                                {u"size_bytes"_s, static_cast<double>(file.size.value_or(0))},
                                {u"layer_index"_s, static_cast<int>(i)},
                                {u"item_caption"_s, file.caption},
                                {u"canvas_bg_color"_s, 1},
                                {u"metadata"_s, metadata}});
    }
    return rows;
}

QVariantMap fileDropMessage(const QString& communityId, const QString& userId,
                            const PublishedValues& values, const QList<UploadedFile>& files,
                            const QString& createdAt)
{
    // This check has to come before first(), which must not be called on an empty list. The caller
    // gets an empty map and should not insert it.
    if (files.isEmpty())
        return {};
    // The first file stands for the whole drop: its address, kind, size, moment id and storage
    // fill the message's own columns.
    const UploadedFile& main = files.first();
    // Worked out once so that the attachment and the message row name the same storage; "r2" is
    // used when the upload did not name a provider.
    const QString storage = main.storageProvider.isEmpty() ? u"r2"_s : main.storageProvider;
    QJsonArray items;
    // The main file is included as the first item, so item_count is the full number of files: one
    // file gives a count of 1, not 0.
    for (const UploadedFile& file : files) {
        items.append(QJsonObject{{u"url"_s, file.url},
                                 {u"filename"_s, file.fileName},
                                 {u"mime_type"_s, file.mimeType},
                                 {u"moment_type"_s, file.mediaKind},
                                 {u"r2_key"_s, file.r2Key},
                                 {u"size"_s, sizeValue(file.size)},
                                 {u"moment_id"_s, file.momentId},
                                 {u"item_caption"_s, file.caption}});
    }
    QJsonObject attachment{{u"filename"_s, main.fileName},
                           {u"mime_type"_s, main.mimeType},
                           {u"size"_s, sizeValue(main.size)},
                           {u"storage_type"_s, storage},
                           {u"community_drop"_s, true},
                           {u"drop_type"_s, BrowseDrop},
                           {u"moment_type"_s, main.mediaKind},
                           {u"media_type"_s, main.mediaKind},
                           {u"bg_type"_s, Gradient},
                           {u"canvas_bg_color"_s, 1},
                           {u"editor_metadata"_s, browseEditorMetadata(main.mediaKind)},
                           {u"external_title"_s, values.externalTitle},
                           {u"in_drop_title"_s, values.inDropTitle},
                           {u"unlock_limit"_s, values.unlockLimit},
                           {u"has_thread"_s, values.hasThread},
                           {u"thread_admin_only"_s, values.threadAdminOnly},
                           {u"items"_s, items},
                           {u"item_count"_s, items.size()}};
    // The attachment gets the links and the lock values, and must have them before it is nested
    // below: the row takes a copy, so later additions would not reach it.
    addOptional(attachment, values, true);
    addLock(attachment, values);

    QJsonObject row{{u"community_id"_s, communityId},
                    {u"sender_id"_s, userId},
                    {u"message_text"_s, fileDropCaption(values, files)},
                    {u"message_type"_s, u"moment"_s},
                    {u"media_url"_s, main.url},
                    {u"file_url"_s, main.url},
                    {u"moment_id"_s, main.momentId},
                    {u"attachment_type"_s, main.mediaKind},
                    {u"storage_type"_s, storage},
                    {u"drop_type"_s, BrowseDrop},
                    {u"bg_type"_s, Gradient},
                    {u"has_thread"_s, values.hasThread},
                    {u"thread_admin_only"_s, values.threadAdminOnly},
                    {u"attachment_metadata"_s, attachment},
                    {u"media_size"_s, sizeValue(main.size)},
                    {u"created_at"_s, createdAt}};
    addOptional(row, values, false);
    // Converting to a variant map keeps the keys whose value is null, so an unknown media_size is
    // still present in the row.
    return row.toVariantMap();
}

EditorDrop EditorDrop::fromPayload(const QVariantMap& payload)
{
    EditorDrop drop;
    // Later code compares the type exactly with "link" and also builds addresses from it, so it is
    // normalised once here: " Link " becomes "link".
    drop.dropType = payload.value(u"drop_type"_s).toString().trimmed().toLower();
    drop.canvas = payload.value(u"canvas"_s).toMap();
    bool isNumber = false;
    // A missing colour, or one that cannot be read as a number, falls back to 1. Testing the flag
    // and not the value lets a real 0 through.
    const int colour = payload.value(u"canvas_bg_color"_s).toInt(&isNumber);
    drop.canvasBgColor = isNumber ? colour : 1;
    drop.bgType = payload.value(u"bg_type"_s).toString();
    drop.overlays = payload.value(u"overlays"_s).toList();
    drop.editorMetadata = payload.value(u"editor_metadata"_s).toMap();
    // The three type keys, the colour and the canvas are written over whatever the payload's
    // metadata said, so the metadata cannot disagree with the drop's own fields.
    for (const QString& key : {u"drop_type"_s, u"moment_type"_s, u"media_type"_s})
        drop.editorMetadata.insert(key, drop.dropType);
    drop.editorMetadata.insert(u"canvas_bg_color"_s, drop.canvasBgColor);
    drop.editorMetadata.insert(u"canvas"_s, drop.canvas);
    const QVariant link = drop.editorMetadata.value(u"link_data"_s);
    // linkData is filled only for a link drop whose link_data is an object; otherwise it stays
    // null and textDropAsset() writes null. The entry inside editorMetadata is left in place
    // either way.
    if (drop.dropType == u"link"_s && link.typeId() == QMetaType::QVariantMap)
        drop.linkData = link;
    return drop;
}

QString textDropCaption(const PublishedValues& values, const QString& dropType)
{
    if (!values.externalTitle.isEmpty())
        return values.externalTitle;
    // Every type other than "link", an empty one included, is captioned "Text Drop".
    return dropType == u"link"_s ? u"Link Drop"_s : u"Text Drop"_s;
}

// Used for both the moment row and the message, so the two carry the same description when built
// from the same values and drop.
QJsonObject textDropAttachment(const PublishedValues& values, const EditorDrop& drop)
{
    QJsonObject map{{u"community_drop"_s, true},
                    {u"drop_type"_s, drop.dropType},
                    {u"moment_type"_s, drop.dropType},
                    {u"media_type"_s, drop.dropType},
                    {u"canvas_bg_color"_s, drop.canvasBgColor},
                    {u"editor_metadata"_s, QJsonObject::fromVariantMap(drop.editorMetadata)},
                    {u"external_title"_s, values.externalTitle},
                    {u"in_drop_title"_s, values.inDropTitle},
                    {u"unlock_limit"_s, values.unlockLimit},
                    {u"has_thread"_s, values.hasThread},
                    {u"thread_admin_only"_s, values.threadAdminOnly}};
    addOptional(map, values, true);
    addLock(map, values);
    return map;
}

QJsonObject textDropMoment(const QString& userId, const PublishedValues& values,
                           const EditorDrop& drop)
{
    const QString caption = textDropCaption(values, drop.dropType);
    const QJsonArray overlays = QJsonArray::fromVariantList(drop.overlays);
    const QJsonObject canvas = QJsonObject::fromVariantMap(drop.canvas);
    // The layers are stored several times: whole in moment_overlays and in canvas_payload's
    // elements, and sorted by type into the text, sticker and drawing lists. A layer of another
    // type appears only in the whole lists. The caption doubles as inline_text, and canvasBgColor
    // also fills bg_style.
    QJsonObject row{
        {u"user_id"_s, userId},
        {u"caption"_s, caption},
        {u"inline_text"_s, caption},
        {u"is_processing"_s, false},
        {u"media_url"_s, inlineUrl(drop.dropType)},
        {u"media_type"_s, drop.dropType},
        {u"moment_type"_s, drop.dropType},
        {u"attachment_type"_s, drop.dropType},
        {u"drop_type"_s, drop.dropType},
        {u"storage_type"_s, u"inline"_s},
        {u"external_title"_s, values.externalTitle},
        {u"in_drop_title"_s, values.inDropTitle},
        {u"moment_overlays"_s, overlays},
        {u"moment_text_overlays"_s, layersOfType(drop.overlays, {u"text"_s, u"link"_s})},
        {u"moment_sticker_overlays"_s, layersOfType(drop.overlays, {u"sticker"_s, u"gif"_s})},
        {u"moment_drawing_overlays"_s, layersOfType(drop.overlays, {u"drawing"_s, u"stroke"_s})},
        {u"editor_metadata"_s, QJsonObject::fromVariantMap(drop.editorMetadata)},
        {u"editor_canvas"_s, canvas},
        {u"canvas_payload"_s, QJsonObject{{u"canvas"_s, canvas},
                                          {u"elements"_s, overlays},
                                          {u"canvas_bg_color"_s, drop.canvasBgColor}}},
        {u"attachment_metadata"_s, textDropAttachment(values, drop)},
        {u"bg_type"_s, drop.bgType},
        {u"bg_style"_s, drop.canvasBgColor}};
    addOptional(row, values, true);
    addLock(row, values);
    addReady(row);
    return row;
}

QJsonObject textDropAsset(const QString& momentId, const QString& userId,
                          const PublishedValues& values, const EditorDrop& drop)
{
    const QString caption = textDropCaption(values, drop.dropType);
    QJsonObject metadata{{u"drop_type"_s, drop.dropType},
                         {u"moment_type"_s, drop.dropType},
                         {u"text"_s, caption},
                         {u"overlays"_s, QJsonArray::fromVariantList(drop.overlays)},
                         {u"editor_metadata"_s, QJsonObject::fromVariantMap(drop.editorMetadata)},
                         {u"canvas_bg_color"_s, drop.canvasBgColor}};
    // The optional values go into the metadata, not into the asset's own columns.
    addOptional(metadata, values, true);
    // No file stands behind this asset, so its size is 0 and its key is made from the moment id:
    // moment "42" gives "text-drop:42", which keeps the keys of different moments apart.
    return {{u"moment_id"_s, momentId},
            {u"user_id"_s, userId},
            {u"asset_type"_s, drop.dropType},
            {u"r2_key"_s, QString(u"text-drop:"_s + momentId)},
            {u"bucket"_s, Bucket},
            {u"mime_type"_s, u"application/json"_s},
            {u"size_bytes"_s, 0},
            {u"layer_index"_s, 0},
            {u"item_caption"_s, caption},
            {u"canvas_bg_color"_s, drop.canvasBgColor},
            {u"is_link"_s, drop.dropType == u"link"_s},
            {u"link_data"_s, drop.linkData.isNull()
                                 ? QJsonValue(QJsonValue::Null)
                                 : QJsonValue(QJsonObject::fromVariantMap(drop.linkData.toMap()))},
            {u"metadata"_s, metadata}};
}

QVariantMap textDropMessage(const QString& communityId, const QString& userId,
                            const QString& momentId, const PublishedValues& values,
                            const EditorDrop& drop, const QString& createdAt)
{
    const QString url = inlineUrl(drop.dropType) + u"/"_s + momentId;
    QJsonObject row{{u"community_id"_s, communityId},
                    {u"sender_id"_s, userId},
                    {u"message_text"_s, textDropCaption(values, drop.dropType)},
                    {u"message_type"_s, u"moment"_s},
                    {u"media_url"_s, url},
                    {u"file_url"_s, url},
                    {u"moment_id"_s, momentId},
                    {u"attachment_type"_s, drop.dropType},
                    {u"storage_type"_s, u"inline"_s},
                    {u"drop_type"_s, drop.dropType},
                    {u"has_thread"_s, values.hasThread},
                    {u"thread_admin_only"_s, values.threadAdminOnly},
                    {u"attachment_metadata"_s, textDropAttachment(values, drop)},
                    {u"media_size"_s, 0},
                    {u"created_at"_s, createdAt}};
    // The links and the lock values are not repeated at the row's top level; a reader finds them
    // in attachment_metadata.
    addOptional(row, values, false);
    return row.toVariantMap();
}

QJsonObject pushBody(const QString& senderId, const QString& communityId,
                     const QString& communityName, const QVariantMap& messageRow)
{
    // Trimmed once and used both as the notification's body and as messagePreview, so the two are
    // equal. A row without message_text gives an empty body.
    const QString body = messageRow.value(u"message_text"_s).toString().trimmed();
    // The message builders here set no id, so a row straight from them gives a null messageId; one
    // that has an id sends it as text, 42 as "42".
    const QVariant id = messageRow.value(u"id"_s);
    // The community's id and name appear at the top level and again in `extra` under other key
    // spellings, so a change to one spelling leaves readers of the other untouched.
    return {{u"type"_s, u"community_message"_s},
            {u"fromUserId"_s, senderId},
            {u"referenceId"_s, communityId},
            {u"community_id"_s, communityId},
            {u"community_name"_s, communityName},
            {u"body"_s, body},
            {u"extra"_s, QJsonObject{{u"communityId"_s, communityId},
                                     {u"communityName"_s, communityName},
                                     {u"messagePreview"_s, body},
                                     {u"messageType"_s, u"moment"_s},
                                     {u"messageId"_s, id.isNull() ? QJsonValue(QJsonValue::Null)
                                                                  : QJsonValue(id.toString())}}}};
}

} // namespace korvantis::droprows
