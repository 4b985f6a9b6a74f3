#pragma once

#include <memory>

namespace korvantis {

class ExoPlayerService;
class GamePlayerProcess;
class InProcessVideoPlayer;
class MomentMonetizationMvpService;
class MomentMonetizationService;
class MomentRewardedAdPool;
class MomentScoreSyncService;
class ServicesContext;
class SignupDraft;

namespace chat {
class MessageSender;
}
namespace moment {
class AudioManager;
}

// The instances the screens of one context share, each made on first use: the application's
// for its context, a context of given parts (a test's) has its own. Reached through the context.
class SharedInstances
{
public:
    SharedInstances();
    ~SharedInstances();
    SharedInstances(const SharedInstances&) = delete;
    SharedInstances& operator=(const SharedInstances&) = delete;

    // The chat's sends, ordered by local time across the chats of the context.
    chat::MessageSender& messageSender();
    // The sign-up in progress after an e-mail code sign-in of a new user.
    SignupDraft& signupDraft();
    // The moment viewers' song player.
    moment::AudioManager& momentAudio();
    // The video player of the chat's media viewer.
    ExoPlayerService& videoPlayer();
    // The game player beside this executable; one game plays at a time.
    GamePlayerProcess& gamePlayer();

    // The moment unlock services; `services` is the context their viewer identity reads (given
    // on first use; the same for every call).
    MomentMonetizationService& momentMonetization(const ServicesContext& services);
    MomentMonetizationMvpService& momentMonetizationMvp(const ServicesContext& services);
    MomentRewardedAdPool& rewardedAdPool();
    MomentScoreSyncService& momentScoreSync();

private:
    std::unique_ptr<chat::MessageSender> m_messageSender;
    std::unique_ptr<SignupDraft> m_signupDraft;
    std::unique_ptr<moment::AudioManager> m_momentAudio;
    std::unique_ptr<InProcessVideoPlayer> m_videoHost;
    ExoPlayerService* m_videoPlayer = nullptr; // a child of m_videoHost
    std::unique_ptr<GamePlayerProcess> m_gamePlayer;
    std::unique_ptr<MomentMonetizationService> m_momentMonetization;
    std::unique_ptr<MomentMonetizationMvpService> m_momentMonetizationMvp;
    std::unique_ptr<MomentRewardedAdPool> m_rewardedAdPool;
    std::unique_ptr<MomentScoreSyncService> m_momentScoreSync;
};

} // namespace korvantis
