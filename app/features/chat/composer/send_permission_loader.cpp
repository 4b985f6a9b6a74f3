/*
 * Works out whether the current user may write in one community, by collecting facts over several
 * awaited lookups and handing them to decideSendPermission(). check() fills a local
 * PermissionInputs, with the ids from gatherIdentity(), and replaces the kept outcome only after
 * the last await. The object can be destroyed during an await, so both coroutines hold a QPointer
 * to it and their own shared reference to the repository. The members are set before changed() and
 * checkFinished() go out.
 */
#include "features/chat/composer/send_permission_loader.h"

#include "features/chat/chat_logging.h"
#include "features/chat/timeline/chat_rows.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

SendPermissionLoader::SendPermissionLoader(QString communityId, Dependencies dependencies,
                                           QObject* parent)
    : QObject(parent), m_communityId(std::move(communityId)), m_deps(std::move(dependencies))
{
}

QVariantMap SendPermissionLoader::blockedFaceMap() const
{
    const BlockedFace face = blockedFace(m_result);
    return {{u"icon"_s, face.icon}, {u"title"_s, face.title}, {u"explanation"_s, face.explanation}};
}

// Builds the list in two steps: ownIdentityIds() from `me`, the session's user id and the linked
// accounts, then expandIdentityIds() with the rows naming those ids. If the loader is gone after
// the first lookup, the answer is just `me`, trimmed and lower-cased; check() then notices the
// loss itself and stops.
QCoro::Task<QStringList> SendPermissionLoader::gatherIdentity(QString me)
{
    QPointer<SendPermissionLoader> self(this);
    std::shared_ptr<ChatLookupRepository> repository = m_deps.repository;
    const QString authUserId = repository->sessionUserId();
    const auto rowsOf = [](const QVariantList& list) {
        QList<QVariantMap> rows;
        for (const QVariant& entry : list)
            rows.append(entry.toMap());
        return rows;
    };
    // Failed lookups are skipped: the run goes on with the ids it has.
    const auto linked = co_await repository->accountsLinkedTo(me, authUserId);
    if (!self)
        co_return QStringList{me.trimmed().toLower()};
    QStringList ids =
        ownIdentityIds(me, authUserId, linked.ok() ? rowsOf(linked.value()) : QList<QVariantMap>{});
    const auto expanded = co_await repository->accountsNaming(ids);
    if (!self || !expanded.ok())
        co_return ids;
    co_return expandIdentityIds(ids, rowsOf(expanded.value()));
}

QCoro::Task<void> SendPermissionLoader::check()
{
    if (m_closed)
        co_return;
    QPointer<SendPermissionLoader> self(this);
    // Numbers this check. If check 1 is still waiting when check 2 starts, 1 no longer equals
    // m_generation at the end, and the older result is dropped without a signal.
    const int generation = ++m_generation;
    std::shared_ptr<ChatLookupRepository> repository = m_deps.repository;

    PermissionInputs inputs;
    bool membersRead = false;
    inputs.me = m_deps.me ? m_deps.me().trimmed() : QString();
    // Read before the first await, so the decision gets the outcome that stood when this check
    // began.
    inputs.previousRole = m_result.myRole.isEmpty() ? u"member"_s : m_result.myRole;
    inputs.previousMutedByAdmin = m_result.isMutedByAdmin;
    if (!inputs.me.isEmpty()) {
        inputs.identityIds = co_await gatherIdentity(inputs.me);
        if (!self)
            co_return;
        // Started together, awaited in turn.
        auto communityTask = repository->community(m_communityId);
        MemberQuery theirRows;
        theirRows.userIds = inputs.identityIds;
        auto membersTask = repository->members(m_communityId, theirRows);
        const auto community = co_await std::move(communityTask);
        const auto members = co_await std::move(membersTask);
        if (!self)
            co_return;
        if (community.ok())
            inputs.community = community.value();
        else
            inputs.communityError = community.error().toString();
        membersRead = members.ok();
        if (members.ok())
            inputs.memberRows = [&] {
                QList<QVariantMap> rows;
                for (const QVariant& row : members.value())
                    rows.append(row.toMap());
                return rows;
            }();
        if (inputs.community && inputs.memberRows.isEmpty()) {
            // No row under any of the ids: every member row, matched by user or profile id.
            const MemberQuery everyRow;
            const auto all = co_await repository->members(m_communityId, everyRow);
            if (!self)
                co_return;
            // The scan also runs when the first read failed, and then the flag stays false
            // whatever the scan answers.
            membersRead = membersRead && all.ok();
            for (const QVariant& row : all.value())
                inputs.memberRows.append(row.toMap());
        }
    }
    if (m_closed || generation != m_generation)
        co_return;
    inputs.membersRead = membersRead;
    m_result = decideSendPermission(inputs);
    m_membersRead = membersRead;
    m_checked = true;
    // Without a current user nothing was looked up, so the absent community is no failure to warn
    // about.
    if (!inputs.community && !inputs.me.isEmpty())
        qCWarning(lcChat).noquote()
            << "[CommunityMessages] Permission check failed:" << inputs.communityError;
    qCInfo(lcChatPermission).noquote() << permissionLogLine(m_communityId, inputs, m_result);
    if (!m_result.diagnostic.isEmpty())
        qCInfo(lcChatPermission).noquote() << m_result.diagnostic;
    Q_EMIT changed();
    Q_EMIT checkFinished();
}

} // namespace korvantis::chat
