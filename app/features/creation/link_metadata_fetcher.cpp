#include "link_metadata_fetcher.h"

#include "features/creation/link_rules.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QHostInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcLinkFetch, "korvantis.creation.links")

namespace korvantis {

namespace {

// Hands the answer of one asynchronous host look-up to a waiting coroutine.
class HostLookup : public QObject
{
    Q_OBJECT
public:
    explicit HostLookup(const QString& host)
    {
        QHostInfo::lookupHost(host, this, [this](const QHostInfo& info) { Q_EMIT done(info); });
    }
Q_SIGNALS:
    void done(const QHostInfo& info);
};

std::chrono::milliseconds remaining(const QDeadlineTimer& deadline)
{
    return std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime()));
}

// Why the host of `url` may not be fetched; empty when every address it resolves to may be.
QCoro::Task<QString> refusal(QUrl url, LinkFetchLimits limits, QDeadlineTimer deadline)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != "http"_L1 && scheme != "https"_L1)
        co_return u"only http and https links are fetched: "_s + url.toString();
    const QString host = url.host();
    if (host.isEmpty())
        co_return u"no host in "_s + url.toString();
    QList<QHostAddress> addresses;
    if (QHostAddress literal; literal.setAddress(host)) {
        addresses = {literal};
    } else {
        HostLookup lookup(host);
        const std::optional<QHostInfo> info =
            co_await qCoro(&lookup, &HostLookup::done, remaining(deadline));
        if (!info)
            co_return u"time-out"_s;
        if (info->error() != QHostInfo::NoError)
            co_return info->errorString();
        addresses = info->addresses();
    }
    if (addresses.isEmpty())
        co_return u"no address for "_s + host;
    for (const QHostAddress& address : addresses) {
        if (limits.allowLoopback && address.isLoopback())
            continue;
        if (!links::isPublicAddress(address))
            co_return u"refused the non-public address "_s + address.toString();
    }
    co_return QString();
}

} // namespace

LinkMetadataFetcher::LinkMetadataFetcher(LinkFetchLimits limits) : m_limits(limits) {}

QCoro::Task<std::optional<QVariantMap>> LinkMetadataFetcher::fetch(QString url) const
{
    const LinkFetchLimits limits = m_limits;
    const auto fail = [](const QString& error) -> std::optional<QVariantMap> {
        qCWarning(lcLinkFetch).noquote() << u"Link fetch error: "_s + error;
        return std::nullopt;
    };
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        co_return fail(u"not a URL with a scheme: "_s + url);

    const QDeadlineTimer deadline(limits.timeout);
    // Owned by this call: nothing outlives the request, whoever started it.
    QNetworkAccessManager network;
    network.setAutoDeleteReplies(false);
    network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QUrl target = parsed;
    for (int hop = 0;; ++hop) {
        const QString refused = co_await refusal(target, limits, deadline);
        if (!refused.isEmpty())
            co_return fail(refused);

        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(target)));
        bool timedOut = false;
        bool tooLarge = false;
        QNetworkReply* raw = reply.get();
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, raw, [raw, &timedOut] {
            timedOut = true;
            raw->abort();
        });
        timer.start(remaining(deadline));
        QObject::connect(
            raw, &QNetworkReply::downloadProgress, raw,
            [raw, &tooLarge, cap = limits.maxBodyBytes](qint64 received, qint64 total) {
                if (!tooLarge && (received > cap || total > cap)) {
                    tooLarge = true;
                    raw->abort();
                }
            });
        co_await reply.get();
        timer.stop();
        if (timedOut)
            co_return fail(u"time-out after "_s + QString::number(limits.timeout.count()) +
                           u" ms"_s);
        if (tooLarge || reply->bytesAvailable() > limits.maxBodyBytes)
            co_return fail(u"page larger than "_s + QString::number(limits.maxBodyBytes) +
                           u" bytes"_s);
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            co_return fail(reply->errorString());
        const int code = status.toInt();
        if (code >= 300 && code < 400 && reply->hasRawHeader("Location")) {
            if (hop >= limits.maxRedirects)
                co_return fail(u"too many redirects"_s);
            target = target.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
            continue;
        }
        if (code != 200)
            co_return std::nullopt;
        const std::optional<QString> html =
            links::decodeBody(reply->readAll(), reply->rawHeader("Content-Type"));
        if (!html)
            co_return fail(u"the page's text cannot be decoded"_s);
        co_return links::parseLinkMetadata(url, *html);
    }
}

} // namespace korvantis

#include "link_metadata_fetcher.moc"
