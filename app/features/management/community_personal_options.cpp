#include "features/management/community_personal_options.h"

#include "data/member_repository.h"
#include "data/moderation_repository.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

Q_LOGGING_CATEGORY(lcOptions, "korvantis.communitysettings")

QString errorText(const supabase::Error& error)
{
    return error.message.isEmpty() ? u"unknown error"_s : error.message;
}

} // namespace

CommunityPersonalOptions::CommunityPersonalOptions(QObject* parent) : ServicesUser(parent) {}

void CommunityPersonalOptions::reset(bool muted, bool favorite, bool memeAutoplay)
{
    // Only what the page read differently from last time: a toggle made since the last load is
    // not undone by the page announcing unrelated details again.
    const Flags seed{muted, favorite, memeAutoplay};
    const Flags last = m_seed.value_or(Flags{!muted, !favorite, !memeAutoplay});
    m_seed = seed;
    bool changed = false;
    const auto take = [&](bool& flag, bool value, bool before) {
        if (value != before && flag != value) {
            flag = value;
            changed = true;
        }
    };
    take(m_isMuted, muted, last.muted);
    take(m_isFavorite, favorite, last.favorite);
    take(m_memeAutoplay, memeAutoplay, last.memeAutoplay);
    if (changed)
        Q_EMIT flagsChanged();
}

QCoro::Task<void> CommunityPersonalOptions::_toggleFavorite()
{
    QPointer<CommunityPersonalOptions> self(this);
    const bool favorite = !m_isFavorite;
    const auto stored =
        co_await MemberRepository(m_services).setFavorite(m_communityId, favorite, m_currentUserId);
    if (!stored.ok()) {
        qCWarning(lcOptions).noquote()
            << u"Error toggling favorite: "_s + errorText(stored.error());
        co_return;
    }
    if (!self)
        co_return;
    m_isFavorite = favorite;
    Q_EMIT flagsChanged();
}

QCoro::Task<void> CommunityPersonalOptions::_toggleMute()
{
    QPointer<CommunityPersonalOptions> self(this);
    const bool muted = !m_isMuted;
    const auto stored = co_await MemberRepository(m_services)
                            .setMyNotificationLevel(m_communityId, muted, m_currentUserId);
    if (!stored.ok()) {
        qCWarning(lcOptions).noquote() << u"Error toggling mute: "_s + errorText(stored.error());
        co_return;
    }
    if (!self)
        co_return;
    m_isMuted = muted;
    Q_EMIT flagsChanged();
    Q_EMIT notice(muted ? u"Community muted"_s : u"Community unmuted"_s);
}

QCoro::Task<void> CommunityPersonalOptions::_clearChatForMe()
{
    QPointer<CommunityPersonalOptions> self(this);
    const auto cleared =
        co_await MemberRepository(m_services).clearChatForMe(m_communityId, m_currentUserId);
    if (!cleared.ok()) {
        qCWarning(lcOptions).noquote()
            << u"Clear community chat failed: "_s + errorText(cleared.error());
        co_return;
    }
    if (self)
        Q_EMIT notice(u"Chat cleared"_s);
}

QCoro::Task<void> CommunityPersonalOptions::_setMemeAutoplay(bool enabled)
{
    // Without the caller's id there is no row to write: the switch stays as it was.
    if (m_currentUserId.isEmpty()) {
        Q_EMIT flagsChanged();
        co_return;
    }
    QPointer<CommunityPersonalOptions> self(this);
    const bool old = m_memeAutoplay;
    m_memeAutoplay = enabled;
    Q_EMIT flagsChanged();
    const auto stored = co_await MemberRepository(m_services)
                            .setMemeAutoplay(m_communityId, m_currentUserId, enabled);
    if (stored.ok())
        co_return;
    qCWarning(lcOptions).noquote()
        << u"Failed to update meme autoplay: "_s + errorText(stored.error());
    if (!self)
        co_return;
    m_memeAutoplay = old;
    Q_EMIT flagsChanged();
}

QCoro::Task<bool> CommunityPersonalOptions::_submitReport(QString reason)
{
    if (m_isReporting)
        co_return false;
    QPointer<CommunityPersonalOptions> self(this);
    m_isReporting = true;
    Q_EMIT isReportingChanged();
    const auto stored = co_await ModerationRepository(m_services)
                            .reportCommunity(m_communityId, m_currentUserId, reason.trimmed());
    if (!stored.ok())
        qCWarning(lcOptions).noquote() << u"Report failed: "_s + errorText(stored.error());
    if (!self)
        co_return stored.ok();
    m_isReporting = false;
    Q_EMIT isReportingChanged();
    if (stored.ok())
        Q_EMIT reportSent();
    co_return stored.ok();
}

} // namespace korvantis
