#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QLatin1String>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>

namespace korvantis {

// Names of the host application's channels.
namespace channels {
inline constexpr QLatin1String Notifications{"com.korvantis.communities/notifications"};
inline constexpr QLatin1String ExoPlayer{"com.korvantis.communities/exoplayer"};
inline constexpr QLatin1String ExoPlayerEvents{"com.korvantis.communities/exoplayer_events"};
inline constexpr QLatin1String Downloads{"com.korvantis/downloads"};
} // namespace channels

// The named method and event channels to the host application that embeds the program.
// Calls carry one argument (nothing, a text or a string-keyed map) and answer the same kinds.
class NativeChannels : public QObject
{
    Q_OBJECT

public:
    struct CallResult
    {
        enum class Status { Success, NotImplemented, Error };
        Status status = Status::NotImplemented;
        QVariant value; // the host's answer on success (may be null)
        QString error;  // the host's message on Error

        bool ok() const { return status == Status::Success; }
    };

    // Answers a call the host makes on a channel; the host gets the returned value.
    using MethodHandler = std::function<QCoro::Task<QVariant>(QString method, QVariant argument)>;

    using QObject::QObject;

    virtual QCoro::Task<CallResult> invokeMethod(QString channel, QString method,
                                                 QVariant argument = {}) = 0;
    // Replaces the channel's handler; an empty handler removes it.
    virtual void setMethodCallHandler(const QString& channel, MethodHandler handler) = 0;
    // Starts an event stream; its events arrive through eventReceived / eventError.
    virtual void listen(const QString& eventChannel, const QVariant& argument = {}) = 0;
    virtual void cancel(const QString& eventChannel) = 0;

Q_SIGNALS:
    void eventReceived(const QString& eventChannel, const QVariant& event);
    void eventError(const QString& eventChannel, const QString& message);
};

// Used where no host side exists (the desktop build): every call answers NotImplemented,
// streams stay silent, and each channel is noted once in the debug log.
class UnavailableNativeChannels final : public NativeChannels
{
    Q_OBJECT

public:
    using NativeChannels::NativeChannels;

    QCoro::Task<CallResult> invokeMethod(QString channel, QString method,
                                         QVariant argument = {}) override;
    void setMethodCallHandler(const QString& channel, MethodHandler handler) override;
    void listen(const QString& eventChannel, const QVariant& argument = {}) override;
    void cancel(const QString& eventChannel) override;

private:
    void noteOnce(const QString& channel);

    QSet<QString> m_noted;
};

} // namespace korvantis
