/*
 * Holds the date and time chosen in the event sheet and builds the event's map from it and the
 * typed texts. The choice is kept in local time, for display and picking, and becomes UTC only
 * when submit builds the map. The clock comes from the services, so setting them starts the choice
 * afresh.
 */
#include "features/chat/rich/event_creation_sheet.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace korvantis {

EventCreationSheetState::EventCreationSheetState(QObject* parent) : ServicesUser(parent)
{
    // Default services give the sheet a valid starting time before the real ones are set.
    setServices(ServicesContext());
}

void EventCreationSheetState::setServices(ServicesContext services)
{
    m_services = std::move(services);
    reset();
}

void EventCreationSheetState::reset()
{
    // The proposed start is one hour from now.
    m_selected = nowLocal().addSecs(3600);
    Q_EMIT selectedDateTimeChanged();
}

QDateTime EventCreationSheetState::nowLocal() const
{
    return m_services.now().toLocalTime();
}

QDate EventCreationSheetState::firstSelectableDate() const
{
    return nowLocal().date();
}

QDate EventCreationSheetState::lastSelectableDate() const
{
    return nowLocal().addDays(365).date();
}

void EventCreationSheetState::pick(const QDate& date, int hour, int minute)
{
    // An invalid date or time keeps the earlier choice and emits nothing.
    if (!date.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return;
    m_selected = QDateTime(date, QTime(hour, minute), Qt::LocalTime);
    Q_EMIT selectedDateTimeChanged();
}

QVariantMap EventCreationSheetState::submit(const QString& title, const QString& description,
                                            const QString& location)
{
    // An empty map tells the caller that the event was refused.
    if (title.trimmed().isEmpty()) {
        Q_EMIT snackRequested(u"Please enter an event title"_s);
        return {};
    }
    return eventMap(title, description, location, m_selected);
}

int EventCreationSheetState::dayKey(const QDate& date)
{
    // 7 March 2025 becomes 20250307, so keys sort in date order.
    return date.year() * 10000 + date.month() * 100 + date.day();
}

QDate EventCreationSheetState::dateOfKey(int key)
{
    // For 20250307 the divisions give 2025, then 202503 % 100 = 3, then 7.
    return QDate(key / 10000, key / 100 % 100, key % 100);
}

QString EventCreationSheetState::dateRowFor(const QDateTime& local)
{
    return u"Date & Time: %1/%2/%3 at %4"_s.arg(local.date().day())
        .arg(local.date().month())
        .arg(local.date().year())
        .arg(local.time().toString(u"HH:mm"_s));
}

QString EventCreationSheetState::isoUtc(const QDateTime& time)
{
    // The format writes no offset, so the Z is appended after the conversion: 18:30 at UTC+2 ends
    // as 16:30:00.000Z.
    return time.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u"Z"_s;
}

QVariantMap EventCreationSheetState::eventMap(const QString& title, const QString& description,
                                              const QString& location, const QDateTime& start)
{
    const QString place = location.trimmed();
    const QString startAt = isoUtc(start);
    // Place and start are each written under two keys with the same value.
    return {
        {u"title"_s, title.trimmed()}, {u"description"_s, description.trimmed()},
        {u"location"_s, place},        {u"location_text"_s, place},
        {u"start_at"_s, startAt},      {u"start_time"_s, startAt},
    };
}

} // namespace korvantis
