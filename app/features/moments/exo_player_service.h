#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

Q_MOC_INCLUDE("platform/native_channels.h")

namespace korvantis {

class NativeChannels;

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

    explicit ExoPlayerService(NativeChannels* channels, SurfaceBinder surfaceBinder = {},
                              QObject* parent = nullptr);
    ~ExoPlayerService() override;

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
    bool m_listening = false;
    qint64 m_lastPositionMs = 0;
    qint64 m_lastDurationMs = 0;
};

} // namespace korvantis
