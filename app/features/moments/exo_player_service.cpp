#include "exo_player_service.h"

#include "platform/in_process_video_player.h"
#include "platform/native_channels.h"
#include "services_context.h"
#include "utils/logging.h"

#include <QCoreApplication>
#include <optional>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// The shared player and the in-process host it drives (its parent).
struct SharedVideoPlayer
{
    std::unique_ptr<InProcessVideoPlayer> host = std::make_unique<InProcessVideoPlayer>();
    ExoPlayerService* service = nullptr;
};

QCoro::Task<void> sendCall(QPointer<NativeChannels> channels, QString method, QVariant argument)
{
    if (!channels)
        co_return;
    const NativeChannels::CallResult result =
        co_await channels->invokeMethod(channels::ExoPlayer, method, argument);
    // Nobody waits for the outcome: a host without the player changes nothing on screen.
    if (!result.ok())
        qCDebug(lcNativeChannels).noquote()
            << u"exoplayer "_s + method + u" not done: "_s + result.error;
}

// A whole number of milliseconds from an event member; none when present but not a number.
std::optional<qint64> millisecondsOf(const QVariantMap& payload, const QString& key)
{
    const QVariant value = payload.value(key);
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        const double number = value.toDouble();
        if (number == double(qint64(number)))
            return qint64(number);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

ExoPlayerService* ExoPlayerService::of(const ServicesContext& services)
{
    SharedVideoPlayer* shared = services.shared<SharedVideoPlayer>([] {
        auto made = std::make_unique<SharedVideoPlayer>();
        InProcessVideoPlayer* host = made->host.get();
        made->service = new ExoPlayerService(
            host, [host](QObject* surface) { host->setVideoOutput(surface); }, host);
        made->service->setPreparedTaker(
            [host](PlayerClaim prepared) { host->adoptPrepared(std::move(prepared)); });
        return made;
    });
    return shared ? shared->service : nullptr;
}

ExoPlayerService::ExoPlayerService(NativeChannels* channels, SurfaceBinder surfaceBinder,
                                   QObject* parent)
    : QObject(parent), m_channels(channels), m_surfaceBinder(std::move(surfaceBinder))
{
    if (m_channels) {
        connect(m_channels, &NativeChannels::eventReceived, this,
                [this](const QString& channel, const QVariant& event) {
                    if (m_listening && channel == channels::ExoPlayerEvents)
                        handleEvent(event);
                });
        connect(m_channels, &NativeChannels::eventError, this,
                [this](const QString& channel, const QString& message) {
                    if (m_listening && channel == channels::ExoPlayerEvents && errorListener)
                        errorListener(message);
                });
    }
}

ExoPlayerService::~ExoPlayerService() = default;

void ExoPlayerService::send(const QString& method, const QVariant& argument)
{
    sendCall(m_channels, method, argument);
}

void ExoPlayerService::prepareAndPlay(const QString& url)
{
    m_lastPositionMs = 0;
    m_lastDurationMs = 0;
    send(u"prepareAndPlay"_s, QVariantMap{{u"url"_s, url}});
}

void ExoPlayerService::pause()
{
    send(u"pause"_s);
}

void ExoPlayerService::resume()
{
    send(u"resume"_s);
}

void ExoPlayerService::stop()
{
    send(u"stop"_s);
}

void ExoPlayerService::seekTo(qint64 positionMs)
{
    send(u"seekTo"_s, QVariantMap{{u"position_ms"_s, positionMs}});
}

void ExoPlayerService::setSpeed(double speed)
{
    send(u"setSpeed"_s, QVariantMap{{u"speed"_s, speed}});
}

void ExoPlayerService::setVolume(double volume)
{
    send(u"setVolume"_s, QVariantMap{{u"volume"_s, std::clamp(volume, 0.0, 1.0)}});
}

void ExoPlayerService::startListening()
{
    if (!m_channels)
        return;
    if (m_listening)
        m_channels->cancel(channels::ExoPlayerEvents);
    m_listening = true;
    m_channels->listen(channels::ExoPlayerEvents);
}

void ExoPlayerService::stopListening()
{
    if (m_channels && m_listening)
        m_channels->cancel(channels::ExoPlayerEvents);
    m_listening = false;
}

void ExoPlayerService::attachSurface(QObject* surface)
{
    if (m_surfaceBinder)
        m_surfaceBinder(surface);
}

void ExoPlayerService::handOverPrepared(PlayerClaim prepared)
{
    if (m_preparedTaker && prepared)
        m_preparedTaker(std::move(prepared));
}

QString ExoPlayerService::formatDuration(qint64 milliseconds)
{
    const qint64 total = std::max<qint64>(0, milliseconds / 1000);
    const qint64 hours = total / 3600;
    const QString minutesAndSeconds =
        u"%1:%2"_s.arg((total / 60) % 60, 2, 10, QChar(u'0')).arg(total % 60, 2, 10, QChar(u'0'));
    return hours > 0 ? QString::number(hours) + u':' + minutesAndSeconds : minutesAndSeconds;
}

void ExoPlayerService::handleEvent(const QVariant& event)
{
    if (event.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = event.toMap();
    const QString type = map.value(u"type"_s).toString();
    const QVariant payload = map.value(u"payload"_s);
    if (type == u"state"_s) {
        if (stateListener)
            stateListener(payload.isNull() ? QString() : payload.toString());
    } else if (type == u"position"_s) {
        if (payload.typeId() != QMetaType::QVariantMap)
            return;
        const QVariantMap values = payload.toMap();
        const std::optional<qint64> position = millisecondsOf(values, u"position_ms"_s);
        const std::optional<qint64> duration = millisecondsOf(values, u"duration_ms"_s);
        if (!position || !duration)
            return;
        m_lastPositionMs = *position;
        m_lastDurationMs = *duration;
        if (positionListener)
            positionListener(*position, *duration);
    } else if (type == u"error"_s) {
        if (errorListener)
            errorListener(payload.isNull() || !payload.isValid() ? u"Unknown playback error"_s
                                                                 : payload.toString());
    }
}

} // namespace korvantis
