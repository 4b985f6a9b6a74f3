#include "place_rules.h"

#include "features/chat/timeline/chat_rows.h"
#include "platform/app_config.h"
#include "platform/url_opener.h"
#include "services_context.h"

#include <QLocale>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

// The first value of `keys` that is present (not missing, not null), as text.
std::optional<QString> firstPresent(const QList<QVariant>& values)
{
    for (const QVariant& value : values) {
        // An empty string counts as present and ends the search; only an invalid or null value
        // moves on to the next one.
        if (value.isValid() && !value.isNull())
            return textOf(value);
    }
    return std::nullopt;
}

} // namespace

std::optional<double> numberOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

QString coordinateText(std::optional<double> value)
{
    return value ? QString::number(*value, 'f', 6) : u"n/a"_s;
}

QString shortestDecimal(double value)
{
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += u".0"_s;
    return text;
}

QDateTime localTimeOf(const QVariant& value)
{
    const QString text = textOf(value).trimmed();
    if (text.isEmpty())
        return {};
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    // A time with a zone is converted: 07:30Z reads 08:30 on a host one hour ahead of UTC. A text
    // without a zone is already taken as local time and keeps its hour.
    return time.isValid() ? time.toLocalTime() : QDateTime();
}

QString formatCommunityEventDateTime(const QDateTime& localTime)
{
    if (!localTime.isValid())
        return u"TBD"_s;
    return QLocale().toString(localTime, u"MMM d, yyyy • HH:mm"_s);
}

QUrl mapsSearchUrl(const QString& host, double latitude, double longitude)
{
    // The host goes in unchanged, so it has to bring its own scheme and no trailing slash.
    // LocationViewerState::mapsSearchUrl() is the variant that completes and trims it.
    QUrl url(host + u"/maps/search/"_s);
    url.setQuery(u"api=1&query="_s + shortestDecimal(latitude) + u","_s +
                 shortestDecimal(longitude));
    return url;
}

QVariantMap communityEventView(const QVariantMap& row)
{
    const QVariantMap meta = metadataFor(row);
    // The metadata's title stands in only for a missing message text, not for a blank one.
    const QString title =
        firstPresent({row.value(u"message_text"_s), meta.value(u"title"_s), u"Event"_s})
            .value_or(QString())
            .trimmed();
    const std::optional<double> latitude = numberOf(meta.value(u"latitude"_s));
    const std::optional<double> longitude = numberOf(meta.value(u"longitude"_s));
    // One coordinate alone is not a point: with only a latitude this is false and the coordinate
    // text stays empty, although the latitude itself is still passed on.
    const bool hasCoordinates = latitude && longitude;
    // Kept apart because a missing end shows nothing, while a missing start reads "TBD".
    const QDateTime end = localTimeOf(meta.value(u"end_at"_s));
    // A blank message text ends up as "Community Event"; when both the message text and the
    // metadata title are missing, the title is "Event".
    return {
        {u"title"_s, title.isEmpty() ? u"Community Event"_s : title},
        {u"description"_s, textOf(meta.value(u"description"_s)).trimmed()},
        {u"placeText"_s, textOf(meta.value(u"location_text"_s)).trimmed()},
        {u"hasCoordinates"_s, hasCoordinates},
        {u"latitude"_s, latitude.value_or(0)},
        {u"longitude"_s, longitude.value_or(0)},
        {u"starts"_s, formatCommunityEventDateTime(localTimeOf(meta.value(u"start_at"_s)))},
        {u"ends"_s, end.isValid() ? formatCommunityEventDateTime(end) : QString()},
        {u"coordinates"_s, hasCoordinates
                               ? coordinateText(latitude) + u", "_s + coordinateText(longitude)
                               : QString()},
    };
}

QVariantMap locationView(const QVariantMap& row)
{
    const QVariantMap meta = metadataFor(row);
    const std::optional<double> latitude = numberOf(meta.value(u"latitude"_s));
    const std::optional<double> longitude = numberOf(meta.value(u"longitude"_s));
    // placeName wins whenever it is present, so an empty one hides place_name and the title
    // becomes "Shared location".
    const QString name =
        firstPresent({meta.value(u"placeName"_s), meta.value(u"place_name"_s)}).value_or(QString());
    // The coordinate text is filled here even for half a position, as in "40.712800, n/a". Check
    // hasPosition before using the numbers, because the 0 for a missing one is a valid coordinate.
    return {
        {u"name"_s, name},
        {u"title"_s, name.isEmpty() ? u"Shared location"_s : name},
        {u"address"_s, textOf(meta.value(u"address"_s))},
        {u"hasPosition"_s, latitude && longitude},
        {u"latitude"_s, latitude.value_or(0)},
        {u"longitude"_s, longitude.value_or(0)},
        {u"coordinates"_s, QString(coordinateText(latitude) + u", "_s + coordinateText(longitude))},
    };
}

bool PlaceRules::openMapsSearch(ServicesContextHolder* holder, double latitude, double longitude)
{
    const ServicesContext services = ServicesContextHolder::contextOf(holder);
    UrlOpener* opener = services.urlOpener();
    if (!opener)
        return false;
    const QUrl url = mapsSearchUrl(services.setting(settings::MapsSearchHost), latitude, longitude);
    // Asking first lets the caller learn that nothing can handle the link without an attempt to
    // open it; after that, the opener's own result is returned.
    if (!opener->canOpen(url, UrlOpenMode::ExternalApplication))
        return false;
    return opener->open(url, UrlOpenMode::ExternalApplication);
}

} // namespace korvantis::chat
