#include "features/management/community_members_state.h"

#include "data/account_session.h"
#include "data/community_repository.h"
#include "data/member_repository.h"
#include "data/moderation_repository.h"
#include "data/saved_account_lookup.h"
#include "features/management/community_search_rules.h"
#include "utils/logging.h"
#include "utils/row_values.h"

#include <QCoroSignal>
#include <QJsonObject>
#include <QSet>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

constexpr qint64 RejoinDelaySeconds = 600;
const QString NoRowMessage = u"Could not find your active member row to leave."_s;

QList<KeyedRowModel::Field> memberFields(const members::Viewer* viewer)
{
    return {
        {"userId", [](const QVariantMap& row) { return textOf(row, u"user_id"_s); }},
        // A member the admins renamed is listed under that name.
        {"name", [](const QVariantMap& row) { return members::displayName(row); }},
        {"avatarUrl", [](const QVariantMap& row) { return members::avatarUrl(row); }},
        {"initial",
         [](const QVariantMap& row) { return members::initialOf(members::displayName(row)); }},
        {"roleLabel", [](const QVariantMap& row) { return members::roleLabel(row); }},
        {"roleIcon", [](const QVariantMap& row) { return members::roleIcon(row); }},
        {"isPartner",
         [](const QVariantMap& row) { return isTrue(row.value(u"is_verified_partner"_s)); }},
        {"isYou", [viewer](const QVariantMap& row) { return members::isSelfWide(row, *viewer); }},
    };
}

QString isoUtc(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

CommunityMembersState::CommunityMembersState(QObject* parent)
    : ServicesUser(parent), m_model(memberFields(&m_viewer)), m_preview(memberFields(&m_viewer)),
      m_filtered(memberFields(&m_viewer))
{
}

void CommunityMembersState::setServices(ServicesContext services)
{
    m_services = std::move(services);
}

void CommunityMembersState::setCommunityId(const QString& id)
{
    if (id == m_communityId)
        return;
    m_communityId = id;
    Q_EMIT communityIdChanged();
}

void CommunityMembersState::setProfileId(const QString& id)
{
    if (id == m_profileId)
        return;
    m_profileId = id;
    Q_EMIT profileIdChanged();
}

void CommunityMembersState::setMyRole(const QString& role)
{
    const QString resolved =
        role.trimmed().toLower().isEmpty() ? u"member"_s : role.trimmed().toLower();
    if (resolved == m_viewer.role)
        return;
    m_viewer.role = resolved;
    Q_EMIT myRoleChanged();
}

void CommunityMembersState::start()
{
    // Nothing to read without a backend (a page shown before sign-in, or in a view test).
    if (m_started || !m_services.backend())
        return;
    m_started = true;
    _resolveViewer();
    _loadMembers();
}

void CommunityMembersState::reload()
{
    _loadMembers();
}

QCoro::Task<void> CommunityMembersState::_resolveViewer()
{
    QPointer<CommunityMembersState> self(this);
    const ServicesContext services = m_services;
    const QString me = m_profileId.trimmed();
    const QString authUserId = sessionUserId(services.backend());
    const QStringList ids = co_await ownAccountIds(services, me, authUserId);
    if (!self)
        co_return;
    const auto owner = co_await CommunityRepository(services).ownerOf(m_communityId);
    if (!self)
        co_return;
    m_viewer.currentUserId = me.isEmpty() ? authUserId : me;
    m_viewer.ids = ids;
    if (owner.ok())
        m_ownerId = owner.value().trimmed();
    else
        qCWarning(lcBackend) << "[CommunitySettings] owner read failed:" << owner.error().message;
    m_resolved = true;
    m_model.recompute();
    m_preview.recompute();
    m_filtered.recompute();
    Q_EMIT viewerResolved();
}

QCoro::Task<void> CommunityMembersState::_loadMembers()
{
    QPointer<CommunityMembersState> self(this);
    const quint64 generation = ++m_loadGeneration;
    MemberQuery query;
    query.activeOnly = true;
    const auto rows = co_await MemberRepository(m_services).members(m_communityId, query);
    if (!self)
        co_return;
    if (!m_resolved)
        co_await qCoro(this, &CommunityMembersState::viewerResolved);
    if (!self)
        co_return;
    if (!rows.ok()) {
        qCWarning(lcBackend) << "Error loading members:" << rows.error().message;
        co_return;
    }
    const QString ownerId = m_ownerId;
    QStringList ids;
    for (const QVariant& row : rows.value()) {
        const QString id = textOf(row.toMap(), u"user_id"_s);
        if (!id.isEmpty())
            ids.append(id);
    }
    const bool ownerListed = ownerId.isEmpty() || ids.contains(ownerId);
    if (!ownerId.isEmpty())
        ids.append(ownerId);
    QVariantMap ownerProfile;
    if (!ownerListed) {
        if (AccountSession* session = AccountSession::of(m_services.backend())) {
            const auto profile = co_await session->profile(ownerId);
            if (!self)
                co_return;
            if (!profile.ok()) {
                qCWarning(lcBackend) << "Error loading members:" << profile.error().message;
                co_return;
            }
            ownerProfile = profile.value().value_or(QVariantMap{});
        }
    }
    QSet<QString> partners;
    supabase::Result<QStringList> badges = noBackendError();
    if (QPointer<AccountSession> session = AccountSession::of(m_services.backend()))
        badges = co_await session->verifiedPartners(ids);
    if (!self)
        co_return;
    if (badges.ok()) {
        for (const QString& id : badges.value()) {
            if (!id.trimmed().isEmpty())
                partners.insert(id.trimmed().toLower());
        }
    }
    if (generation != m_loadGeneration)
        co_return;
    setMembers(
        members::mergeMembers(rows.value(), ownerId, ownerProfile, partners, m_services.now()));
}

void CommunityMembersState::setMembers(QVariantList members)
{
    m_members = std::move(members);
    m_model.setRows(m_members);
    m_preview.setRows(m_members.mid(0, PreviewCount));
    m_filtered.setRows(community_search::filtered(m_members, m_memberFilter));
    Q_EMIT membersChanged();
}

void CommunityMembersState::setMemberFilter(const QString& text)
{
    if (text == m_memberFilter)
        return;
    m_memberFilter = text;
    m_filtered.setRows(community_search::filtered(m_members, m_memberFilter));
    Q_EMIT memberFilterChanged();
}

QVariantMap CommunityMembersState::sheetFor(const QString& key) const
{
    const int index = m_model.indexOf(key);
    if (index < 0)
        return {};
    const QVariantMap member = m_model.get(index);
    const QString name = members::displayName(member);
    return {
        {u"displayName"_s, name},
        {u"username"_s, members::tileName(member)},
        {u"avatarUrl"_s, members::avatarUrl(member)},
        {u"initial"_s, members::initialOf(name)},
        {u"roleLabel"_s, members::roleLabel(member)},
        {u"userId"_s, textOf(member, u"user_id"_s).trimmed().toLower()},
        // The rename names the member by the stored id, case kept: ids compare exactly.
        {u"memberId"_s, textOf(member, u"user_id"_s).trimmed()},
        {u"nickname"_s, textOf(member, u"nickname"_s)},
        {u"isSelf"_s, members::isSelfNarrow(member, m_viewer)},
        {u"actions"_s, members::sheetActions(member, m_viewer)},
    };
}

QStringList CommunityMembersState::memberIds() const
{
    QStringList ids;
    for (const QVariant& member : m_members)
        ids.append(textOf(member.toMap(), u"user_id"_s));
    return ids;
}

void CommunityMembersState::setMemberRole(const QString& userId, const QString& role)
{
    _setMemberRole(userId, role);
}

void CommunityMembersState::setMemberMuted(const QString& userId, bool muted)
{
    _setMemberMuted(userId, muted);
}

void CommunityMembersState::removeMember(const QString& userId, const QString& displayName)
{
    _removeMember(userId, displayName);
}

void CommunityMembersState::saveNickname(const QString& userId, const QString& nickname)
{
    _saveNickname(userId, nickname);
}

void CommunityMembersState::addMember(const QString& userId, const QString& username)
{
    _addMember(userId, username);
}

QCoro::Task<bool> CommunityMembersState::_setMemberRole(QString userId, QString role)
{
    if (!m_viewer.isAdmin() || m_viewer.role != u"owner"_s)
        co_return false;
    QPointer<CommunityMembersState> self(this);
    const auto done = co_await ModerationRepository(m_services.backend())
                          .setMemberRole(m_communityId, userId, role, m_viewer.currentUserId);
    if (!self)
        co_return false;
    if (!done.ok()) {
        qCWarning(lcBackend) << "[CommunitySettings] _setMemberRole error:" << done.error().message;
        co_return false;
    }
    co_await _loadMembers();
    if (self)
        Q_EMIT notice(role == u"admin"_s ? u"Member promoted to admin"_s : u"Admin role removed"_s,
                      true);
    co_return true;
}

QCoro::Task<bool> CommunityMembersState::_setMemberMuted(QString userId, bool muted)
{
    if (!m_viewer.isAdmin())
        co_return false;
    QPointer<CommunityMembersState> self(this);
    const auto done = co_await ModerationRepository(m_services.backend())
                          .setMemberMuted(m_communityId, userId, muted, m_viewer.currentUserId);
    if (!self)
        co_return false;
    if (!done.ok()) {
        qCWarning(lcBackend) << "[CommunitySettings] _setMemberMuted error:"
                             << done.error().message;
        co_return false;
    }
    co_await _loadMembers();
    co_return true;
}

QCoro::Task<bool> CommunityMembersState::_removeMember(QString userId, QString displayName)
{
    if (!m_viewer.isAdmin())
        co_return false;
    QPointer<CommunityMembersState> self(this);
    const auto done = co_await ModerationRepository(m_services.backend())
                          .removeMember(m_communityId, userId, m_viewer.currentUserId);
    if (!self)
        co_return false;
    if (!done.ok()) {
        qCWarning(lcBackend) << "[CommunitySettings] _removeMember error:" << done.error().message;
        co_return false;
    }
    co_await _loadMembers();
    if (self)
        Q_EMIT notice(displayName + u" has been removed"_s, true);
    co_return true;
}

QCoro::Task<bool> CommunityMembersState::_saveNickname(QString userId, QString nickname)
{
    QPointer<CommunityMembersState> self(this);
    const ModerationRepository repository(m_services);
    const QString trimmed = nickname.trimmed();
    const auto called = co_await repository.setMemberNickname(m_communityId, userId, trimmed,
                                                              m_viewer.currentUserId);
    if (!self)
        co_return false;
    if (!called.ok()) {
        // Stored only when the direct write changed a row: a refused or unmatched update
        // answers without an error.
        const auto written =
            co_await repository.writeMemberNickname(m_communityId, userId, trimmed);
        if (!self)
            co_return false;
        // A write the policies refuse changes no row; the procedure's answer says why.
        if (!written.ok() || written.value() == 0) {
            const QString why = written.ok() ? called.error().message : written.error().message;
            Q_EMIT nicknameRefused(u"Nickname not saved: "_s + why);
            co_return false;
        }
    }
    co_await _loadMembers();
    if (self)
        Q_EMIT nicknameSaved(userId);
    co_return true;
}

QCoro::Task<bool> CommunityMembersState::_addMember(QString userId, QString username)
{
    QPointer<CommunityMembersState> self(this);
    const auto done =
        co_await MemberRepository(m_services.backend()).addMember(m_communityId, userId);
    if (!self)
        co_return false;
    if (!done.ok()) {
        qCWarning(lcBackend) << "Error adding member:" << done.error().message;
        Q_EMIT notice(u"Failed to add member"_s, false);
        Q_EMIT addFinished();
        co_return false;
    }
    co_await _loadMembers();
    if (!self)
        co_return true;
    Q_EMIT notice(username + u" added to community"_s, false);
    Q_EMIT addFinished();
    co_return true;
}

void CommunityMembersState::exitCommunity()
{
    if (members::leavingIds(m_viewer).isEmpty() || m_leaving)
        return;
    if (m_viewer.role == u"owner"_s) {
        Q_EMIT notice(u"Transfer ownership before leaving the community."_s, true);
        return;
    }
    Q_EMIT exitConfirmationNeeded();
}

void CommunityMembersState::confirmExit()
{
    _leave();
}

QCoro::Task<bool> CommunityMembersState::_leave()
{
    const QStringList ids = members::leavingIds(m_viewer);
    if (ids.isEmpty() || m_leaving || m_viewer.role == u"owner"_s)
        co_return false;
    QPointer<CommunityMembersState> self(this);
    m_leaving = true;
    Q_EMIT leavingChanged();
    const QDateTime now = m_services.now().toUTC();
    const QString leftAt = isoUtc(now);
    const QString rejoinAfter = isoUtc(now.addSecs(RejoinDelaySeconds));
    // Every fallback keeps the rejoin time; a row counts only when one changed.
    const QJsonObject full{{u"status"_s, u"left"_s},
                           {u"left_at"_s, leftAt},
                           {u"rejoin_after"_s, rejoinAfter},
                           {u"updated_at"_s, leftAt}};
    const QJsonObject reduced{
        {u"status"_s, u"left"_s}, {u"rejoin_after"_s, rejoinAfter}, {u"updated_at"_s, leftAt}};
    const MemberRepository repository(m_services);
    const QString communityId = m_communityId;
    int changed = 0;
    for (const QString& id : ids) {
        auto rows = co_await repository.updateActiveMembership(communityId, id, full);
        if (!rows.ok())
            rows = co_await repository.updateActiveMembership(communityId, id, reduced);
        if (!rows.ok())
            rows = co_await repository.deleteActiveMembership(communityId, id);
        if (rows.ok())
            changed += rows.value();
        else
            qCWarning(lcBackend) << "[CommunitySettings] leave under one id failed:"
                                 << rows.error().message;
    }
    if (!self)
        co_return changed > 0;
    m_leaving = false;
    Q_EMIT leavingChanged();
    if (changed == 0) {
        qCWarning(lcBackend) << "[CommunitySettings] _exitCommunity error:" << NoRowMessage;
        Q_EMIT notice(u"Could not exit community: Exception: "_s + NoRowMessage, true);
        co_return false;
    }
    // No "... left the community" line is inserted here: the backend writes it as the row turns
    // "left", because it refuses system lines from clients (they could be forged).
    Q_EMIT leftCommunity(u"You left the community. You can rejoin after 10 minutes."_s);
    co_return true;
}

} // namespace korvantis
