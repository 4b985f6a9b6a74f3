#include "shared_instances.h"

#include "features/chat/message_sender.h"
#include "features/library/game_player_process.h"
#include "features/moments/exo_player_service.h"
#include "features/moments/moment_monetization_mvp_service.h"
#include "features/moments/moment_monetization_service.h"
#include "features/moments/moment_music.h"
#include "features/moments/moment_rewarded_ad_pool.h"
#include "features/moments/moment_score_sync_service.h"
#include "features/signin/signup_draft.h"
#include "platform/in_process_video_player.h"
#include "services_context.h"

#include <QMediaPlayer>

namespace korvantis {

SharedInstances::SharedInstances() = default;

// The players go before the rest: their callbacks may still reach it.
SharedInstances::~SharedInstances()
{
    m_gamePlayer.reset();
    m_videoHost.reset();
    m_momentAudio.reset();
}

chat::MessageSender& SharedInstances::messageSender()
{
    if (!m_messageSender)
        m_messageSender = std::make_unique<chat::MessageSender>();
    return *m_messageSender;
}

SignupDraft& SharedInstances::signupDraft()
{
    if (!m_signupDraft)
        m_signupDraft = std::make_unique<SignupDraft>();
    return *m_signupDraft;
}

moment::AudioManager& SharedInstances::momentAudio()
{
    if (!m_momentAudio)
        m_momentAudio = std::make_unique<moment::AudioManager>();
    return *m_momentAudio;
}

ExoPlayerService& SharedInstances::videoPlayer()
{
    if (!m_videoHost) {
        // This host has no native player application around it: the player runs in-process.
        m_videoHost = std::make_unique<InProcessVideoPlayer>();
        InProcessVideoPlayer* host = m_videoHost.get();
        m_videoPlayer = new ExoPlayerService(
            host, [host](QObject* surface) { host->setVideoOutput(surface); }, host);
        m_videoPlayer->setPreparedTaker([host](std::unique_ptr<QMediaPlayer> prepared) {
            host->adoptPrepared(std::move(prepared));
        });
    }
    return *m_videoPlayer;
}

GamePlayerProcess& SharedInstances::gamePlayer()
{
    if (!m_gamePlayer)
        m_gamePlayer = std::make_unique<GamePlayerProcess>();
    return *m_gamePlayer;
}

MomentMonetizationService& SharedInstances::momentMonetization(const ServicesContext& services)
{
    // The identity's context must not hold this set: it would keep itself alive.
    if (!m_momentMonetization)
        m_momentMonetization = std::make_unique<MomentMonetizationService>(
            MomentViewerIdentity(services.detachedFromShared()));
    return *m_momentMonetization;
}

MomentMonetizationMvpService&
SharedInstances::momentMonetizationMvp(const ServicesContext& services)
{
    if (!m_momentMonetizationMvp)
        m_momentMonetizationMvp = std::make_unique<MomentMonetizationMvpService>(
            MomentViewerIdentity(services.detachedFromShared()));
    return *m_momentMonetizationMvp;
}

MomentRewardedAdPool& SharedInstances::rewardedAdPool()
{
    if (!m_rewardedAdPool)
        m_rewardedAdPool = std::make_unique<MomentRewardedAdPool>();
    return *m_rewardedAdPool;
}

MomentScoreSyncService& SharedInstances::momentScoreSync()
{
    if (!m_momentScoreSync)
        m_momentScoreSync = std::make_unique<MomentScoreSyncService>();
    return *m_momentScoreSync;
}

} // namespace korvantis
