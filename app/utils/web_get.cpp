/*
 * Fetches a web address in one coroutine and encodes text for query strings.
 */
#include "web_get.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <memory>

namespace korvantis {

QString encodeQueryComponent(const QString& text)
{
    // A real plus is already "%2B" when spaces become "+", so "a b+c" gives "a+b%2Bc".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, " ")).replace(u' ', u'+');
}

QCoro::Task<std::optional<WebReply>> webGet(QUrl url)
{
    // Owned by this call: nothing outlives the request, whoever started it.
    QNetworkAccessManager network;
    network.setAutoDeleteReplies(false);
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
    co_await reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An error status such as 404 still counts as a reply; nothing is returned only when no HTTP
    // status arrived.
    if (!status.isValid())
        co_return std::nullopt;
    co_return WebReply{status.toInt(), reply->readAll()};
}

} // namespace korvantis
