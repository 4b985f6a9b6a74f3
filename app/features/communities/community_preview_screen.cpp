#include "features/communities/community_preview_screen.h"

#include "data/community_repository.h"
#include "data/join_request_repository.h"
#include "data/member_repository.h"
#include "data/saved_account_lookup.h"
#include "features/communities/community_preview_rules.h"
#include "utils/logging.h"
#include "utils/row_values.h"

#include <QJsonObject>
#include <supabase/client.h>
#include <supabase/realtime.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

QString errorText(const supabase::Error& error)
{
    return error.message.isEmpty() ? error.toString() : error.message;
}

QString timeText(const std::optional<QDateTime>& time)
{
    return time ? time->toString(Qt::ISODate) : u"null"_s;
}

} // namespace

CommunityPreviewScreenState::CommunityPreviewScreenState(QObject* parent)
    : ServicesUser(parent), m_pageState(u"loading"_s)
{
    m_cooldownTimer.setInterval(1000);
    connect(&m_cooldownTimer, &QTimer::timeout, this, &CommunityPreviewScreenState::tick);
    connect(this, &CommunityPreviewScreenState::changed, this, [this] {
        const QString state = pageState();
        if (state == m_pageState)
            return;
        m_pageState = state;
        Q_EMIT pageStateChanged();
    });
    connect(this, &CommunityPreviewScreenState::cooldownChanged, this,
            &CommunityPreviewScreenState::changed);
}

CommunityPreviewScreenState::~CommunityPreviewScreenState()
{
    stopListening();
}

void CommunityPreviewScreenState::setServices(ServicesContext services)
{
    m_services = std::move(services);
}

bool CommunityPreviewScreenState::inCooldown() const
{
    return m_rejoinAfter && m_services.now() < *m_rejoinAfter;
}

QString CommunityPreviewScreenState::cooldownText() const
{
    if (!inCooldown())
        return QString();
    return preview::cooldownLabel(*m_rejoinAfter, m_services.now());
}

QString CommunityPreviewScreenState::pageState() const
{
    if (m_isLoading)
        return u"loading"_s;
    if (m_isMember)
        return u"member"_s;
    if (m_hasPendingRequest)
        return u"pending"_s;
    if (inCooldown())
        return u"cooldown"_s;
    return u"open"_s;
}

QString CommunityPreviewScreenState::compactMembers(qint64 count)
{
    return preview::compactMembers(count);
}

void CommunityPreviewScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    m_isPublic = m_givenIsPublic;
    Q_EMIT changed();
    _checkMembershipStatus();
}

void CommunityPreviewScreenState::listenForMembership(const QString& me)
{
    if (me == m_listeningAs)
        return;
    stopListening();
    QPointer<CommunityPreviewScreenState> self(this);
    LiveChannel channel =
        MemberRepository(m_services)
            .openPreviewChannel(m_communityId, me, [self](const supabase::ChangeEvent& event) {
                if (!self)
                    return;
                // A removal carries only the row's id: check then too.
                const QJsonObject row =
                    event.newRecord.isEmpty() ? event.oldRecord : event.newRecord;
                const QString community = row.value(u"community_id"_s).toString();
                if (community.isEmpty() || community == self->m_communityId)
                    self->_checkMembershipStatus(true);
            });
    if (!channel)
        return;
    m_listeningAs = me;
    channel->subscribe([](supabase::ChannelStatus, const QString&) {});
    m_membershipChannel = std::move(channel);
}

void CommunityPreviewScreenState::stopListening()
{
    m_membershipChannel.close();
    m_listeningAs.clear();
}

void CommunityPreviewScreenState::join()
{
    _handleJoin();
}

void CommunityPreviewScreenState::cancelRequest()
{
    _handleDecline();
}

void CommunityPreviewScreenState::setFlags(bool isMember, bool hasPendingRequest,
                                           std::optional<QDateTime> rejoinAfter)
{
    m_isMember = isMember;
    m_hasPendingRequest = hasPendingRequest;
    setRejoinAfter(std::move(rejoinAfter));
    Q_EMIT changed();
}

void CommunityPreviewScreenState::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    Q_EMIT changed();
}

void CommunityPreviewScreenState::setJoining(bool joining)
{
    if (joining == m_isJoining)
        return;
    m_isJoining = joining;
    Q_EMIT changed();
}

void CommunityPreviewScreenState::setRejoinAfter(std::optional<QDateTime> rejoinAfter)
{
    m_rejoinAfter = std::move(rejoinAfter);
    if (inCooldown())
        m_cooldownTimer.start();
    else
        m_cooldownTimer.stop();
    Q_EMIT cooldownChanged();
}

void CommunityPreviewScreenState::tick()
{
    if (!inCooldown())
        m_cooldownTimer.stop();
    Q_EMIT cooldownChanged();
}

QCoro::Task<QString> CommunityPreviewScreenState::_resolveProfileId()
{
    const QString given = m_profileId.trimmed();
    if (!given.isEmpty())
        co_return given;
    QPointer<CommunityPreviewScreenState> self(this);
    const ServicesContext services = m_services;
    const QString saved = co_await firstSavedAccountId(services);
    if (!saved.isEmpty())
        co_return saved;
    co_return self ? sessionUserId(self->m_services.backend()) : QString();
}

QCoro::Task<void> CommunityPreviewScreenState::_checkMembershipStatus(bool quiet)
{
    QPointer<CommunityPreviewScreenState> self(this);
    const quint64 joinAnswers = m_joinAnswers;
    if (!quiet)
        setLoading(true);
    const QString me = co_await _resolveProfileId();
    if (!self)
        co_return;
    qCInfo(lcHome).noquote() << u"[CommunityPreview] checking membership: me="_s + me +
                                    u" communityId="_s + m_communityId;
    if (me.isEmpty()) {
        setLoading(false);
        co_return;
    }
    listenForMembership(me);

    const auto fail = [this](const supabase::Error& error) {
        qCWarning(lcHome).noquote()
            << u"[CommunityPreview] checkMembership error: "_s + error.toString();
        setLoading(false);
        Q_EMIT errorRaised(u"Status Error"_s, errorText(error));
    };

    const auto facts = co_await CommunityRepository(m_services).previewFacts(m_communityId);
    if (!self)
        co_return;
    if (!facts.ok()) {
        fail(facts.error());
        co_return;
    }
    const QVariant isPublic = facts.value().value(u"is_public"_s);
    m_isPublic = isMissing(isPublic) || isTrue(isPublic);
    m_isVerified = isTrue(facts.value().value(u"is_verified"_s));
    Q_EMIT changed();
    if (textOf(facts.value(), u"owner_id"_s) == me) {
        if (joinAnswers == m_joinAnswers)
            setFlags(true, false, std::nullopt);
        setLoading(false);
        co_return;
    }

    const auto membership = co_await MemberRepository(m_services).membership(m_communityId, me);
    if (!self)
        co_return;
    if (!membership.ok()) {
        fail(membership.error());
        co_return;
    }
    bool member = false;
    std::optional<QDateTime> rejoinAfter;
    if (const std::optional<QVariantMap>& row = membership.value()) {
        switch (preview::relationOf(row->value(u"status"_s))) {
        case preview::Relation::Member:
            member = true;
            break;
        case preview::Relation::Left:
            rejoinAfter = preview::rejoinAfterOf(*row);
            break;
        case preview::Relation::None:
            break;
        }
    }

    const auto pending =
        co_await JoinRequestRepository(m_services).hasPendingJoinRequest(m_communityId, me);
    if (!self)
        co_return;
    if (!pending.ok()) {
        fail(pending.error());
        co_return;
    }
    qCInfo(lcHome).noquote() << u"[CommunityPreview] isMember=%1 hasPending=%2 rejoinAfter=%3"_s
                                    .arg(member ? u"true"_s : u"false"_s,
                                         pending.value() ? u"true"_s : u"false"_s,
                                         timeText(rejoinAfter));
    m_isLoading = false;
    if (joinAnswers == m_joinAnswers)
        setFlags(member, pending.value(), rejoinAfter);
    else
        Q_EMIT changed();
}

QCoro::Task<void> CommunityPreviewScreenState::_handleJoin()
{
    if (m_isJoining || m_isMember)
        co_return;
    if (inCooldown()) {
        Q_EMIT errorRaised(u"Error"_s, preview::cooldownMessage(preview::secondsUntil(
                                           *m_rejoinAfter, m_services.now())));
        co_return;
    }
    QPointer<CommunityPreviewScreenState> self(this);
    setJoining(true);
    const QString me = co_await _resolveProfileId();
    if (!self)
        co_return;
    qCInfo(lcHome).noquote() << u"[CommunityJoin] me="_s + me + u" communityId="_s + m_communityId +
                                    u" isPublic="_s + (m_isPublic ? u"true"_s : u"false"_s);
    if (me.isEmpty()) {
        setJoining(false);
        Q_EMIT errorRaised(u"Error"_s, u"Could not determine your user ID. Please try again."_s);
        co_return;
    }

    const auto answer = co_await JoinRequestRepository(m_services).joinOrRequest(m_communityId, me);
    if (!self)
        co_return;
    if (!answer.ok()) {
        qCWarning(lcHome).noquote() << u"[CommunityJoin] ERROR: "_s + answer.error().toString();
        setJoining(false);
        Q_EMIT errorRaised(u"Error"_s, errorText(answer.error()));
        co_return;
    }
    ++m_joinAnswers;
    const preview::JoinAnswer result = preview::readJoinAnswer(answer.value());
    qCInfo(lcHome).noquote() << u"[CommunityJoin] RPC result="_s + result.raw;
    switch (result.kind) {
    case preview::JoinAnswer::Joined:
        m_isMember = true;
        setJoining(false);
        Q_EMIT changed();
        Q_EMIT notice(u"Successfully joined community!"_s);
        Q_EMIT chatRequested();
        break;
    case preview::JoinAnswer::Requested:
        m_hasPendingRequest = true;
        setJoining(false);
        Q_EMIT changed();
        Q_EMIT notice(u"Join request sent to community admins!"_s);
        break;
    case preview::JoinAnswer::Cooldown:
        setRejoinAfter(result.rejoinAfter);
        setJoining(false);
        Q_EMIT errorRaised(u"Error"_s, preview::cooldownMessage(result));
        break;
    case preview::JoinAnswer::Unexpected:
        qCWarning(lcHome).noquote()
            << u"[CommunityJoin] Unknown status: "_s + result.status + u", raw: "_s + result.raw;
        setJoining(false);
        Q_EMIT errorRaised(u"Error"_s, preview::unexpectedMessage(result));
        break;
    }
}

QCoro::Task<void> CommunityPreviewScreenState::_handleDecline()
{
    if (!m_hasPendingRequest) {
        if (!m_isDesktopTab)
            Q_EMIT closeRequested();
        co_return;
    }
    // The request was made under the join's acting id, so it is withdrawn under the same one.
    QPointer<CommunityPreviewScreenState> self(this);
    const QString me = co_await _resolveProfileId();
    if (!self || me.isEmpty())
        co_return;
    const auto done =
        co_await JoinRequestRepository(m_services).cancelJoinRequest(m_communityId, me);
    if (!self)
        co_return;
    if (!done.ok()) {
        qCWarning(lcHome).noquote() << u"Error cancelling request: "_s + done.error().toString();
        co_return;
    }
    ++m_joinAnswers;
    m_hasPendingRequest = false;
    Q_EMIT changed();
    Q_EMIT notice(u"Request cancelled"_s);
}

} // namespace korvantis
