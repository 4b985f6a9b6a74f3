#include "features/management/channel_controls_state.h"

#include "data/auth_repository.h"
#include "data/community_settings_repository.h"
#include "data/member_repository.h"
#include "features/management/channel_controls_rules.h"
#include "features/management/community_settings_screen.h"
#include "utils/row_values.h"

#include <QLoggingCategory>
#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

Q_LOGGING_CATEGORY(lcControls, "korvantis.communitysettings")

const QString DropsKey = u"members_can_send_drops"_s;

QString errorText(const supabase::Error& error)
{
    return error.message.isEmpty() ? u"unknown error"_s : error.message;
}

// The procedure exists and said no (the caller's role, or a value it does not take): writing
// the row directly would only get round its checks where the policies trust the client.
bool isRefusal(const supabase::Error& error)
{
    return error.code == "42501"_L1 || error.code == "22023"_L1 || error.status == 401 ||
           error.status == 403;
}

} // namespace

ChannelControlsState::ChannelControlsState(QObject* parent) : QObject(parent) {}

void ChannelControlsState::setScreen(CommunitySettingsScreenState* screen)
{
    if (screen == m_screen)
        return;
    if (m_screen)
        disconnect(m_screen, nullptr, this, nullptr);
    m_screen = screen;
    if (screen) {
        connect(screen, &CommunitySettingsScreenState::detailsChanged, this,
                &ChannelControlsState::changed);
        connect(screen, &CommunitySettingsScreenState::roleChanged, this,
                &ChannelControlsState::changed);
    }
    Q_EMIT screenChanged();
    Q_EMIT changed();
}

QVariantList ChannelControlsState::switches() const
{
    QVariantList rows;
    for (const management::ControlSwitch& control : management::controlSwitches())
        rows.append(QVariantMap{{u"key"_s, control.key}, {u"title"_s, control.title}});
    return rows;
}

QVariantList ChannelControlsState::disappearingChoices() const
{
    QVariantList rows;
    for (const management::DisappearingChoice& choice : management::disappearingChoices())
        rows.append(QVariantMap{{u"label"_s, choice.label}, {u"seconds"_s, choice.seconds}});
    return rows;
}

QVariantMap ChannelControlsState::values() const
{
    QVariantMap values;
    const QVariantMap settings = m_screen ? m_screen->settings() : QVariantMap();
    for (const management::ControlSwitch& control : management::controlSwitches()) {
        if (control.key.isEmpty())
            values.insert(u"is_public"_s, m_screen && m_screen->isPublic());
        else
            values.insert(control.key, management::settingFlag(settings, control.key));
    }
    return values;
}

bool ChannelControlsState::isAdmin() const
{
    return m_screen && m_screen->isAdmin();
}

bool ChannelControlsState::monetizationEnabled() const
{
    return m_screen && m_screen->inCommunityMonetizationEnabled();
}

bool ChannelControlsState::canEditControls() const
{
    return m_screen && m_screen->canEditSettings();
}

int ChannelControlsState::disappearingSeconds() const
{
    if (!m_screen)
        return 0;
    // No choice is that long; a larger stored number marks none of them either way.
    return int(
        std::clamp<qint64>(management::disappearingSeconds(m_screen->settings()), -1, INT_MAX));
}

bool ChannelControlsState::isLocked() const
{
    return m_screen && management::isLocked(m_screen->settings());
}

QString ChannelControlsState::lockType() const
{
    return management::lockTypeOf(m_screen ? m_screen->settings() : QVariantMap());
}

QString ChannelControlsState::lockExplanation(bool locked) const
{
    return management::lockExplanation(locked);
}

bool ChannelControlsState::monetizationEligible(bool enabled, int memberCount) const
{
    return management::monetizationEligible(memberCount, enabled);
}

QString ChannelControlsState::monetizationLine(bool enabled, int memberCount) const
{
    return management::monetizationLine(enabled, memberCount);
}

QString ChannelControlsState::editorId() const
{
    return m_screen ? m_screen->currentUserId() : QString();
}

QString ChannelControlsState::updatedAt() const
{
    return m_screen->services().now().toLocalTime().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s);
}

void ChannelControlsState::toggle(const QString& key, bool value)
{
    if (key.isEmpty())
        _setIsPublic(value);
    else
        _toggleSetting(key, value);
}

void ChannelControlsState::chooseDisappearing(int seconds)
{
    _patchCommunitySettings({{u"disappearing_seconds"_s, seconds}});
}

bool ChannelControlsState::mayChangeLock()
{
    if (canEditControls())
        return true;
    Q_EMIT notice(u"Only owners or approved members can change community lock"_s);
    return false;
}

bool ChannelControlsState::submitLock(const QString& lockType, const QString& secret)
{
    const QString trimmed = secret.trimmed();
    if (trimmed.isEmpty())
        return false;
    _setCommunityLock(lockType, trimmed);
    return true;
}

void ChannelControlsState::removeLock()
{
    _removeCommunityLock();
}

void ChannelControlsState::toggleMonetization(bool enabled, int memberCount)
{
    _toggleInCommunityMonetization(enabled, memberCount);
}

QCoro::Task<bool> ChannelControlsState::_toggleSetting(QString key, bool value)
{
    QPointer<ChannelControlsState> self(this);
    const QVariantMap patch{{key, value}};
    const bool stored = co_await _patchCommunitySettings(patch);
    if (!self || !stored || key != DropsKey)
        co_return stored;
    // The chat also reads the column; it follows only a stored patch, so the two never differ
    // by a failed write.
    const auto mirrored = co_await CommunitySettingsRepository(m_screen->services())
                              .writeDropsColumn(m_screen->communityId(), value);
    if (!mirrored.ok())
        qCWarning(lcControls).noquote()
            << "members_can_send_drops column update failed:" << errorText(mirrored.error());
    co_return stored;
}

QCoro::Task<bool> ChannelControlsState::_patchCommunitySettings(QVariantMap patch)
{
    QPointer<ChannelControlsState> self(this);
    QPointer<CommunitySettingsScreenState> screen = m_screen;
    if (!screen || !screen->isAdmin() || patch.isEmpty())
        co_return false;
    const QString communityId = screen->communityId();
    const QString editor = editorId();
    const CommunitySettingsRepository repository(screen->services());
    const QVariantMap before = screen->settings();
    const QVariantMap merged = management::mergedSettings(before, patch);
    screen->setShownSettings(merged);

    co_await _ensureAuthUserOwnerSync();
    if (!self || !screen)
        co_return false;

    const auto answer = co_await repository.updateSettingsByProcedure(communityId, patch, editor);
    if (!self || !screen)
        co_return answer.ok();
    if (answer.ok()) {
        if (const auto settings = management::settingsFromAnswer(answer.value(), merged))
            screen->setShownSettings(*settings);
        co_return true;
    }

    QString failure = errorText(answer.error());
    if (!isRefusal(answer.error())) {
        qCWarning(lcControls).noquote() << u"RPC community_update_settings failed: "_s + failure +
                                               u", falling back to direct update"_s;
        // Read again right before writing: the object written is the stored one with this
        // patch, never the page's copy, which may be stale or was unreadable.
        const auto stored = co_await repository.storedSettings(communityId);
        if (!self || !screen)
            co_return false;
        if (stored.ok()) {
            const QVariantMap written =
                management::mergedSettings(management::storedSettingsObject(stored.value()), patch);
            const auto updated =
                co_await repository.writeSettings(communityId, written, updatedAt());
            if (!self || !screen)
                co_return updated.ok() && updated.value() > 0;
            if (updated.ok() && updated.value() > 0) {
                screen->setShownSettings(written);
                co_return true;
            }
            failure = updated.ok() ? u"nothing was changed"_s : errorText(updated.error());
        } else {
            failure = errorText(stored.error());
        }
        qCWarning(lcControls).noquote() << u"Direct communities update failed: "_s + failure;
    } else {
        qCWarning(lcControls).noquote() << u"RPC community_update_settings failed: "_s + failure;
    }
    screen->setShownSettings(management::revertedSettings(screen->settings(), before, patch));
    Q_EMIT notice(u"Failed to update settings: "_s + failure);
    co_return false;
}

QCoro::Task<void> ChannelControlsState::_ensureAuthUserOwnerSync()
{
    if (!m_screen || m_screen->myRole() != "owner"_L1)
        co_return;
    // Nothing below touches this object: the page may close while the calls run.
    const ServicesContext services = m_screen->services();
    const MemberRepository repository(services);
    const QString authUserId = repository.sessionUserId().trimmed();
    if (authUserId.isEmpty())
        co_return;
    const QString communityId = m_screen->communityId();
    // Another account saved on this installation may hold the session: its user is made an
    // owner only when it is this owner's own login (the same id, or linked to it).
    const QString me = m_screen->currentUserId().trimmed().toLower();
    const QString session = authUserId.toLower();
    if (me != session) {
        const auto linked = co_await AuthRepository(services).accountsLinkedTo(me, authUserId);
        if (!linked.ok()) {
            qCWarning(lcControls).noquote()
                << u"Failed sync auth user in community_members: "_s + errorText(linked.error());
            co_return;
        }
        const QVariantList& rows = linked.value();
        const bool mine = std::any_of(rows.cbegin(), rows.cend(), [&](const QVariant& row) {
            const QVariantMap account = row.toMap();
            return textOf(account, u"profile_id"_s).trimmed().toLower() == me &&
                   textOf(account, u"auth_user_id"_s).trimmed().toLower() == session;
        });
        if (!mine)
            co_return;
    }
    const auto row = co_await repository.membership(communityId, authUserId);
    supabase::Result<void> done = row.ok() ? supabase::Result<void>() : row.error();
    if (row.ok() && !row.value()) {
        done = co_await repository.insertOwnerMembership(communityId, authUserId, services.now());
    } else if (row.ok() && row.value()->value(u"role"_s).toString().toLower() != "owner"_L1) {
        done = co_await repository.setMembershipRole(row.value()->value(u"id"_s).toString(),
                                                     u"owner"_s);
    }
    if (!done.ok())
        qCWarning(lcControls).noquote()
            << u"Failed sync auth user in community_members: "_s + errorText(done.error());
}

QCoro::Task<bool> ChannelControlsState::_setIsPublic(bool value)
{
    QPointer<ChannelControlsState> self(this);
    QPointer<CommunitySettingsScreenState> screen = m_screen;
    if (!screen || !screen->isAdmin())
        co_return false;
    const bool before = screen->isPublic();
    screen->setShownPublic(value);
    co_await _ensureAuthUserOwnerSync();
    if (!self || !screen)
        co_return false;
    const auto updated = co_await CommunitySettingsRepository(screen->services())
                             .writeVisibility(screen->communityId(), value, updatedAt());
    if (!self || !screen)
        co_return updated.ok() && updated.value() > 0;
    if (updated.ok() && updated.value() > 0) {
        Q_EMIT notice(value ? u"Community is now public"_s : u"Community set to private"_s);
        co_return true;
    }
    const QString failure = updated.ok() ? u"nothing was changed"_s : errorText(updated.error());
    qCWarning(lcControls).noquote() << u"Failed to update community visibility: "_s + failure;
    if (screen->isPublic() == value)
        screen->setShownPublic(before);
    Q_EMIT notice(u"Failed to update community visibility: "_s + failure);
    co_return false;
}

QCoro::Task<bool> ChannelControlsState::_setCommunityLock(QString lockType, QString secret)
{
    QPointer<ChannelControlsState> self(this);
    QPointer<CommunitySettingsScreenState> screen = m_screen;
    if (!screen)
        co_return false;
    const auto done = co_await CommunitySettingsRepository(screen->services())
                          .setLock(screen->communityId(), lockType, secret, editorId());
    if (!self || !screen)
        co_return done.ok();
    if (!done.ok()) {
        // The backend's message names the rule the secret broke, never the secret.
        qCWarning(lcControls).noquote()
            << u"Set community lock failed: "_s + errorText(done.error());
        Q_EMIT notice(u"Failed to update lock: "_s + errorText(done.error()));
        co_return false;
    }
    co_await screen->_loadCommunityData();
    if (self)
        Q_EMIT notice(u"Community lock updated"_s);
    co_return true;
}

QCoro::Task<bool> ChannelControlsState::_removeCommunityLock()
{
    QPointer<ChannelControlsState> self(this);
    QPointer<CommunitySettingsScreenState> screen = m_screen;
    if (!screen)
        co_return false;
    const auto done = co_await CommunitySettingsRepository(screen->services())
                          .removeLock(screen->communityId(), editorId());
    if (!self || !screen)
        co_return done.ok();
    if (!done.ok()) {
        qCWarning(lcControls).noquote()
            << u"Remove community lock failed: "_s + errorText(done.error());
        Q_EMIT notice(u"Failed to remove lock: "_s + errorText(done.error()));
        co_return false;
    }
    co_await screen->_loadCommunityData();
    if (self)
        Q_EMIT notice(u"Community lock removed"_s);
    co_return true;
}

QCoro::Task<bool> ChannelControlsState::_toggleInCommunityMonetization(bool enabled,
                                                                       int memberCount)
{
    QPointer<ChannelControlsState> self(this);
    QPointer<CommunitySettingsScreenState> screen = m_screen;
    if (!screen || !screen->isAdmin() ||
        (enabled &&
         !management::monetizationEligible(memberCount, screen->inCommunityMonetizationEnabled())))
        co_return false;
    const bool before = screen->inCommunityMonetizationEnabled();
    screen->setShownMonetization(enabled);
    const auto done = co_await CommunitySettingsRepository(screen->services())
                          .setMonetization(screen->communityId(), enabled, editorId());
    if (!self || !screen)
        co_return done.ok();
    if (done.ok())
        co_return true;
    qCWarning(lcControls).noquote()
        << u"Failed to update in_community_monetization_enabled: "_s + errorText(done.error());
    if (screen->inCommunityMonetizationEnabled() == enabled)
        screen->setShownMonetization(before);
    Q_EMIT notice(u"Failed to update monetization: "_s + errorText(done.error()));
    co_return false;
}

} // namespace korvantis
