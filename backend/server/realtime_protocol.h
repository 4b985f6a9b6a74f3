#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace realtime {

// Wire format chosen by the socket's vsn query parameter.
enum class Serializer {
    V1, // {"topic","event","payload","ref","join_ref"}
    V2, // [join_ref, ref, topic, event, payload]
};

// Serializer for a vsn value; nullopt when the version is not spoken.
std::optional<Serializer> serializerForVersion(const QString& vsn);

struct Frame
{
    QJsonValue joinRef = QJsonValue::Null;
    QJsonValue ref = QJsonValue::Null;
    QString topic;
    QString event;
    QJsonObject payload;
};

// Parses one text frame. On failure returns false with a reason in *error; *frame then holds
// whatever topic and refs could be read, so the caller can answer on that topic.
bool decodeFrame(Serializer serializer, const QString& text, Frame* frame, QString* error);

QString encodeFrame(Serializer serializer, const Frame& frame);

} // namespace realtime
