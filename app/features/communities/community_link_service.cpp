/*
 * Builds community links for one configured host and turns incoming URLs back into the id or slug
 * they carry. Launch links are pulled through takeInitialCommunityId, while later ones arrive from
 * the link source as a signal; both pass through extractCommunityId, so they obey the same rules.
 * The host is lower-cased once at construction, and comparisons rely on that.
 */
#include "community_link_service.h"

#include "platform/app_config.h"
#include "platform/app_link_source.h"
#include "services_context.h"

#include <QStringConverter>

using namespace Qt::StringLiterals;

namespace korvantis {

CommunityLinkService::CommunityLinkService(const ServicesContext& services, AppLinkSource* source,
                                           QObject* parent)
    : QObject(parent), m_host(services.setting(settings::CommunitiesSiteHost).toLower()),
      m_source(source)
{
    // Without a source the object still builds and recognises links, but never emits.
    if (!m_source)
        return;
    connect(m_source, &AppLinkSource::linkReceived, this, [this](const QUrl& link) {
        const std::optional<QString> id = extractCommunityId(link);
        if (id && !id->isEmpty())
            Q_EMIT communityIdReceived(*id);
    });
}

QString CommunityLinkService::buildCommunityUrl(const QString& idOrSlug) const
{
    return u"https://"_s + m_host + u"/c/"_s +
           QString::fromLatin1(QUrl::toPercentEncoding(idOrSlug));
}

std::optional<QString> CommunityLinkService::extractCommunityId(const QUrl& url) const
{
    if (url.scheme().compare("https"_L1, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (url.host().toLower() != m_host)
        return std::nullopt;
    // Splitting happens while the path is still encoded, so an id containing a slash survives:
    // "/c/a%2Fb" gives the segments "c" and "a%2Fb", and decoding then yields "a/b". Blank
    // segments are skipped and those after the second ignored.
    QStringList segments;
    for (const QString& segment : url.path(QUrl::FullyEncoded).split(u'/')) {
        if (!segment.trimmed().isEmpty())
            segments.append(segment);
    }
    if (segments.size() < 2 || segments.first().toLower() != "c"_L1)
        return std::nullopt;
    const QByteArray encoded = segments.at(1).toUtf8();
    const QByteArray decodedBytes = QByteArray::fromPercentEncoding(encoded);
    // A segment whose decoding is not valid UTF-8 cannot be an id.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = QString(utf8.decode(decodedBytes)).trimmed();
    if (utf8.hasError() || decoded.isEmpty())
        return std::nullopt;
    return decoded;
}

std::optional<QString> CommunityLinkService::takeInitialCommunityId()
{
    const std::optional<QUrl> link = m_source ? m_source->takeInitialLink() : std::nullopt;
    if (!link)
        return std::nullopt;
    return extractCommunityId(*link);
}

} // namespace korvantis
