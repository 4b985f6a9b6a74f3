#pragma once

#include "features/files/attachment_download.h"
#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

Q_MOC_INCLUDE(<QMediaPlayer>)

class QMediaPlayer;

namespace korvantis {

// The state behind the audio card: one audio attachment with its own player (made on the first
// tap of play; cards play independently), the seek bar's values and the download into the
// downloads folder.
class AudioMessageState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVariantMap message READ message WRITE setMessage NOTIFY inputsChanged)
    // Null when not given: the row's is_mine / is_me decide.
    Q_PROPERTY(QVariant isMine READ isMine WRITE setIsMine NOTIFY inputsChanged)
    Q_PROPERTY(QString messageText READ messageText WRITE setMessageText NOTIFY inputsChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY inputsChanged)
    Q_PROPERTY(QString audioUrl READ audioUrl WRITE setAudioUrl NOTIFY inputsChanged)

    Q_PROPERTY(bool mine READ mine NOTIFY inputsChanged)
    Q_PROPERTY(QString playUrl READ playUrl NOTIFY inputsChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY inputsChanged)
    Q_PROPERTY(int totalSeconds READ totalSeconds NOTIFY timesChanged)
    Q_PROPERTY(int positionSeconds READ positionSeconds NOTIFY timesChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY timesChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY timesChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playbackChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY playbackChanged)
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
    // Share of the running download, -1 while its size is unknown.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

public:
    explicit AudioMessageState(QObject* parent = nullptr);
    ~AudioMessageState() override;

    void setServices(ServicesContext services) override;
    void setDownloads(AttachmentDownloads downloads);

    QVariantMap message() const { return m_message; }
    void setMessage(const QVariantMap& message);
    QVariant isMine() const { return m_isMine; }
    void setIsMine(const QVariant& isMine);
    QString messageText() const { return m_messageText; }
    void setMessageText(const QString& text);
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString audioUrl() const { return m_audioUrl; }
    void setAudioUrl(const QString& url);

    bool mine() const;
    QString playUrl() const;
    QString fileName() const;
    int totalSeconds() const;
    int positionSeconds() const;
    QString positionText() const { return formatDuration(qint64(positionSeconds()) * 1000); }
    QString totalText() const;
    bool playing() const { return m_playing; }
    bool loading() const { return m_loading; }
    bool downloading() const { return m_downloading; }
    double progress() const { return m_progress; }
    bool hasPlayer() const { return m_player != nullptr; }

    // Minutes and two-digit seconds ("0:00", "1:05"); from an hour on, hours first ("1:02:05").
    static QString formatDuration(qint64 milliseconds);
    // The name the download is saved under: the shown name, ".mp3" added when it has no ".".
    QString downloadName() const;

    // The play button: play, pause or resume. A failed load is dropped, so the next tap loads
    // again.
    Q_INVOKABLE void togglePlay();
    // The seek bar while dragged; nothing without a player.
    Q_INVOKABLE void seek(int seconds);
    Q_INVOKABLE void download();
    // The "PLAY" action of the "Saved: " snack bar.
    Q_INVOKABLE void openSaved(const QString& path);
    // The action of the unsafe-file warning.
    Q_INVOKABLE void showInFolder(const QString& path);

    // Behind download(); public so that tests can await it.
    QCoro::Task<void> downloadAudio();

Q_SIGNALS:
    void inputsChanged();
    void timesChanged();
    void playbackChanged();
    void downloadingChanged();
    void progressChanged();
    // A snack bar; with an action it stays until used or dismissed (durationMs 0).
    void snackRequested(const QString& text, const QString& actionLabel, const QString& actionPath,
                        int durationMs);
    // The saved file is not audio the desktop may open: offered in its folder instead.
    void unsafeFileWarningRequested(const QString& path);

private:
    // The largest Ogg file copied for playing; a larger one fails as a download would.
    static constexpr qint64 MaxCopyBytes = 64LL * 1024 * 1024;
    // The copies' folder is pruned to this, oldest first, after each copy is made.
    static constexpr qint64 MaxCopiesBytes = 2 * MaxCopyBytes;

    void createPlayer();
    void startPlayer(const QUrl& source);
    // Whether the address plays from a local copy (see playFromCopy).
    static bool playsFromCopy(const QString& url);
    QCoro::Task<void> playFromCopy(QString url);
    void dropPlayer();
    // The copy played from, held so that pruning leaves it alone; "" lets go.
    void useCopy(const QString& path);
    void playbackFailed(const QString& description);
    void setPlayback(bool playing, bool loading);
    void setProgress(double progress);

    ServicesContext m_services;
    AttachmentDownloads m_downloads;
    QVariantMap m_message;
    QVariant m_isMine;
    QString m_messageText;
    QString m_title;
    QString m_audioUrl;

    std::unique_ptr<QMediaPlayer> m_player;
    bool m_playing = false;
    bool m_loading = false;
    bool m_downloading = false;
    bool m_fetchingCopy = false;
    QString m_copyInUse;
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    double m_progress = -1;
};

} // namespace korvantis
