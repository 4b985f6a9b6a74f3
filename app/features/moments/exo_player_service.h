#pragma once

#include "platform/media_thread.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

Q_MOC_INCLUDE("platform/native_channels.h")

namespace korvantis {

class NativeChannels;
class ServicesContext;

// The program's side of the video player behind the com.korvantis.communities/exoplayer
// channel: it sends the player's methods and decodes the state, position and error events of
// the exoplayer_events channel into its three listeners. One player serves every video view;
// whoever assigns the listeners last receives the events.
class ExoPlayerService : public QObject
{
    Q_OBJECT

public:
    using TextListener = std::function<void(const QString&)>;
    using PositionListener = std::function<void(qint64 positionMs, qint64 durationMs)>;
    // Gives the host's player a surface to draw into (a VideoOutput item); null detaches.
    using SurfaceBinder = std::function<void(QObject* surface)>;
    // Gives the host's player a player that loaded a video ahead, to play when that video is
    // asked for (see handOverPrepared).
    using PreparedTaker = std::function<void(PlayerClaim prepared)>;

    explicit ExoPlayerService(NativeChannels* channels, SurfaceBinder surfaceBinder = {},
                              QObject* parent = nullptr);
    ~ExoPlayerService() override;
    // The player the video views of this context share, run in this process (this host has no
    // native player application around it); none for a detached context.
    static ExoPlayerService* of(const ServicesContext& services);

    TextListener stateListener;
    TextListener errorListener;
    PositionListener positionListener;

    void prepareAndPlay(const QString& url);
    void pause();
    void resume();
    void stop();
    void seekTo(qint64 positionMs);
    void setSpeed(double speed);
    void setVolume(double volume);
    void startListening();
    void stopListening();
    bool listening() const { return m_listening; }
    void attachSurface(QObject* surface);
    // Where the host's player runs in this process: the next prepareAndPlay of the prepared
    // player's source plays that player instead of opening the address again. Elsewhere the
    // prepared player is dropped.
    void setPreparedTaker(PreparedTaker taker) { m_preparedTaker = std::move(taker); }
    void handOverPrepared(PlayerClaim prepared);

    qint64 lastPositionMs() const { return m_lastPositionMs; }
    qint64 lastDurationMs() const { return m_lastDurationMs; }

    // "mm:ss"; from an hour on, hours first ("1:02:05").
    static QString formatDuration(qint64 milliseconds);

    // One event of the events channel, as the host sends it.
    void handleEvent(const QVariant& event);

private:
    void send(const QString& method, const QVariant& argument = {});

    QPointer<NativeChannels> m_channels;
    SurfaceBinder m_surfaceBinder;
    PreparedTaker m_preparedTaker;
    bool m_listening = false;
    qint64 m_lastPositionMs = 0;
    qint64 m_lastDurationMs = 0;
};

} // namespace korvantis
