#include "link_rules.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <array>

using namespace Qt::StringLiterals;

namespace korvantis::links {

namespace {

const QRegularExpression& linkPattern()
{
    static const QRegularExpression pattern(
        uR"re((https?:\/\/[^\s]+|[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}(?:\/[^\s]*)?))re"_s,
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The first group of the first match, trimmed; null when the pattern finds nothing.
QVariant firstGroup(const QString& html, const QString& pattern)
{
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = re.match(html);
    if (!match.hasMatch())
        return QVariant();
    return match.captured(1).trimmed();
}

} // namespace

QString findLink(const QString& text)
{
    return linkPattern().match(text.trimmed()).captured(0);
}

QString withHttpsPrefix(const QString& link)
{
    return link.startsWith("http"_L1) ? link : u"https://"_s + link;
}

QString detectLinkUrl(const QString& text)
{
    const QString link = findLink(text);
    return link.isEmpty() ? QString() : withHttpsPrefix(link);
}

QString unescapeHtml(QString text)
{
    return text.replace("&amp;"_L1, "&"_L1)
        .replace("&quot;"_L1, "\""_L1)
        .replace("&#39;"_L1, "'"_L1)
        .replace("&lt;"_L1, "<"_L1)
        .replace("&gt;"_L1, ">"_L1)
        .replace("&#039;"_L1, "'"_L1);
}

QVariantMap parseLinkMetadata(const QString& url, const QString& html)
{
    const QVariant title = firstGroup(html, uR"re(<title[^>]*>([^<]+)</title>)re"_s);
    const QVariant description =
        firstGroup(html, uR"re(<meta[^>]*name="description"[^>]*content="([^"]+)")re"_s);
    const QVariant image =
        firstGroup(html, uR"re(<meta[^>]*property="og:image"[^>]*content="([^"]+)")re"_s);
    const auto unescaped = [](const QVariant& value) {
        return value.isNull() ? value : QVariant(unescapeHtml(value.toString()));
    };
    return {{u"url"_s, url},
            {u"title"_s, unescaped(title)},
            {u"description"_s, unescaped(description)},
            {u"image"_s, image},
            {u"domain"_s, QUrl(url, QUrl::TolerantMode).host()}};
}

std::optional<QString> decodeBody(const QByteArray& body, const QByteArray& contentType)
{
    static const QRegularExpression charsetPattern(uR"re(charset\s*=\s*"?([^";\s]+))re"_s,
                                                   QRegularExpression::CaseInsensitiveOption);
    const QString charset = charsetPattern.match(QString::fromLatin1(contentType)).captured(1);
    QStringDecoder decoder(charset.isEmpty() ? "ISO-8859-1" : charset.toLatin1().constData());
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool isPublicAddress(const QHostAddress& address)
{
    if (address.isNull())
        return false;
    bool isV4 = false; // also true for an IPv4-mapped IPv6 address
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) {
        static const std::array<std::pair<QHostAddress, int>, 10> closed{{
            QHostAddress::parseSubnet(u"0.0.0.0/8"_s), QHostAddress::parseSubnet(u"10.0.0.0/8"_s),
            QHostAddress::parseSubnet(u"100.64.0.0/10"_s),
            QHostAddress::parseSubnet(u"127.0.0.0/8"_s),
            QHostAddress::parseSubnet(u"169.254.0.0/16"_s),
            QHostAddress::parseSubnet(u"172.16.0.0/12"_s),
            QHostAddress::parseSubnet(u"192.0.0.0/24"_s),
            QHostAddress::parseSubnet(u"192.168.0.0/16"_s),
            QHostAddress::parseSubnet(u"198.18.0.0/15"_s),
            QHostAddress::parseSubnet(u"224.0.0.0/3"_s), // multicast, reserved and broadcast
        }};
        const QHostAddress plain(v4);
        for (const auto& subnet : closed) {
            if (plain.isInSubnet(subnet))
                return false;
        }
        return true;
    }
    static const std::array<std::pair<QHostAddress, int>, 6> closed6{{
        QHostAddress::parseSubnet(u"::/128"_s),
        QHostAddress::parseSubnet(u"::1/128"_s),
        QHostAddress::parseSubnet(u"fc00::/7"_s),
        QHostAddress::parseSubnet(u"fe80::/10"_s),
        QHostAddress::parseSubnet(u"fec0::/10"_s),
        QHostAddress::parseSubnet(u"ff00::/8"_s),
    }};
    for (const auto& subnet : closed6) {
        if (address.isInSubnet(subnet))
            return false;
    }
    // A NAT64 address carries an IPv4 address that could be a private one.
    static const auto nat64 = QHostAddress::parseSubnet(u"64:ff9b::/96"_s);
    if (address.isInSubnet(nat64)) {
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        const quint32 embedded = (quint32(bytes[12]) << 24) | (quint32(bytes[13]) << 16) |
                                 (quint32(bytes[14]) << 8) | quint32(bytes[15]);
        return isPublicAddress(QHostAddress(embedded));
    }
    return true;
}

} // namespace korvantis::links
