/*
 * Gathers what the backend knows of the user and the community and decides whether the user may
 * send. check drives it: gatherIdentity collects the ids the user may be listed under, the
 * community and member rows are read with them, and decideSendPermission turns it all into
 * m_result, which blockedFaceMap reads. Each check takes a new generation number, and only the
 * latest one of a loader that is still open stores its result and emits. The loader may be
 * destroyed during an await, so self is tested before members are used again.
 */
#include "screens/chat/send_permission_loader.h"

#include "screens/chat/chat_logging.h"
#include "screens/chat/chat_rows.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

void addId(QStringList& ids, const QVariant& value)
{
    // Blank values are dropped, and "AB" and "ab" count as one id, kept in lower case.
    const QString id = textOf(value).trimmed().toLower();
    if (!id.isEmpty() && !ids.contains(id))
        ids.append(id);
}

const QStringList AccountIdColumns{u"id"_s, u"profile_id"_s, u"auth_user_id"_s, u"user_id"_s};

} // namespace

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

QCoro::Task<QStringList> SendPermissionLoader::gatherIdentity(QString me)
{
    QPointer<SendPermissionLoader> self(this);
    // The local pointer keeps the repository alive across the awaits even when the loader and its
    // m_deps are gone.
    std::shared_ptr<ChatRepository> repository = m_deps.repository;
    const QString authUserId = repository->sessionUserId();
    QStringList ids;
    addId(ids, me);
    addId(ids, authUserId);

    QString installationId;
    // Without this callback the id stays empty, and the installation match below is skipped.
    if (m_deps.installationId)
        installationId = co_await m_deps.installationId();
    if (!self)
        co_return ids;

    // The three linked-account lookups in one query; each row adds what its own lookup would.
    const auto linked = co_await repository->accountsLinkedTo(me, authUserId, installationId);
    if (!self)
        co_return ids;
    // A failed lookup is passed over; the ids found so far still go into the expansion.
    if (linked.ok()) {
        for (const QVariant& entry : linked.value()) {
            const QVariantMap row = entry.toMap();
            // One row may match in several ways, and each match adds different columns: by profile
            // id three, by auth user id only the profile id, by installation all four. The
            // emptiness tests keep a blank id from matching a row whose column is blank as well.
            if (!me.isEmpty() && textOf(row.value(u"profile_id"_s)) == me) {
                for (const QString& column : {u"profile_id"_s, u"auth_user_id"_s, u"user_id"_s})
                    addId(ids, row.value(column));
            }
            if (!authUserId.isEmpty() && textOf(row.value(u"auth_user_id"_s)) == authUserId)
                addId(ids, row.value(u"profile_id"_s));
            if (!installationId.isEmpty() &&
                textOf(row.value(u"installation_id"_s)) == installationId) {
                for (const QString& column : AccountIdColumns)
                    addId(ids, row.value(column));
            }
        }
    }

    // One level of expansion: every account naming one of the ids under any of its columns.
    const auto expanded = co_await repository->accountsNaming(ids);
    if (!self)
        co_return ids;
    if (expanded.ok()) {
        // Ids added here are not queried again. If one account links A to B and another links B to
        // C, starting from A finds B but not C.
        for (const QVariant& entry : expanded.value()) {
            const QVariantMap row = entry.toMap();
            for (const QString& column : AccountIdColumns)
                addId(ids, row.value(column));
        }
    }
    co_return ids;
}

QCoro::Task<void> SendPermissionLoader::check()
{
    if (m_closed)
        co_return;
    QPointer<SendPermissionLoader> self(this);
    // A check started while this one waits raises m_generation, which makes this one stop at the
    // test after the awaits.
    const int generation = ++m_generation;
    std::shared_ptr<ChatRepository> repository = m_deps.repository;

    PermissionInputs inputs;
    inputs.me = m_deps.me ? m_deps.me().trimmed() : QString();
    // Before the first result there is no earlier role, so "member" stands in.
    inputs.previousRole = m_result.myRole.isEmpty() ? u"member"_s : m_result.myRole;
    inputs.previousMutedByAdmin = m_result.isMutedByAdmin;
    // Without a user id nothing is read, and the decision is made from empty inputs.
    if (!inputs.me.isEmpty()) {
        inputs.identityIds = co_await gatherIdentity(inputs.me);
        if (!self)
            co_return;
        // Started together, awaited in turn.
        auto communityTask = repository->community(m_communityId);
        auto membersTask = repository->memberRows(m_communityId, inputs.identityIds);
        // No member is used between these two awaits, so one test of self after both is enough.
        const auto community = co_await std::move(communityTask);
        const auto members = co_await std::move(membersTask);
        if (!self)
            co_return;
        if (community.ok())
            inputs.community = community.value();
        else
            inputs.communityError = community.error().toString();
        if (members.ok())
            inputs.memberRows = [&] {
                QList<QVariantMap> rows;
                for (const QVariant& row : members.value())
                    rows.append(row.toMap());
                return rows;
            }();
        // A failed member read arrives here too, because it leaves the list empty. Without a
        // community the wider read is not made.
        if (inputs.community && inputs.memberRows.isEmpty()) {
            // No row under any of the ids: every member row, matched by user or profile id.
            const auto all = co_await repository->memberRows(m_communityId, {});
            if (!self)
                co_return;
            for (const QVariant& row : all.value())
                inputs.memberRows.append(row.toMap());
        }
    }
    // A closed loader or an overtaken check leaves m_result as it was and emits neither signal.
    if (m_closed || generation != m_generation)
        co_return;
    m_result = decideSendPermission(inputs);
    m_checked = true;
    // An empty user id gets no warning, since no read was tried for it.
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
