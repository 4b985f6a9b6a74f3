#pragma once

// Community message rows shaped like the demo backend's Lounge chat (backend/sql/seed_demo.sql),
// with times relative to a fixed instant, as the timeline reads select them.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace chat_fixture {

using namespace Qt::StringLiterals;

inline const QDateTime Now = QDateTime({2026, 3, 14}, {12, 0}, Qt::UTC);
inline const QString Lounge = u"c0000000-0000-4000-8000-000000000001"_s;
inline const QString Ava = u"d0000000-0000-4000-8000-000000000001"_s;
inline const QString Ben = u"d0000000-0000-4000-8000-000000000002"_s;
inline const QString Chloe = u"d0000000-0000-4000-8000-000000000003"_s;
inline const QString Dan = u"d0000000-0000-4000-8000-000000000004"_s;
inline const QString Emma = u"d0000000-0000-4000-8000-000000000005"_s;

// Postgres' text form of a timestamptz: six-digit fraction and "+00:00".
inline QString pgTime(const QDateTime& time)
{
    return time.toUTC().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s) + u"123+00:00"_s;
}

inline QVariantMap message(const QString& id, const QString& sender, const QString& text,
                           const QString& type, qint64 secondsAgo, QVariantMap extra = {})
{
    QVariantMap row{
        {u"id"_s, id},
        {u"community_id"_s, Lounge},
        {u"sender_id"_s, sender},
        {u"message_text"_s, text},
        {u"message_type"_s, type},
        {u"media_url"_s, QVariant()},
        {u"file_url"_s, QVariant()},
        {u"attachment_metadata"_s, QVariant()},
        {u"is_deleted_for_everyone"_s, false},
        {u"deleted_for_user_ids"_s, QVariantList{}},
        {u"is_system_event"_s, false},
        {u"is_deleted"_s, false},
        {u"created_at"_s, pgTime(Now.addSecs(-secondsAgo))},
    };
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

inline QString demoId(int n)
{
    return u"f0000000-0000-4000-8000-%1"_s.arg(n, 12, 10, QLatin1Char('0'));
}

// The Lounge's seven messages, oldest first.
inline QList<QVariantMap> loungeRows()
{
    const qint64 day = 86400;
    const QString storage = u"http://127.0.0.1:0/storage/v1/object/public/"_s;
    return {
        message(demoId(101), Ava, u"Welcome to the Lounge! Say hi 👋"_s, u"text"_s, 4 * day),
        message(demoId(102), Ben, u"Hi everyone!"_s, u"text"_s, 4 * day - 300,
                {{u"reply_to_message_id"_s, demoId(101)}}),
        message(demoId(103), Chloe, QString(), u"gif"_s, 3 * day,
                {{u"media_url"_s, QString(storage + u"attachments/demo/gifs/wave.gif"_s)}}),
        message(demoId(104), Dan, u"Sunset from the office"_s, u"image"_s, 2 * day,
                {{u"media_url"_s, QString(storage + u"attachments/demo/messages/sunset.jpg"_s)},
                 {u"attachment_metadata"_s,
                  QVariantMap{{u"filename"_s, u"sunset.jpg"_s}, {u"size"_s, 16172}}}}),
        message(demoId(105), Ben, u"Voice message"_s, u"voice_note"_s, day,
                {{u"media_url"_s, QString(storage + u"voice-messages/demo/voice/hello.mp3"_s)},
                 {u"media_duration"_s, 3}}),
        message(
            demoId(106), Emma, u"emma left the community"_s, u"system"_s, day - 3600,
            {{u"is_system_event"_s, true},
             {u"event_type"_s, u"member_left"_s},
             {u"event_metadata"_s, QVariantMap{{u"user_id"_s, Emma}, {u"username"_s, u"emma"_s}}}}),
        message(demoId(107), Chloe, u"Who is joining the meetup on Friday?"_s, u"text"_s, 3 * 3600),
    };
}

} // namespace chat_fixture
