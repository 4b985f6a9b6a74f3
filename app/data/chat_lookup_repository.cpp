/*
 * Gathers the lookups chat needs behind one class and forwards each to the place that owns the
 * data. Members, presence, communities, accounts and drops go to a repository built for the one
 * call from services(). Profile and partner lookups go to the AccountSession belonging to the
 * backend client instead, and answer noBackendError when there is none. Results and errors come
 * back as the callee gave them, except in profileCreatedAt, which picks one field out of a row.
 */
#include "data/chat_lookup_repository.h"

#include "data/account_session.h"
#include "data/auth_repository.h"
#include "data/community_repository.h"
#include "data/moment_repository.h"
#include "data/presence_repository.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis {

QCoro::Task<supabase::Result<QVariantList>> ChatLookupRepository::members(QString communityId,
                                                                          MemberQuery query)
{
    // The repository is a temporary, but it lives until the end of the full co_await expression,
    // so it outlasts the suspended call. Storing the task and awaiting it in a later statement
    // would lose that.
    co_return co_await MemberRepository(services()).members(communityId, query);
}

QCoro::Task<supabase::Result<QVariantList>> ChatLookupRepository::recentPresence(QStringList ids,
                                                                                 QString since)
{
    co_return co_await PresenceRepository(services()).recentPresence(ids, since);
}

QCoro::Task<supabase::Result<QVariantList>> ChatLookupRepository::profiles(QStringList ids)
{
    // A QPointer becomes null if the AccountSession is destroyed; the test below covers the moment
    // before the call, not the wait that follows.
    QPointer<AccountSession> session = AccountSession::of(backend());
    if (!session)
        co_return noBackendError();
    co_return co_await session->freshProfiles(ids);
}

QCoro::Task<supabase::Result<QStringList>> ChatLookupRepository::verifiedPartners(QStringList ids)
{
    QPointer<AccountSession> session = AccountSession::of(backend());
    if (!session)
        co_return noBackendError();
    co_return co_await session->verifiedPartners(ids);
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>> ChatLookupRepository::profile(QString id)
{
    QPointer<AccountSession> session = AccountSession::of(backend());
    if (!session)
        co_return noBackendError();
    co_return co_await session->freshProfile(id);
}

QCoro::Task<supabase::Result<QVariant>> ChatLookupRepository::profileCreatedAt(QString profileId)
{
    const auto row = co_await profile(profileId);
    if (!row.ok())
        co_return row.error();
    // An invalid QVariant means that there is no such profile or that its row has no created_at;
    // both count as success, and only a failed lookup is an error.
    co_return row.value() ? row.value()->value(u"created_at"_s) : QVariant();
}

QCoro::Task<supabase::Result<int>> ChatLookupRepository::activeMemberCount(QString communityId)
{
    co_return co_await MemberRepository(services()).activeMemberCount(communityId);
}

QCoro::Task<supabase::Result<QVariant>> ChatLookupRepository::communityVerified(QString communityId)
{
    co_return co_await CommunityRepository(services()).communityVerified(communityId);
}

QCoro::Task<supabase::Result<QVariantMap>> ChatLookupRepository::community(QString communityId)
{
    co_return co_await CommunityRepository(services()).community(communityId);
}

QCoro::Task<supabase::Result<QVariantList>>
ChatLookupRepository::accountsLinkedTo(QString profileId, QString authUserId)
{
    co_return co_await AuthRepository(services()).accountsLinkedTo(profileId, authUserId);
}

QCoro::Task<supabase::Result<QVariantList>> ChatLookupRepository::accountsNaming(QStringList ids)
{
    co_return co_await AuthRepository(services()).accountsNaming(ids);
}

QCoro::Task<supabase::Result<void>> ChatLookupRepository::updateDrop(QString dropId,
                                                                     QJsonObject update)
{
    // A drop is stored as a moment here: the id and the changed fields go on to updateMoment as
    // they are.
    co_return co_await MomentRepository(services()).updateMoment(dropId, update);
}

} // namespace korvantis
