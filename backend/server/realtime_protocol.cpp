#include "realtime_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

using namespace Qt::StringLiterals;

namespace realtime {

namespace {

// Refs are decimal strings; clients may also send numbers or null.
bool isRef(const QJsonValue& value)
{
    return value.isString() || value.isDouble() || value.isNull() || value.isUndefined();
}

QJsonValue normalizedRef(const QJsonValue& value)
{
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

bool fillFrame(const QJsonValue& joinRef, const QJsonValue& ref, const QJsonValue& topic,
               const QJsonValue& event, const QJsonValue& payload, Frame* frame, QString* error)
{
    if (isRef(joinRef))
        frame->joinRef = normalizedRef(joinRef);
    if (isRef(ref))
        frame->ref = normalizedRef(ref);
    if (!topic.isString() || topic.toString().isEmpty()) {
        *error = u"topic must be a non-empty string"_s;
        return false;
    }
    frame->topic = topic.toString();
    if (!isRef(joinRef) || !isRef(ref)) {
        *error = u"ref and join_ref must be strings or null"_s;
        return false;
    }
    if (!event.isString() || event.toString().isEmpty()) {
        *error = u"event must be a non-empty string"_s;
        return false;
    }
    frame->event = event.toString();
    if (!payload.isObject() && !payload.isUndefined() && !payload.isNull()) {
        *error = u"payload must be an object"_s;
        return false;
    }
    frame->payload = payload.toObject();
    return true;
}

} // namespace

std::optional<Serializer> serializerForVersion(const QString& vsn)
{
    if (vsn.isEmpty() || vsn == "1.0.0"_L1)
        return Serializer::V1;
    if (vsn == "2.0.0"_L1)
        return Serializer::V2;
    return std::nullopt;
}

bool decodeFrame(Serializer serializer, const QString& text, Frame* frame, QString* error)
{
    *frame = Frame{};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = u"invalid JSON: "_s + parseError.errorString();
        return false;
    }
    if (serializer == Serializer::V1) {
        if (!document.isObject()) {
            *error = u"frame must be a JSON object"_s;
            return false;
        }
        const QJsonObject object = document.object();
        return fillFrame(object.value("join_ref"_L1), object.value("ref"_L1),
                         object.value("topic"_L1), object.value("event"_L1),
                         object.value("payload"_L1), frame, error);
    }
    const QJsonArray array = document.array();
    if (!document.isArray() || array.size() != 5) {
        *error = u"frame must be an array of five elements"_s;
        return false;
    }
    return fillFrame(array.at(0), array.at(1), array.at(2), array.at(3), array.at(4), frame, error);
}

QString encodeFrame(Serializer serializer, const Frame& frame)
{
    QJsonDocument document;
    if (serializer == Serializer::V1) {
        document.setObject(QJsonObject{{"topic"_L1, frame.topic},
                                       {"event"_L1, frame.event},
                                       {"payload"_L1, frame.payload},
                                       {"ref"_L1, frame.ref},
                                       {"join_ref"_L1, frame.joinRef}});
    } else {
        document.setArray(
            QJsonArray{frame.joinRef, frame.ref, frame.topic, frame.event, frame.payload});
    }
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

namespace {

QByteArray jsonScalar(const QJsonValue& value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

QString encodeFrame(Serializer serializer, const Frame& frame, const QByteArray& payloadJson)
{
    QByteArray text;
    text.reserve(payloadJson.size() + frame.topic.size() + 96);
    if (serializer == Serializer::V1) {
        text.append("{\"topic\":").append(jsonScalar(frame.topic));
        text.append(",\"event\":").append(jsonScalar(frame.event));
        text.append(",\"payload\":").append(payloadJson);
        text.append(",\"ref\":").append(jsonScalar(frame.ref));
        text.append(",\"join_ref\":").append(jsonScalar(frame.joinRef)).append('}');
    } else {
        text.append('[').append(jsonScalar(frame.joinRef));
        text.append(',').append(jsonScalar(frame.ref));
        text.append(',').append(jsonScalar(frame.topic));
        text.append(',').append(jsonScalar(frame.event));
        text.append(',').append(payloadJson).append(']');
    }
    return QString::fromUtf8(text);
}

namespace {

constexpr quint8 kUserBroadcastPush = 3;
constexpr quint8 kUserBroadcast = 4;
constexpr quint8 kBinaryEncoding = 0;
constexpr quint8 kJsonEncoding = 1;

} // namespace

bool decodeUserBroadcastPush(const QByteArray& data, UserBroadcast* message, QString* error)
{
    // kind, then the sizes of join_ref, ref, topic, event and metadata, then the encoding
    constexpr qsizetype headerSize = 7;
    if (data.size() < headerSize || quint8(data[0]) != kUserBroadcastPush) {
        *error = u"unsupported binary frame"_s;
        return false;
    }
    const quint8 encoding = quint8(data[6]);
    if (encoding != kBinaryEncoding && encoding != kJsonEncoding) {
        *error = u"unknown payload encoding"_s;
        return false;
    }
    qsizetype offset = headerSize;
    qsizetype sizes[5];
    for (int i = 0; i < 5; ++i) {
        sizes[i] = quint8(data[1 + i]);
        offset += sizes[i];
    }
    if (offset > data.size()) {
        *error = u"binary frame is shorter than its header says"_s;
        return false;
    }
    offset = headerSize;
    QByteArray fields[5];
    for (int i = 0; i < 5; ++i) {
        fields[i] = data.mid(offset, sizes[i]);
        offset += sizes[i];
    }
    *message = UserBroadcast{QString::fromUtf8(fields[0]),
                             QString::fromUtf8(fields[1]),
                             QString::fromUtf8(fields[2]),
                             QString::fromUtf8(fields[3]),
                             fields[4],
                             encoding == kJsonEncoding,
                             data.mid(offset)};
    if (message->topic.isEmpty() || message->event.isEmpty()) {
        *error = u"topic and event must not be empty"_s;
        return false;
    }
    if (!message->metadata.isEmpty() && !QJsonDocument::fromJson(message->metadata).isObject()) {
        *error = u"metadata must be a JSON object"_s;
        return false;
    }
    return true;
}

QByteArray encodeUserBroadcast(const UserBroadcast& message)
{
    // Sizes fit a byte: they were read from one (topic, event, metadata).
    const QByteArray topic = message.topic.toUtf8().left(255);
    const QByteArray event = message.event.toUtf8().left(255);
    const QByteArray metadata = message.metadata.left(255);
    QByteArray data;
    data.reserve(5 + topic.size() + event.size() + metadata.size() + message.payload.size());
    data.append(char(kUserBroadcast));
    data.append(char(topic.size()));
    data.append(char(event.size()));
    data.append(char(metadata.size()));
    data.append(char(message.jsonPayload ? kJsonEncoding : kBinaryEncoding));
    data.append(topic).append(event).append(metadata).append(message.payload);
    return data;
}

std::optional<QJsonObject> userBroadcastPayload(const UserBroadcast& message)
{
    if (!message.jsonPayload)
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(message.payload, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::nullopt;
    QJsonObject result{{"type"_L1, "broadcast"_L1},
                       {"event"_L1, message.event},
                       {"payload"_L1, document.isArray() ? QJsonValue(document.array())
                                                         : QJsonValue(document.object())}};
    if (!message.metadata.isEmpty())
        result.insert("meta"_L1, QJsonDocument::fromJson(message.metadata).object());
    return result;
}

} // namespace realtime
