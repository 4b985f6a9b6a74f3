#pragma once

#include <QByteArray>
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
// The same with the payload given as JSON object text (frame.payload is ignored), so that one
// serialised payload serves every subscriber of an event.
QString encodeFrame(Serializer serializer, const Frame& frame, const QByteArray& payloadJson);

// A broadcast in the 2.0.0 binary form: a user event with its payload as bytes, either JSON
// text or opaque binary, and optional JSON metadata.
struct UserBroadcast
{
    QString joinRef; // pushes only
    QString ref;     // pushes only
    QString topic;
    QString event;
    QByteArray metadata; // JSON object text, or empty
    bool jsonPayload = true;
    QByteArray payload;
};

// Parses a binary frame a client pushed (kind 3); false with a reason when it is anything else.
bool decodeUserBroadcastPush(const QByteArray& data, UserBroadcast* message, QString* error);

// The binary frame relayed to 2.0.0 subscribers (kind 4).
QByteArray encodeUserBroadcast(const UserBroadcast& message);

// The broadcast payload 1.0.0 and text subscribers see: {type, event, payload[, meta]}.
// nullopt when the payload is opaque binary or not valid JSON.
std::optional<QJsonObject> userBroadcastPayload(const UserBroadcast& message);

} // namespace realtime
