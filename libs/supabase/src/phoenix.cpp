/*
 * Converts Phoenix channel messages to and from JSON object frames for the realtime socket. Inside
 * the program an absent reference is an empty string, on the wire it is null; refValue() and
 * refText() translate between the two.
 */
#include "supabase/phoenix.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace supabase::phoenix {

namespace {

QJsonValue refValue(const QString& ref)
{
    return ref.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(ref);
}

// Accepts a number as well as a string, so 7 and "7" both read as "7" and compare equal. Null or a
// missing key gives an empty string.
QString refText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toInteger());
    return {};
}

} // namespace

QByteArray Message::encode() const
{
    const QJsonObject frame{{u"topic"_s, topic},
                            {u"event"_s, event},
                            {u"payload"_s, payload},
                            {u"ref"_s, refValue(ref)},
                            {u"join_ref"_s, refValue(joinRef)}};
    return QJsonDocument(frame).toJson(QJsonDocument::Compact);
}

// A frame without a string topic and event cannot be routed and yields nullopt. The other fields
// are optional: a payload that is missing or not an object becomes an empty object.
std::optional<Message> Message::decode(QByteArrayView frame)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(frame.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue topic = object.value("topic"_L1);
    const QJsonValue event = object.value("event"_L1);
    if (!topic.isString() || !event.isString())
        return std::nullopt;
    Message message;
    message.topic = topic.toString();
    message.event = event.toString();
    message.payload = object.value("payload"_L1).toObject();
    message.ref = refText(object.value("ref"_L1));
    message.joinRef = refText(object.value("join_ref"_L1));
    return message;
}

} // namespace supabase::phoenix
