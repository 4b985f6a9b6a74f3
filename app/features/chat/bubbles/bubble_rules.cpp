/*
 * Decides how chat messages are presented: which look a bubble takes, which addresses it loads,
 * and how its texts, sizes and times read. The free functions take a message row, combine its own
 * fields with those of its metadata map and return plain values or small structs. The BubbleRules
 * methods wrap some of them into maps with fixed keys. The looks rest on shared lookups, so
 * communityMediaUrls decides what is a gallery, and momentCardKind feeds both momentCardLook and
 * the portrait card. Most lookups try several keys in order, and they differ in whether an empty
 * value ends the search.
 */
#include "features/chat/bubbles/bubble_rules.h"

#include "features/chat/timeline/chat_rows.h"
#include "utils/community_message_media_utils.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

// The limit counts UTF-16 units and leaves out the added "...", so the result can be three units
// longer. With limit 4, "abc" followed by an emoji and more text would be cut inside the emoji's
// pair, so the end moves back to 3 and "abc..." is shown.
TextCut cutMessageText(const QString& text, int limit)
{
    if (text.size() <= limit)
        return {text, false};
    int end = limit;
    // Never leave half of a surrogate pair at the end.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return {text.left(end) + u"..."_s, true};
}

CaptionFold foldCaption(const QString& text, bool expanded)
{
    constexpr int maxUnits = 220;
    constexpr int maxLines = 5;
    const QStringList lines = text.split(u'\n');
    // Exactly 220 units on 5 lines still fit. An expanded caption comes back whole but keeps
    // foldable true, so that it can be folded again.
    const bool foldable = text.size() > maxUnits || lines.size() > maxLines;
    if (!foldable || expanded)
        return {text, foldable};
    // The line limit is tried first: six short lines give the first five followed by "...". The
    // unit limit applies to captions of up to five lines.
    if (lines.size() > maxLines)
        return {lines.mid(0, maxLines).join(u'\n') + u"..."_s, true};
    return {cutMessageText(text, maxUnits).shown, true};
}

bool isMineSender(const QString& senderId, const QString& me)
{
    return senderId.toLower() == me.toLower();
}

bool showAsMine(const QString& senderId, const QString& me, const QString& messageType)
{
    static const QStringList voiceKinds = {u"voice"_s, u"audio"_s, u"voice_note"_s};
    // Voice kinds give false even for the user's own messages, so this differs from isMineSender
    // on purpose of layout, not of authorship.
    return isMineSender(senderId, me) && !voiceKinds.contains(messageType.toLower());
}

QString resolveCommunityMediaUrl(const QString& fileUrl, const QString& mediaUrl,
                                 const QString& messageType)
{
    static const QStringList fileLike = {u"file"_s,  u"files"_s, u"document"_s, u"documents"_s,
                                         u"video"_s, u"audio"_s, u"voice"_s,    u"voice_note"_s,
                                         u"image"_s, u"gif"_s};
    const QString file = fileUrl.trimmed();
    const QString media = mediaUrl.trimmed();
    // For the listed types the file address wins. For others the media address does, with the file
    // address as a fallback; if both are blank the result is "".
    if (!file.isEmpty() && fileLike.contains(messageType.trimmed().toLower()))
        return file;
    return media.isEmpty() ? file : media;
}

QStringList communityMediaUrls(const QVariantMap& row, const QString& fallback)
{
    const QVariantMap meta = metadataFor(row);
    QVariant items = meta.value(u"items"_s);
    // Only the type is tested, so an empty items list still counts and media_bundle is not
    // consulted.
    if (items.typeId() != QMetaType::QVariantList && items.typeId() != QMetaType::QStringList)
        items = meta.value(u"media_bundle"_s);
    QStringList urls;
    if (items.typeId() == QMetaType::QVariantList || items.typeId() == QMetaType::QStringList) {
        for (const QVariant& item : items.toList()) {
            QString url;
            if (item.typeId() == QMetaType::QVariantMap) {
                const QVariantMap map = item.toMap();
                // In a map entry the first address that is not blank is taken; an entry without
                // one is left out, so the list can be shorter than the bundle.
                for (const auto& key : {u"url"_s, u"media_url"_s, u"file_url"_s}) {
                    url = textOf(map.value(key)).trimmed();
                    if (!url.isEmpty())
                        break;
                }
            } else {
                url = textOf(item).trimmed();
            }
            if (!url.isEmpty())
                urls.append(url);
        }
    }
    QString primary;
    // The main address is the first non-blank one of media_url, file_url and the fallback.
    for (const QString& candidate :
         {textOf(row.value(u"media_url"_s)), textOf(row.value(u"file_url"_s)), fallback}) {
        primary = candidate.trimmed();
        if (!primary.isEmpty())
            break;
    }
    // The main address goes in front only when the bundle lacks it. A bundle of b and c with main
    // address a gives a, b, c; with main address c the order stays b, c.
    if (!primary.isEmpty() && !urls.contains(primary))
        urls.prepend(primary);
    return urls;
}

bool isPictureKind(const QString& kind)
{
    // Kinds that merely contain "image" or "video" qualify, while "gif" and "sticker" must match
    // as a whole.
    const QString lower = kind.toLower();
    return lower.contains(u"image"_s) || lower.contains(u"video"_s) || lower == u"gif"_s ||
           lower == u"sticker"_s;
}

QString attachmentFileName(const QVariantMap& row, const QString& locator)
{
    const QString name = textOf(metadataFor(row).value(u"filename"_s));
    if (!name.isEmpty())
        return name;
    // Either kind of slash separates folders. Without one both searches give -1, so mid(0) returns
    // the whole locator.
    const qsizetype cut = std::max(locator.lastIndexOf(u'/'), locator.lastIndexOf(u'\\'));
    return locator.mid(cut + 1);
}

QString fileExtensionLabel(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // A name without a "." or ending in one has no extension to show. "a.tar.gz" gives "GZ".
    if (dot < 0 || dot == name.size() - 1)
        return u"FILE"_s;
    return name.mid(dot + 1).toUpper();
}

qint64 attachmentSizeBytes(const QVariantMap& row)
{
    const QVariantMap meta = metadataFor(row);
    // The first value that is not null decides. If it cannot be read as a number the answer is -1,
    // and the remaining keys are not tried.
    for (const QVariant& value :
         {row.value(u"media_size"_s), meta.value(u"size"_s), meta.value(u"file_size"_s)}) {
        if (!value.isValid() || value.isNull())
            continue;
        switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            // Converting an infinity or NaN to an integer is undefined in C++, so these are caught
            // first.
            return std::isfinite(value.toDouble()) ? static_cast<qint64>(value.toDouble()) : -1;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return value.toLongLong();
        default: {
            bool ok = false;
            // Text must be a whole number once trimmed: " 2048 " gives 2048, "2 KB" gives -1.
            const qint64 parsed = textOf(value).trimmed().toLongLong(&ok);
            return ok ? parsed : -1;
        }
        }
    }
    return -1;
}

QString formatBytes(qint64 bytes)
{
    if (bytes < 1024)
        return u"%1 B"_s.arg(bytes);
    static const QStringList units = {u"KB"_s, u"MB"_s, u"GB"_s};
    double value = static_cast<double>(bytes);
    int unit = -1;
    // At least 1024 bytes get here, so the loop runs once or more and unit is a valid index
    // afterwards. It stops at GB, so larger sizes grow in number: 2048 GB.
    while (value >= 1024 && unit < 2) {
        value /= 1024;
        ++unit;
    }
    // One decimal below 100, none from there on: 1536 bytes read "1.5 KB", 153600 bytes "150 KB".
    return u"%1 %2"_s.arg(value, 0, 'f', value < 100 ? 1 : 0).arg(units.at(unit));
}

QString attachmentSizeLabel(const QVariantMap& row)
{
    const qint64 bytes = attachmentSizeBytes(row);
    // An unknown size (-1) and a size of 0 both give an empty label.
    return bytes > 0 ? formatBytes(bytes) : QString();
}

QUrl loadableLocator(const QString& locator, bool ownPendingCopy)
{
    const QString text = locator.trimmed();
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    // A web address without a host is not accepted here and falls through to the checks below.
    if ((scheme == u"http"_s || scheme == u"https"_s) && !url.host().isEmpty())
        return url;
    // File addresses and absolute paths load only when the caller says the row is the user's own
    // pending copy; for other rows the result is an empty URL. Relative paths give an empty URL in
    // both cases.
    if (!ownPendingCopy)
        return {};
    if (scheme == u"file"_s)
        return url;
    if (QDir::isAbsolutePath(text))
        return QUrl::fromLocalFile(text);
    return {};
}

bool isOpenableLink(const QString& link)
{
    // Text without a scheme, such as a bare host name, is not openable.
    const QString scheme = QUrl(link.trimmed()).scheme().toLower();
    return scheme == u"http"_s || scheme == u"https"_s || scheme == u"mailto"_s;
}

QString mediaBubbleLook(const QVariantMap& row, const QString& mediaUrl)
{
    const QString kind = textOf(row.value(u"message_type"_s)).toLower();
    // The order matters: music and memes keep their look even with several addresses, and a voice
    // message with more than one address becomes a gallery.
    if (kind == u"music"_s || kind == u"meme"_s)
        return kind;
    if (communityMediaUrls(row, mediaUrl).size() > 1)
        return u"gallery"_s;
    if (kind == u"voice"_s || kind == u"voice_note"_s)
        return u"voice"_s;
    return u"captioned"_s;
}

namespace {

bool endsWithAny(const QString& text, const QStringList& suffixes)
{
    return std::any_of(suffixes.cbegin(), suffixes.cend(),
                       [&](const QString& suffix) { return text.endsWith(suffix); });
}

bool containsAny(const QString& text, const QStringList& parts)
{
    return std::any_of(parts.cbegin(), parts.cend(),
                       [&](const QString& part) { return text.contains(part); });
}

// Empty texts are skipped, so an empty field in the row lets the metadata's value through. Blanks
// count as text here; callers trim the result themselves.
QString firstText(const QList<QVariant>& values)
{
    for (const QVariant& value : values) {
        const QString text = textOf(value);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

} // namespace

QString momentCardKind(const QVariantMap& row)
{
    const QVariantMap meta = metadataFor(row);
    // The attachment's type comes before the message's, and the row's before the metadata's.
    const QString kind =
        firstText({row.value(u"attachment_type"_s), meta.value(u"attachment_type"_s)}).toLower();
    return kind.isEmpty() ? textOf(row.value(u"message_type"_s)).toLower() : kind;
}

QString momentPortraitPreview(const QVariantMap& row)
{
    const QString address = firstText({row.value(u"media_url"_s), row.value(u"file_url"_s)});
    const QVariant fileUrl = row.value(u"file_url"_s);
    // An absent or null file_url is passed as nullopt, which keeps it apart from one that is
    // present but empty.
    return resolveMediaPreviewUrl(row, metadataFor(row),
                                  fileUrl.isValid() && !fileUrl.isNull()
                                      ? std::optional<QString>(textOf(fileUrl))
                                      : std::nullopt,
                                  address, address);
}

bool momentOpensViewer(const QVariantMap& row)
{
    // A moment id is enough, even when the row has no address.
    return !firstText({row.value(u"media_url"_s), row.value(u"file_url"_s)}).isEmpty() ||
           !textOf(row.value(u"moment_id"_s)).isEmpty();
}

QString momentCardLook(const QVariantMap& row)
{
    const QVariantMap meta = metadataFor(row);
    const QString type = textOf(row.value(u"message_type"_s)).toLower();
    const QString kind = momentCardKind(row);
    // Without a filename the message text stands in for the name, so a text ending in ".mp3" makes
    // the row audio.
    const QString name =
        firstText({meta.value(u"filename"_s), row.value(u"message_text"_s)}).trimmed().toLower();
    const QString address =
        firstText({row.value(u"media_url"_s), row.value(u"file_url"_s)}).toLower();
    const bool drop = type == u"moment"_s || !textOf(row.value(u"moment_id"_s)).isEmpty();
    static const QStringList audioEnds = {u".mp3"_s, u".m4a"_s, u".wav"_s, u".aac"_s};
    // Names are tested at their end, addresses anywhere, because a query may follow the extension
    // in an address.
    const bool audio = kind.contains(u"audio"_s) || kind.contains(u"voice"_s) ||
                       type == u"voice_note"_s || endsWithAny(name, audioEnds) ||
                       containsAny(address, audioEnds);
    static const QStringList docEnds = {u".pdf"_s, u".apk"_s,  u".doc"_s, u".docx"_s,
                                        u".xls"_s, u".xlsx"_s, u".ppt"_s, u".pptx"_s,
                                        u".zip"_s, u".rar"_s,  u".txt"_s};
    // "doc" also matches kinds such as "document" and "docx".
    const bool document = kind.contains(u"file"_s) || kind.contains(u"doc"_s) ||
                          kind.contains(u"apk"_s) || endsWithAny(name, docEnds) ||
                          containsAny(address, {u".pdf"_s, u".apk"_s, u".docx"_s, u".xlsx"_s});
    // Audio is tested before documents, so a row matching both is shown as audio. Drops skip both
    // tests and get a drop look whatever their file is.
    if (!drop && audio)
        return u"audio"_s;
    if (!drop && document)
        return u"file"_s;
    if (drop) {
        const QString thumbnail =
            firstText({row.value(u"thumbnail_url"_s), meta.value(u"thumbnail_url"_s),
                       meta.value(u"thumbnail"_s)})
                .trimmed();
        return thumbnail.isEmpty() ? u"dropPlaceholder"_s : u"dropPicture"_s;
    }
    const bool pictureKind = kind.contains(u"image"_s) || kind.contains(u"video"_s) ||
                             type == u"image"_s || type == u"video"_s;
    // A picture for which no preview address can be found falls back to the plain look.
    if (pictureKind && !momentPortraitPreview(row).isEmpty())
        return u"portrait"_s;
    return u"plain"_s;
}

int momentUnlockLimit(const QVariantMap& row)
{
    const QVariantMap meta = metadataFor(row);
    // The first value that is not null decides, as in attachmentSizeBytes. "12" gives 12; text
    // that is no whole number, or one too large for an int, gives 0.
    for (const QVariant& value :
         {row.value(u"monetize_to_watch_limit"_s), meta.value(u"unlock_limit"_s),
          meta.value(u"monetize_to_watch_limit"_s)}) {
        if (!value.isValid() || value.isNull())
            continue;
        // A real number, even a whole one, is not a count.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return 0;
        bool ok = false;
        const int limit = textOf(value).trimmed().toInt(&ok);
        return ok ? limit : 0;
    }
    return 0;
}

QVariantMap pollPreviewOf(const QVariantMap& row)
{
    const QVariantMap meta = metadataFor(row);
    const QString pollId = firstText({meta.value(u"poll_id"_s), row.value(u"poll_id"_s)});
    QString question = firstText(
        {meta.value(u"question"_s), meta.value(u"poll_question"_s), row.value(u"poll_question"_s)});
    // A poll whose own load failed still shows what the row says it asked.
    if (question.isEmpty() && !pollId.isEmpty())
        question = textOf(row.value(u"message_text"_s));
    // Last resort for a poll that is known by its id but has no wording anywhere. Without an id
    // the question stays empty, which shows_as_text depends on.
    if (question.isEmpty() && !pollId.isEmpty())
        question = u"Poll"_s;
    QVariantList sourceOptions;
    for (const QVariant& value :
         {meta.value(u"options"_s), meta.value(u"poll_options"_s), row.value(u"poll_options"_s)}) {
        // The first list ends the search even when it is empty; values of other types are passed
        // over.
        if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
            sourceOptions = value.toList();
            break;
        }
    }
    QVariantList options;
    for (qsizetype i = 0; i < sourceOptions.size(); ++i) {
        const QVariant& option = sourceOptions.at(i);
        const QString text = option.typeId() == QMetaType::QVariantMap
                                 ? firstText({option.toMap().value(u"text"_s),
                                              option.toMap().value(u"option_text"_s)})
                                 : textOf(option);
        // The ids are made from the position (preview_0, preview_1 and so on) and are not those of
        // real options.
        options.append(QVariantMap{{u"id"_s, u"preview_%1"_s.arg(i)},
                                   {u"text"_s, text},
                                   {u"votes"_s, 0},
                                   {u"percentage"_s, 0.0}});
    }
    // Votes are zero and the user's choice is null, since the row supplies neither. Without an id,
    // a question with one option shows as text, while the same question with two options shows as
    // a poll.
    return {
        {u"poll"_s,
         QVariantMap{{u"id"_s, pollId}, {u"question"_s, question}, {u"options"_s, options}}},
        {u"total_votes"_s, 0},
        {u"user_voted_option_id"_s, QVariant()},
        {u"is_preview"_s, true},
        // Without a poll to load, a row that does not hold a whole poll is a text message.
        {u"shows_as_text"_s, pollId.isEmpty() && (question.isEmpty() || options.size() < 2)},
    };
}

// Blank text, broken JSON and JSON that is not an object all give an empty map, for which
// assistantReplyText returns its closing message.
QVariantMap decodeAssistantPayload(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    return doc.isObject() ? doc.object().toVariantMap() : QVariantMap();
}

QString assistantReplyText(const QVariantMap& payload)
{
    for (const auto& key : {u"text"_s, u"reply"_s, u"answer"_s, u"content"_s, u"message"_s,
                            u"response"_s, u"output"_s}) {
        // Only strings count, so a number or nested object under an earlier key does not hide a
        // usable reply under a later one. Blank strings are skipped too.
        const QVariant value = payload.value(key);
        if (value.typeId() != QMetaType::QString)
            continue;
        const QString text = value.toString().trimmed();
        if (!text.isEmpty())
            return text;
    }
    // An image reply may come without text, so it gets a sentence of its own instead of the
    // failure message.
    if (payload.value(u"type"_s).toString() == u"ai_image"_s)
        return u"VeltoAI generated an image for this prompt."_s;
    return u"VeltoAI did not return a reply. Please try again."_s;
}

QString assistantImageUrl(const QVariantMap& payload)
{
    for (const auto& key : {u"image_url"_s, u"imageUrl"_s, u"media_url"_s}) {
        const QVariant value = payload.value(key);
        // Presence decides here: a blank image_url ends the search and gives "".
        if (value.isValid() && !value.isNull())
            return textOf(value).trimmed();
    }
    return {};
}

QString relativeTimeLabel(const QString& createdAt, const ChatClock& clock)
{
    const std::optional<qint64> micros = parseTimestamp(createdAt, clock);
    if (!micros)
        return {};
    // Both times are in microseconds before the division. A time in the future gives a negative
    // difference and so reads "Just now"; 150 seconds read "2m ago".
    const qint64 seconds = (clock.nowMs * 1000 - *micros) / 1000000;
    if (seconds < 60)
        return u"Just now"_s;
    if (seconds < 3600)
        return u"%1m ago"_s.arg(seconds / 60);
    if (seconds < 86400)
        return u"%1h ago"_s.arg(seconds / 3600);
    // The day as written: a time with a zone stays in UTC, one without is local.
    static const QRegularExpression zoned(u"[T ]\\d.*(Z|[+-]\\d\\d(:?\\d\\d)?)$"_s);
    // The pattern wants a digit after a "T" or a space, so the "-" and day at the end of a bare
    // date are not taken for a zone offset.
    const bool hasZone = zoned.match(createdAt.trimmed()).hasMatch();
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(*micros / 1000, Qt::UTC);
    // Adding the offset to the UTC time makes its date the local calendar day, without relying on
    // the system's own zone.
    const QDate day = hasZone ? utc.date() : utc.addSecs(clock.zoneOffsetSeconds).date();
    return u"%1/%2"_s.arg(day.day()).arg(day.month());
}

QVariantMap BubbleRules::assistantReply(const QVariantMap& row)
{
    // A message that cannot be decoded still yields a full map, with the fallback text and an
    // empty imageUrl.
    const QVariantMap payload = decodeAssistantPayload(textOf(row.value(u"message_text"_s)));
    return {
        {u"text"_s, assistantReplyText(payload)},
        {u"imageUrl"_s, assistantImageUrl(payload)},
        {u"timeLabel"_s,
         relativeTimeLabel(textOf(row.value(u"created_at"_s)), ChatClock::system())},
    };
}

QString dropCaption(const QVariantMap& row)
{
    const QVariantMap meta = metadataFor(row);
    // Each candidate is trimmed before it is tested, so a caption of blanks gives way to the
    // message text, and that to the filename.
    const QString caption = textOf(meta.value(u"caption"_s)).trimmed();
    if (!caption.isEmpty())
        return caption;
    const QString text = textOf(row.value(u"message_text"_s)).trimmed();
    if (!text.isEmpty())
        return text;
    return textOf(meta.value(u"filename"_s)).trimmed();
}

bool DropDecorations::any() const
{
    // Poll options need no test of their own, as dropDecorationsOf gathers them only when there is
    // a question.
    return !caption.isEmpty() || !quote.isEmpty() || !pollQuestion.isEmpty() || !links.isEmpty();
}

DropDecorations dropDecorationsOf(const QVariantMap& row)
{
    const QVariantMap meta = metadataFor(row);
    // The row's own value, else the metadata's.
    const auto either = [&](const QString& key) {
        // A null in the row lets the metadata through, but an empty list there is a value and
        // hides the metadata's list.
        const QVariant own = row.value(key);
        return own.isValid() && !own.isNull() ? own : meta.value(key);
    };
    const auto listOrEmpty = [](const QVariant& value) {
        return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList
                   ? value.toList()
                   : QVariantList();
    };
    DropDecorations decor;
    decor.applies = isMomentAttachmentMessage(row);
    // The fields are filled whether or not applies is true, so callers have to check applies
    // themselves.
    decor.caption = dropCaption(row);
    decor.quote = firstText({row.value(u"quote_text"_s), meta.value(u"quote_text"_s)}).trimmed();
    decor.pollQuestion =
        firstText({row.value(u"poll_question"_s), meta.value(u"poll_question"_s)}).trimmed();
    if (!decor.pollQuestion.isEmpty()) {
        for (const QVariant& option : listOrEmpty(either(u"poll_options"_s))) {
            // An option that is not a map converts to an empty one, which goes unused because the
            // type is tested below.
            const QVariantMap map = option.toMap();
            decor.pollOptions.append(
                option.typeId() == QMetaType::QVariantMap
                    ? firstText({map.value(u"text"_s), map.value(u"option_text"_s)})
                    : textOf(option));
        }
    }
    decor.links = listOrEmpty(either(u"links"_s));
    return decor;
}

QVariantMap BubbleRules::dropDecorations(const QVariantMap& row)
{
    // "shown" needs both a row of the right kind and something to show; the remaining entries are
    // passed on either way.
    const DropDecorations decor = dropDecorationsOf(row);
    return {
        {u"applies"_s, decor.applies},
        {u"shown"_s, decor.applies && decor.any()},
        {u"caption"_s, decor.caption},
        {u"quote"_s, decor.quote},
        {u"pollQuestion"_s, decor.pollQuestion},
        {u"pollOptions"_s, decor.pollOptions},
        {u"links"_s, decor.links},
    };
}

QVariantMap BubbleRules::portraitCard(const QVariantMap& row)
{
    return {
        {u"preview"_s, momentPortraitPreview(row)},
        {u"video"_s, isVideoMessageType(momentCardKind(row))},
    };
}

QVariantMap BubbleRules::pollPreview(const QVariantMap& row)
{
    return pollPreviewOf(row);
}

QVariantMap BubbleRules::cutText(const QString& text)
{
    const TextCut cut = cutMessageText(text);
    return {{u"shown"_s, cut.shown}, {u"cut"_s, cut.cut}};
}

QVariantMap BubbleRules::fold(const QString& caption, bool expanded)
{
    const CaptionFold folded = foldCaption(caption, expanded);
    return {{u"shown"_s, folded.shown}, {u"foldable"_s, folded.foldable}};
}

double jumpContentY(double itemY, double itemHeight, double viewHeight, double minContentY,
                    double maxContentY)
{
    // The message's top sits a fifth of the room left beside it below the view's top edge, so
    // that the reader sees what follows it.
    constexpr double Alignment = 0.2;
    // An item of height 100 at 1000 in a view of 600 gives 1000 - 0.2 * 500 = 900. For an item
    // taller than the view the difference is negative: with height 800 the result is 1040, so its
    // top lies 40 above the view's edge.
    const double wanted = itemY - Alignment * (viewHeight - itemHeight);
    // std::clamp needs its lower bound not to exceed the upper one. If maxContentY is below
    // minContentY, the inner max makes them equal and the view stays at minContentY.
    return std::clamp(wanted, minContentY, std::max(minContentY, maxContentY));
}

} // namespace korvantis::chat
