#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace supabase::phoenix {

// One Phoenix v1 (vsn 1.0.0) JSON frame: {"topic","event","payload","ref","join_ref"}.
// An empty ref / joinRef is sent as JSON null.
struct Message
{
    QString topic;
    QString event;
    QJsonObject payload;
    QString ref;
    QString joinRef;

    QByteArray encode() const;
    // nullopt for anything that is not a frame object with a string topic and event.
    static std::optional<Message> decode(QByteArrayView frame);
};

inline constexpr QLatin1StringView kJoin{"phx_join"};
inline constexpr QLatin1StringView kLeave{"phx_leave"};
inline constexpr QLatin1StringView kReply{"phx_reply"};
inline constexpr QLatin1StringView kError{"phx_error"};
inline constexpr QLatin1StringView kClose{"phx_close"};
inline constexpr QLatin1StringView kHeartbeat{"heartbeat"};
inline constexpr QLatin1StringView kSystemTopic{"phoenix"};

} // namespace supabase::phoenix
