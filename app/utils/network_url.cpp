#include "network_url.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace korvantis {

QString normalizeNetworkUrl(const QString& value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return QString();
    static const QRegularExpression scheme(u"^[a-zA-Z][a-zA-Z0-9+.-]*:"_s);
    // The well-known schemes are covered by the pattern too; a host with a port ("cdn:8080/x")
    // also reads as a scheme and is left alone.
    if (scheme.match(trimmed).hasMatch() || trimmed.startsWith(u'/'))
        return trimmed;
    if (trimmed.contains(u'.') || trimmed.startsWith("moments-media"_L1))
        return u"https://"_s + trimmed;
    return trimmed;
}

} // namespace korvantis
