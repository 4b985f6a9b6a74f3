#pragma once

#include "services_context.h"
#include "services_user.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The state of EventCreationSheet.qml: the event's start (local time; one hour from the moment
// the sheet opened until picked) and the map handed to the chat.
class EventCreationSheetState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QDateTime selectedDateTime READ selectedDateTime NOTIFY selectedDateTimeChanged)
    // "Date & Time: 5/1/2027 at 08:30"
    Q_PROPERTY(QString dateRowText READ dateRowText NOTIFY selectedDateTimeChanged)
    // The pickers' values. Dates go to QML as yyyymmdd numbers, which no time zone shifts.
    Q_PROPERTY(int selectedDay READ selectedDay NOTIFY selectedDateTimeChanged)
    Q_PROPERTY(int selectedHour READ selectedHour NOTIFY selectedDateTimeChanged)
    Q_PROPERTY(int selectedMinute READ selectedMinute NOTIFY selectedDateTimeChanged)
    // The date picker's range: today to a year from now.
    Q_PROPERTY(int firstSelectableDay READ firstSelectableDay NOTIFY selectedDateTimeChanged)
    Q_PROPERTY(int lastSelectableDay READ lastSelectableDay NOTIFY selectedDateTimeChanged)

public:
    explicit EventCreationSheetState(QObject* parent = nullptr);

    // The clock the start is taken from; the application's unless set. Resets the start.
    void setServices(ServicesContext services) override;

    QDateTime selectedDateTime() const { return m_selected; }
    QString dateRowText() const { return dateRowFor(m_selected); }
    QDate firstSelectableDate() const;
    QDate lastSelectableDate() const;
    int selectedDay() const { return dayKey(m_selected.date()); }
    int selectedHour() const { return m_selected.time().hour(); }
    int selectedMinute() const { return m_selected.time().minute(); }
    int firstSelectableDay() const { return dayKey(firstSelectableDate()); }
    int lastSelectableDay() const { return dayKey(lastSelectableDate()); }

    // The start back at one hour from now (the sheet opens again).
    Q_INVOKABLE void reset();
    // The pickers' answer: the local date and time with zero seconds.
    void pick(const QDate& date, int hour, int minute);
    Q_INVOKABLE void pick(int day, int hour, int minute) { pick(dateOfKey(day), hour, minute); }
    // The map for the chat, or an empty map after snackRequested (blank title).
    Q_INVOKABLE QVariantMap submit(const QString& title, const QString& description,
                                   const QString& location);

    // Rules on plain values.
    static int dayKey(const QDate& date);
    static QDate dateOfKey(int key);
    static QString dateRowFor(const QDateTime& local);
    // UTC ISO-8601 with milliseconds always: 2027-01-05T07:30:00.000Z.
    static QString isoUtc(const QDateTime& time);
    // title, description, location, location_text, start_at, start_time (all text).
    static QVariantMap eventMap(const QString& title, const QString& description,
                                const QString& location, const QDateTime& start);

Q_SIGNALS:
    void selectedDateTimeChanged();
    void snackRequested(const QString& text);

private:
    QDateTime nowLocal() const;

    ServicesContext m_services;
    QDateTime m_selected;
};

} // namespace korvantis
