#include "moment_music.h"

#include "moment_detail_resolver.h"
#include "moment_media.h"
#include "platform/media_player_retirement.h"
#include "services_context.h"
#include "utils/network_url.h"
#include "utils/row_values.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace korvantis::moment {

AudioManager::AudioManager() = default;

AudioManager::~AudioManager()
{
    if (m_player) {
        m_player->setParent(nullptr);
        retireMediaPlayer(std::unique_ptr<QMediaPlayer>(m_player));
    }
}

AudioManager* AudioManager::of(const ServicesContext& services)
{
    return services.shared<AudioManager>([] { return std::make_unique<AudioManager>(); });
}

void AudioManager::ensurePlayer()
{
    if (m_player)
        return;
    m_player = new QMediaPlayer(this);
    // The player's own output, so that retiring it takes nothing off.
    m_player->setAudioOutput(new QAudioOutput(m_player));
    m_player->setLoops(1);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &AudioManager::playingChanged);
    connect(m_player, &QMediaPlayer::errorOccurred, this, [](auto, const QString& error) {
        qCWarning(lcMoment).noquote() << u"[AudioManager] Error playing music stream: "_s + error;
    });
}

void AudioManager::play(const QString& url)
{
    if (url.trimmed().isEmpty())
        return;
    ensurePlayer();
    if (url != m_currentUrl) {
        m_currentUrl = url;
        const auto local = localFilePath(url);
        m_player->setSource(local ? QUrl::fromLocalFile(*local) : QUrl(url));
        m_player->setLoops(1);
    }
    m_player->play();
}

void AudioManager::pause()
{
    if (m_player)
        m_player->pause();
}

void AudioManager::stop()
{
    if (!m_player)
        return;
    m_player->stop();
    m_currentUrl.clear();
}

bool AudioManager::isPlaying() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

MomentMusic::MomentMusic(MusicOutput* output, QObject* parent) : QObject(parent), m_output(output)
{
}

MusicOutput* MomentMusic::output() const
{
    return m_output ? m_output : &m_silent;
}

QString MomentMusic::previewUrl(const QVariant& music)
{
    const QVariantMap map = music.toMap();
    for (const auto& key :
         {u"preview"_s, u"preview_url"_s, u"previewUrl"_s, u"audio_url"_s, u"audioUrl"_s, u"url"_s})
        if (const QString url = normalizeNetworkUrl(textOf(map, key)); !url.isEmpty())
            return url;
    return {};
}

QString MomentMusic::coverUrl(const QVariant& music)
{
    const QVariantMap map = music.toMap();
    for (const auto& key : {u"cover"_s, u"cover_url"_s, u"coverUrl"_s})
        if (!isMissing(map.value(key)))
            return normalizeNetworkUrl(textOf(map, key));
    return {};
}

void MomentMusic::sync(const QString& key, const QVariant& music, bool locked, bool paused)
{
    const QString url = previewUrl(music);
    if (!locked && !paused && !url.isEmpty() && !m_hidden.contains(key)) {
        if (url == m_activeUrl) {
            if (!output()->isPlaying())
                output()->play(url);
        } else {
            output()->stop();
            output()->play(url);
            m_activeUrl = url;
        }
    } else {
        output()->pause();
    }
    Q_EMIT changed();
}

void MomentMusic::yieldTo(const QString& mediaUrl)
{
    output()->stop();
    m_activeUrl = mediaUrl;
    Q_EMIT changed();
}

void MomentMusic::toggle(const QString& url)
{
    if (url.trimmed().isEmpty())
        return;
    if (output()->isPlaying() && m_activeUrl == url) {
        output()->pause();
    } else {
        output()->stop();
        output()->play(url);
        m_activeUrl = url;
    }
    Q_EMIT changed();
}

void MomentMusic::hide(const QString& key, const QVariant& music)
{
    m_hidden.insert(key);
    if (m_activeUrl == previewUrl(music)) {
        output()->stop();
        m_activeUrl.clear();
    }
    Q_EMIT changed();
}

bool MomentMusic::isPlaying(const QString& url) const
{
    return !url.isEmpty() && m_activeUrl == url && output()->isPlaying();
}

void MomentMusic::stop()
{
    output()->stop();
    Q_EMIT changed();
}

} // namespace korvantis::moment
