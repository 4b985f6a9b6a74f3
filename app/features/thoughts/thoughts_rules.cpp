/*
 * Turns raw note, media and profile rows into the maps a strip shows, and builds the labels, paths
 * and URLs around them. The functions keep no state: each result depends on the arguments alone,
 * and even the current time is passed in. Media rows go through normalizeMediaRow inside
 * chooseMediaRows, which picks one row per note id; hydrate then joins those picks and the
 * profiles onto the notes. inferMediaType sits under nearly all the media decisions, so a change
 * there reaches row choice, hydration and the picture URL alike.
 */
#include "features/thoughts/thoughts_rules.h"

#include "utils/row_values.h"

#include <QHash>
#include <cmath>

using namespace Qt::StringLiterals;

namespace korvantis::thoughts {

QString firstNonEmpty(const QVariantList& values)
{
    // Order is priority: the first usable value wins and later ones are not looked at. The text
    // "null" is skipped like a missing value, so {"null", " a "} gives "a".
    for (const QVariant& value : values) {
        if (isMissing(value))
            continue;
        const QString text = textValue(value).trimmed();
        if (!text.isEmpty() && text.toLower() != "null"_L1)
            return text;
    }
    return {};
}

QString inferMediaType(const QString& type, const QString& url, const QString& giphyHost)
{
    const QString t = type.trimmed().toLower();
    // A given type is passed on without checking it against known kinds, so "image/png" stays
    // "image/png", which isVisualMedia does not count as visual.
    if (!t.isEmpty() && t != "null"_L1)
        return t;
    const QString u = url.trimmed().toLower();
    // The match is anywhere in the URL, so "a.gif?x=1" still counts; the suffix tests below need
    // the URL to end there, and "a.png?x=1" gives "".
    if (u.contains(".gif"_L1))
        return u"gif"_s;
    // The empty check matters because every string contains the empty string: without it, a blank
    // host would turn each untyped URL into a GIF. As this test runs before the ".webp" one, a
    // ".webp" on that host is a "gif", not a "sticker".
    if (!giphyHost.isEmpty() && u.contains(giphyHost.toLower()))
        return u"gif"_s;
    if (u.endsWith(".webp"_L1))
        return u"sticker"_s;
    for (const auto suffix : {".jpg"_L1, ".jpeg"_L1, ".png"_L1, ".heic"_L1}) {
        if (u.endsWith(suffix))
            return u"image"_s;
    }
    return {};
}

bool isVisualMedia(const QString& type, const QString& url, const QString& giphyHost)
{
    const QString kind = inferMediaType(type, url, giphyHost);
    return kind == "gif"_L1 || kind == "sticker"_L1 || kind == "image"_L1;
}

// media_type outranks note_type, which outranks mime_type. The URL is consulted only when all
// three are blank, so a note_type of "text" with no media_type gives "text" whatever the URL is.
QString noteMediaType(const QVariantMap& note, const QString& giphyHost)
{
    return inferMediaType(
        firstNonEmpty(
            {note.value(u"media_type"_s), note.value(u"note_type"_s), note.value(u"mime_type"_s)}),
        firstNonEmpty({note.value(u"media_url"_s), note.value(u"media_preview_url"_s),
                       note.value(u"preview_url"_s)}),
        giphyHost);
}

QString noteVisualUrl(const QVariantMap& note, const QString& giphyHost)
{
    const QString full = firstNonEmpty(
        {note.value(u"media_url"_s), note.value(u"url"_s), note.value(u"file_url"_s)});
    const QString preview =
        firstNonEmpty({note.value(u"media_preview_url"_s), note.value(u"preview_url"_s),
                       note.value(u"still_url"_s)});
    // A GIF without a full URL falls through to its preview. For other kinds the full URL is only
    // the fallback, and the result is "" when both are blank.
    if (noteMediaType(note, giphyHost) == "gif"_L1 && !full.isEmpty())
        return full;
    return preview.isEmpty() ? full : preview;
}

QVariantMap normalizeMediaRow(const QVariantMap& row, const QString& giphyHost)
{
    const QString url =
        firstNonEmpty({row.value(u"media_url"_s), row.value(u"url"_s), row.value(u"file_url"_s)});
    // The full URL comes last in the list, so the preview is empty only when the row has no URL at
    // all.
    const QString preview =
        firstNonEmpty({row.value(u"preview_url"_s), row.value(u"media_preview_url"_s),
                       row.value(u"still_url"_s), url});
    const QString type =
        inferMediaType(firstNonEmpty({row.value(u"media_type"_s), row.value(u"type"_s)}),
                       url.isEmpty() ? preview : url, giphyHost);
    // Starting from a copy keeps the other columns, such as note_id, provider and metadata, which
    // chooseMediaRows and hydrate read later.
    QVariantMap out = row;
    out.insert(u"media_url"_s, url);
    out.insert(u"preview_url"_s, preview);
    out.insert(u"media_type"_s, type);
    return out;
}

QHash<QString, QVariantMap> chooseMediaRows(const QVariantList& rows, const QString& giphyHost)
{
    QHash<QString, QVariantMap> chosen;
    const auto visual = [&](const QVariantMap& row) {
        return isVisualMedia(row.value(u"media_type"_s).toString(),
                             row.value(u"media_url"_s).toString(), giphyHost);
    };
    for (const QVariant& value : rows) {
        const QVariantMap row = normalizeMediaRow(value.toMap(), giphyHost);
        const QString noteId = textValue(row.value(u"note_id"_s));
        // A row with only a preview is dropped here, because normalizeMediaRow does not copy a
        // preview into media_url.
        if (noteId.isEmpty() || row.value(u"media_url"_s).toString().isEmpty())
            continue;
        const auto found = chosen.constFind(noteId);
        if (found == chosen.constEnd()) {
            chosen.insert(noteId, row);
            continue;
        }
        // A stored row is replaced at most once, from non-visual to visual. For one note with rows
        // audio, image, gif, the image replaces the audio and the gif is then ignored.
        if (!visual(*found) && visual(row))
            chosen.insert(noteId, row);
    }
    return chosen;
}

QVariantList hydrate(const QVariantList& notes, const QHash<QString, QVariantMap>& profiles,
                     const QHash<QString, QVariantMap>& media, const QString& giphyHost)
{
    QVariantList out;
    out.reserve(notes.size());
    // Each input row yields one output note, matched or not, so positions in the result line up
    // with the input.
    for (const QVariant& value : notes) {
        const QVariantMap row = value.toMap();
        QVariantMap note;
        for (const auto key :
             {"id"_L1, "user_id"_L1, "content"_L1, "created_at"_L1, "emoji"_L1, "note_type"_L1,
              "location_lat"_L1, "location_lng"_L1, "location_label"_L1})
            note.insert(key, row.value(key));
        // A chosen media row wins outright over the note's own media columns; the two are not
        // merged field by field. media_provider and media_metadata are set only in this branch.
        const auto found = media.constFind(textValue(row.value(u"id"_s)));
        if (found != media.constEnd()) {
            note.insert(u"media_url"_s, found->value(u"media_url"_s));
            note.insert(u"media_preview_url"_s, found->value(u"preview_url"_s));
            note.insert(u"media_type"_s,
                        inferMediaType(found->value(u"media_type"_s).toString(),
                                       found->value(u"media_url"_s).toString(), giphyHost));
            note.insert(u"media_provider"_s, found->value(u"provider"_s));
            note.insert(u"media_metadata"_s, found->value(u"metadata"_s));
        } else {
            // Without a media row the note's own columns serve. An empty preview takes the full
            // URL, and note_type stands in for an empty media_type before the URL is used for a
            // guess.
            const QString url = textOf(row, u"media_url"_s);
            QString preview = textOf(row, u"media_preview_url"_s);
            if (preview.isEmpty())
                preview = url;
            QString type = textOf(row, u"media_type"_s);
            if (type.isEmpty())
                type = textOf(row, u"note_type"_s);
            note.insert(u"media_url"_s, url);
            note.insert(u"media_preview_url"_s, preview);
            note.insert(u"media_type"_s,
                        inferMediaType(type, url.isEmpty() ? preview : url, giphyHost));
        }
        const auto profile = profiles.constFind(textValue(row.value(u"user_id"_s)));
        if (profile != profiles.constEnd()) {
            note.insert(u"username"_s, profile->value(u"username"_s));
            note.insert(u"profile_url"_s, firstNonEmpty({profile->value(u"profile_url"_s),
                                                         profile->value(u"avatar_url"_s)}));
        } else {
            // profile_url is present in every note, but username is left out when no profile
            // matches.
            note.insert(u"profile_url"_s, QString());
        }
        out.append(note);
    }
    return out;
}

QString songLine(const QVariantMap& song)
{
    QStringList parts;
    for (const auto key : {"name"_L1, "artist"_L1}) {
        const QString part = textValue(song.value(key));
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(" - "_L1);
}

QString noteContent(const QString& text, const QVariantMap& song, bool hasLocation,
                    const QString& mediaUrl, const QString& mediaKind)
{
    QString content = text.trimmed();
    // With text "hi" and a song, the result is "hi", a line break, then the song line. A song with
    // neither name nor artist adds nothing, so the fallbacks below can still apply.
    if (!song.isEmpty()) {
        const QString line = songLine(song);
        if (content.isEmpty())
            content = line;
        else if (!line.isEmpty())
            content += u'\n' + line;
    }
    if (content.isEmpty() && hasLocation)
        return u"Shared location"_s;
    if (content.isEmpty() && !mediaUrl.trimmed().isEmpty()) {
        if (mediaKind == "sticker"_L1)
            return u"Sticker"_s;
        if (mediaKind == "gif"_L1)
            return u"GIF"_s;
        // Any kind other than "sticker" or "gif", an empty one included, ends up here.
        return u"Photo"_s;
    }
    return content;
}

QString noteType(const QString& mediaKind, bool hasSong, bool hasLocation)
{
    if (!mediaKind.isEmpty())
        return mediaKind;
    if (hasSong)
        return u"audio"_s;
    if (hasLocation)
        return u"location"_s;
    return u"text"_s;
}

int rotationDegrees(double radians)
{
    // The factor is 180/π to four decimals: 1.5708 gives about 90.0002, which rounds to 90.
    return int(std::round(radians * 57.2958));
}

QString locationLabel(double latitude, double longitude)
{
    return QString::number(latitude, 'f', 4) + ", "_L1 + QString::number(longitude, 'f', 4);
}

QString ageLabel(const QVariant& createdAt, const QDateTime& now)
{
    const std::optional<QDateTime> created = timeOf(createdAt);
    // An unreadable creation time counts as zero seconds and shows "0m".
    const qint64 seconds = created ? created->secsTo(now) : 0;
    // Whole units, cut towards zero as a duration is.
    const qint64 days = seconds / 86400;
    const qint64 hours = seconds / 3600;
    // Testing for non-zero rather than positive lets future times through: -5400 seconds has zero
    // days and -1 hours, so it gives "-1h". 90000 seconds gives "1d".
    if (days != 0)
        return QString::number(days) + u'd';
    if (hours != 0)
        return QString::number(hours) + u'h';
    return QString::number(seconds / 60) + u'm';
}

QSizeF bubbleSize(bool visual, bool hasText)
{
    const qreal width = visual ? 88 : 76;
    if (visual && hasText)
        return {width, 92};
    if (visual || hasText)
        return {width, 74};
    return {width, 56};
}

std::optional<QString> photoExtension(const QString& fileName)
{
    // Only the part after the last dot counts: "a.b.PNG" gives "png", while "photo." has an empty
    // extension and gives none.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    const QString extension = fileName.mid(dot + 1).toLower();
    for (const auto allowed : {"png"_L1, "jpg"_L1, "jpeg"_L1, "webp"_L1, "gif"_L1}) {
        if (extension == allowed)
            return extension;
    }
    return std::nullopt;
}

QString photoPath(const QString& userId, qint64 epochMs, const QString& extension)
{
    const QString user = userId.trimmed().isEmpty() ? u"unknown"_s : userId.trimmed();
    // The extension must come without its dot, as photoExtension returns it.
    return u"notes/"_s + user + u'/' + QString::number(epochMs) + u'.' + extension;
}

QString mediaKind(const QString& kind, const QString& url, const QString& giphyHost)
{
    return inferMediaType(kind.trimmed(), url.trimmed(), giphyHost);
}

QUrl songSearchUrl(const QString& host, const QString& term)
{
    QUrl url(host);
    url.setPath(u"/search"_s);
    // Encoding the term first keeps an "&" typed by the user from starting a new parameter: "a &
    // b" becomes "a%20%26%20b".
    url.setQuery(u"term="_s + QString::fromLatin1(QUrl::toPercentEncoding(term)) +
                     u"&media=music&limit=30"_s,
                 QUrl::StrictMode);
    return url;
}

} // namespace korvantis::thoughts
