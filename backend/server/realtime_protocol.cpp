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

} // namespace realtime
