#pragma once

#include "services_context.h"
#include "services_user.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("features/moments/exo_player_service.h")

namespace korvantis {

class ExoPlayerService;

// The state of one video view over the shared player: buffering, playing, error, the shown
// position and duration, the speed and the seek bar's drag. Opening takes the player's
// listeners from any other view; closing stops listening and stops the player.
class ExoVideoPlayerState : public korvantis::ServicesUser, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    // The VideoOutput the picture is drawn into.
    Q_PROPERTY(QObject* surface READ surface WRITE setSurface NOTIFY surfaceChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY stateChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged)
    Q_PROPERTY(bool error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY timesChanged)
    // "position / duration", each as the player formats it.
    Q_PROPERTY(QString timeText READ timeText NOTIFY timesChanged)
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(QString speedText READ speedText NOTIFY speedChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)

public:
    static constexpr double Speeds[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0};

    explicit ExoVideoPlayerState(QObject* parent = nullptr);
    ~ExoVideoPlayerState() override;

    // The player driven; the process-wide one unless set before the view opens.
    void setService(ExoPlayerService* service);

    void classBegin() override {}
    void componentComplete() override;

    QString url() const { return m_url; }
    void setUrl(const QString& url);
    QObject* surface() const { return m_surface; }
    void setSurface(QObject* surface);
    bool buffering() const { return m_buffering; }
    bool playing() const { return m_playing; }
    bool error() const { return m_error; }
    QString errorText() const { return m_errorText; }
    qint64 positionMs() const { return m_positionMs; }
    qint64 durationMs() const { return m_durationMs; }
    double progressFraction() const;
    QString timeText() const;
    double speed() const { return m_speed; }
    QString speedText() const;
    bool dragging() const { return m_dragging; }

    // After the first frame: load the URL and play.
    Q_INVOKABLE void start();
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void cycleSpeed();
    Q_INVOKABLE void retry();
    // The seek bar: the fraction shows while dragged; the seek happens when released.
    Q_INVOKABLE void beginDrag();
    Q_INVOKABLE void dragTo(double fraction);
    Q_INVOKABLE void endDrag();
    // The view closes: stop listening, stop the player.
    Q_INVOKABLE void close();

    static double nextSpeed(double current);

Q_SIGNALS:
    void urlChanged();
    void surfaceChanged();
    void stateChanged();
    void timesChanged();
    void speedChanged();
    void draggingChanged();

private:
    ExoPlayerService* service();
    void open();
    void setState(bool buffering, bool playing, bool error);

    QPointer<ExoPlayerService> m_service;
    QPointer<QObject> m_surface;
    QString m_url;
    bool m_opened = false;
    bool m_started = false;
    bool m_closed = false;
    bool m_buffering = true;
    bool m_playing = false;
    bool m_error = false;
    QString m_errorText;
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    double m_speed = 1.0;
    bool m_dragging = false;

public:
    // Takes the context of the `services` holder.
    void setServices(ServicesContext services) override;

private:
    ServicesContext m_context;
};

} // namespace korvantis
