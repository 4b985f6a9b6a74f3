/*
 * Writes the coordinates of a shared place as text and opens them as a maps search. The visible
 * line is rounded to six decimals, while the link carries the shortest text that keeps the exact
 * value.
 */
#include "location_viewer.h"

#include "platform/app_config.h"
#include "platform/url_opener.h"

#include <array>
#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace korvantis {

LocationViewerState::LocationViewerState(QObject* parent) : ServicesUser(parent) {}

QString LocationViewerState::coordinatesText(double latitude, double longitude)
{
    return u"%1, %2"_s.arg(latitude, 0, 'f', 6).arg(longitude, 0, 'f', 6);
}

QString LocationViewerState::shortestDecimal(double value)
{
    // Infinity and NaN have no decimal form, and the step below would add ".0" to their names.
    if (!std::isfinite(value))
        return QString::number(value);
    // The smallest doubles need the most room in fixed notation, under 330 characters, so every
    // finite value fits and result.ec needs no check.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    if (!text.contains(u'.'))
        text += u".0"_s;
    return text;
}

QUrl LocationViewerState::mapsSearchUrl(const QString& host, double latitude, double longitude)
{
    QString origin = host.trimmed();
    // Trailing slashes go before the path is added, since the path brings its own leading slash.
    while (origin.endsWith(u'/'))
        origin.chop(1);
    if (!origin.startsWith(u"https://"_s) && !origin.startsWith(u"http://"_s))
        origin.prepend(u"https://"_s);
    QUrl url(origin + u"/maps/search/"_s);
    url.setQuery(u"api=1&query="_s + shortestDecimal(latitude) + u',' + shortestDecimal(longitude));
    return url;
}

void LocationViewerState::openInMaps(double latitude, double longitude) const
{
    UrlOpener* opener = m_services.urlOpener();
    if (!opener)
        return;
    opener->open(mapsSearchUrl(m_services.setting(settings::MapsSearchHost), latitude, longitude),
                 UrlOpenMode::ExternalApplication);
}

} // namespace korvantis
