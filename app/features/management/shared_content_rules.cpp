#include "features/management/shared_content_rules.h"

#include "utils/row_values.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace korvantis::shared_content {

namespace {

constexpr qsizetype ShortLinkLength = 120;

bool isDrop(const QString& kind, const QString& attachmentKind)
{
    return kind == u"moment"_s || attachmentKind.contains(u"moment"_s);
}

bool endsWithOneOf(const QString& address, const QStringList& endings)
{
    const QString lower = address.toLower();
    for (const QString& ending : endings) {
        if (lower.endsWith(ending))
            return true;
    }
    return false;
}

bool hasPictureEnding(const QString& address)
{
    return endsWithOneOf(address, {u".jpg"_s, u".jpeg"_s, u".png"_s, u".webp"_s});
}

bool hasVideoEnding(const QString& address)
{
    return endsWithOneOf(address, {u".mp4"_s, u".mov"_s, u".m4v"_s});
}

// media_url when the row has one (even empty), else file_url.
QString addressOf(const QVariantMap& row)
{
    const QVariant media = row.value(u"media_url"_s);
    if (!isMissing(media))
        return media.toString();
    return textOf(row, u"file_url"_s);
}

void addOnce(QVariantList& list, QSet<QString>& seen, const QString& key, QVariantMap item)
{
    if (seen.contains(key))
        return;
    seen.insert(key);
    item.insert(u"id"_s, key);
    list.append(item);
}

} // namespace

QStringList linksIn(const QString& text)
{
    static const QRegularExpression pattern(u"(https?:\\/\\/[^\\s]+)"_s,
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::UseUnicodePropertiesOption);
    QStringList links;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext())
        links.append(matches.next().captured(1));
    return links;
}

Lists classify(const QVariantList& rows)
{
    Lists lists;
    QSet<QString> mediaSeen;
    QSet<QString> linkSeen;
    QSet<QString> gifSeen;
    for (const QVariant& entry : rows) {
        const QVariantMap row = entry.toMap();
        const QString kind = textOf(row, u"message_type"_s).toLower();
        const QString attachmentKind = textOf(row, u"attachment_type"_s).toLower();
        const QString address = addressOf(row);
        if (!isDrop(kind, attachmentKind) && !address.isEmpty()) {
            if (kind == u"image"_s || kind == u"video"_s) {
                addOnce(lists.media, mediaSeen, address + u"|image/video"_s,
                        {{u"url"_s, address}, {u"isPicture"_s, kind == u"image"_s}});
            } else if (kind == u"gif"_s || kind == u"sticker"_s) {
                addOnce(lists.gifs, gifSeen, address + u'|' + kind,
                        {{u"url"_s, address}, {u"type"_s, kind}});
            } else if (hasPictureEnding(address) || hasVideoEnding(address)) {
                addOnce(lists.media, mediaSeen, address + u"|media"_s,
                        {{u"url"_s, address}, {u"isPicture"_s, hasPictureEnding(address)}});
            }
        }
        for (const QString& link : linksIn(textOf(row, u"message_text"_s)))
            addOnce(lists.links, linkSeen, link, {{u"url"_s, link}});
    }
    return lists;
}

QString linkHost(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    QString host = url.isValid() ? url.host() : QString();
    if (host.isEmpty())
        return link;
    const qsizetype www = host.indexOf(u"www."_s);
    if (www >= 0)
        host.remove(www, 4);
    return host;
}

QString shortLink(const QString& link)
{
    if (link.size() <= ShortLinkLength)
        return link;
    return link.left(ShortLinkLength) + u"…"_s;
}

} // namespace korvantis::shared_content
