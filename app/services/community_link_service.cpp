/*
 * Builds community links and turns incoming ones back into ids. A link from the source in force,
 * whether it launched the program or arrived later, goes through extractCommunityId, which
 * compares it with the same host that buildCommunityUrl writes. Host, source, stream and
 * connection sit in one process-wide LinkState, so a test override reaches a stream already handed
 * out.
 */
#include "community_link_service.h"

#include "platform/app_config.h"
#include "platform/app_link_source.h"
#include "services/services_context.h"

#include <QStringConverter>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

struct LinkState
{
    std::optional<QString> hostOverride;
    AppLinkSource* sourceOverride = nullptr;
    CommunityIdStream* stream = nullptr;
    QMetaObject::Connection connection;
};

LinkState& state()
{
    static LinkState linkState;
    return linkState;
}

AppLinkSource& source()
{
    return state().sourceOverride ? *state().sourceOverride : AppLinkSource::instance();
}

// Drops the old connection first, so that after a change of source a link is not delivered by
// both. The stream is the context object, which ends the connection if the stream is destroyed.
void connectStream()
{
    LinkState& s = state();
    QObject::disconnect(s.connection);
    s.connection = QObject::connect(
        &source(), &AppLinkSource::linkReceived, s.stream, [stream = s.stream](const QUrl& link) {
            const std::optional<QString> id = CommunityLinkService::extractCommunityId(link);
            if (id && !id->isEmpty())
                Q_EMIT stream->communityIdReceived(*id);
        });
}

} // namespace

QString CommunityLinkService::communityLinkHost()
{
    if (state().hostOverride)
        return *state().hostOverride;
    const QString host = ServicesContext::ofApplication().setting(settings::CommunitiesSiteHost);
    // Lower case because extractCommunityId compares it with a lower-cased URL host; an override
    // is returned as given.
    return host.toLower();
}

QString CommunityLinkService::buildCommunityUrl(const QString& idOrSlug)
{
    return u"https://"_s + communityLinkHost() + u"/c/"_s +
           QString::fromLatin1(QUrl::toPercentEncoding(idOrSlug));
}

std::optional<QString> CommunityLinkService::extractCommunityId(const QUrl& url)
{
    if (url.scheme().compare("https"_L1, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (url.host().toLower() != communityLinkHost())
        return std::nullopt;
    QStringList segments;
    // Splitting the still encoded path keeps an escaped slash inside its segment: "/c/a%2Fb" gives
    // "c" and "a%2Fb", decoded below to "a/b". Segments after the second are ignored.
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
    // The conversion to QString runs the decoder, so hasError() can only be asked afterwards.
    const QString decoded = QString(utf8.decode(decodedBytes)).trimmed();
    if (utf8.hasError() || decoded.isEmpty())
        return std::nullopt;
    return decoded;
}

CommunityIdStream& CommunityLinkService::communityIdStream()
{
    LinkState& s = state();
    if (!s.stream) {
        s.stream = new CommunityIdStream; // kept for the process, like the link source
        connectStream();
    }
    return *s.stream;
}

QCoro::Task<std::optional<QString>> CommunityLinkService::getInitialCommunityId()
{
    const std::optional<QUrl> link = source().takeInitialLink();
    if (!link)
        co_return std::nullopt;
    co_return extractCommunityId(*link);
}

void CommunityLinkService::overrideForTests(std::optional<QString> host, AppLinkSource* source)
{
    LinkState& s = state();
    s.hostOverride = std::move(host);
    s.sourceOverride = source;
    if (s.stream)
        connectStream();
}

} // namespace korvantis
