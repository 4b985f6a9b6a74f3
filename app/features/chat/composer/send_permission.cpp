/*
 * Decides from rows already read whether a person may send messages and drops in a community, and
 * words the refusal. `ownIdentityIds` and `expandIdentityIds` gather the person's ids in the form
 * that `decideSendPermission` works with. That function settles ownership, then the best member
 * row and the role, and from those takes the privileged or the ordinary branch. Its result feeds
 * `blockedFace` for the screen and `permissionLogLine` for the log. The order of the ids matters
 * throughout, because the first of equally ranked member rows wins.
 */
#include "features/chat/composer/send_permission.h"

#include "features/chat/timeline/chat_rows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

QString normalId(const QVariant& value)
{
    return textOf(value).trimmed().toLower();
}

// The text "false" and a missing value do not count, so a setting tested this way stays on until a
// real boolean turns it off.
bool isBoolFalse(const QVariant& value)
{
    return value.typeId() == QMetaType::Bool && !value.toBool();
}

QString plain(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

// JSON text of any value (a scalar too); none when the text is not one JSON value.
std::optional<QVariant> decodeJson(const QString& text)
{
    QJsonParseError error;
    // The brackets let a bare scalar parse, since QJsonDocument wants an array or object at the
    // top. The size check then turns down text such as 1,2, which parses as two values, and empty
    // text, which gives none.
    const QJsonDocument doc = QJsonDocument::fromJson((u"["_s + text + u"]"_s).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().first().toVariant();
}

bool isList(const QVariant& value)
{
    const int type = value.typeId();
    return type == QMetaType::QVariantList || type == QMetaType::QStringList;
}

// Picks the row with the highest role over all the person's ids: with "a" a member and "b" an
// admin, b's row wins. The looser scan runs only when no id matches exactly, so a better role that
// only the scan would find is not considered.
std::optional<QVariantMap> bestMemberRow(const QList<QVariantMap>& rows, const QStringList& ids,
                                         const QSet<QString>& idSet)
{
    std::optional<QVariantMap> best;
    // Below every rank that `roleRank` returns, so the first match is taken even with an unknown
    // role; later rows must rank strictly higher to replace it.
    int bestRank = -1;
    const auto consider = [&](const QVariantMap& row) {
        const int rank = roleRank(row.value(u"role"_s));
        if (rank > bestRank) {
            best = row;
            bestRank = rank;
        }
    };
    // One lookup per id, in the ids' order, matching user_id exactly.
    for (const QString& id : ids) {
        for (const QVariantMap& row : rows) {
            if (textOf(row.value(u"user_id"_s)) == id) {
                consider(row);
                break;
            }
        }
    }
    if (best)
        return best;
    // The scan: user_id or the joined profile's id, trimmed and lower-cased, in the rows' order.
    for (const QVariantMap& row : rows) {
        const QVariant profile = row.value(u"profile"_s);
        const QString profileId = profile.typeId() == QMetaType::QVariantMap
                                      ? normalId(profile.toMap().value(u"id"_s))
                                      : QString();
        if (idSet.contains(normalId(row.value(u"user_id"_s))) ||
            (!profileId.isEmpty() && idSet.contains(profileId)))
            consider(row);
    }
    return best;
}

} // namespace

int roleRank(const QVariant& role)
{
    const QString text = normalId(role);
    if (text == u"owner"_s)
        return 4;
    if (text == u"admin"_s)
        return 3;
    return 1;
}

bool isTrueLoose(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return normalId(value) == u"true"_s;
}

bool idListContains(const QVariant& value, const QStringList& ids)
{
    QVariant list = value;
    if (value.typeId() == QMetaType::QString) {
        const std::optional<QVariant> decoded = decodeJson(value.toString());
        // Text that is not JSON is split at commas: "A1, b2" yields "a1" and "b2" once `normalId`
        // has cleaned the entries. JSON text of a single scalar is no list and answers false
        // below.
        list = decoded ? *decoded : QVariant(value.toString().split(u','));
    }
    if (!isList(list))
        return false;
    const QVariantList items = list.toList();
    for (const QVariant& item : items) {
        const QString id = normalId(item);
        if (!id.isEmpty() && ids.contains(id))
            return true;
    }
    return false;
}

PermissionResult decideSendPermission(const PermissionInputs& inputs)
{
    PermissionResult result;
    // The remembered role and mute go in first, so that the early returns hand them back
    // unchanged.
    result.myRole = inputs.previousRole;
    result.isMutedByAdmin = inputs.previousMutedByAdmin;
    // Moderation rights follow `myRole` alone, so every return goes through here after the role is
    // settled. Someone named only in admin_ids, with the role member, becomes privileged below but
    // gets none of these rights.
    const auto finish = [&result]() {
        const bool moderator = result.myRole == u"owner"_s || result.myRole == u"admin"_s;
        result.canPin = result.canDelete = result.canModerate = moderator;
        return result;
    };
    if (inputs.me.trimmed().isEmpty()) {
        result.outcome = SendOutcome::NotSignedIn;
        result.diagnostic =
            u"YOU ARE NOT LOGGED IN! (auth.currentUser is null and no currentUserId passed)"_s;
        return finish();
    }
    if (!inputs.community) {
        result.outcome = SendOutcome::Failure;
        result.diagnostic = u"Permission error: "_s + inputs.communityError;
        return finish();
    }

    // Normalised again, whatever the caller passed. The list keeps the order that breaks ties; the
    // set serves the lookups.
    QStringList ids;
    for (const QString& id : inputs.identityIds) {
        const QString normal = id.trimmed().toLower();
        if (!normal.isEmpty() && !ids.contains(normal))
            ids.append(normal);
    }
    const QSet<QString> idSet(ids.cbegin(), ids.cend());
    const QVariantMap& community = *inputs.community;

    // Each column can make the person an owner, while `firstOwnerId` keeps the first non-empty
    // one: without owner_id, created_by "u1" and creator_id "u2" give "u1", yet a person with the
    // id "u2" is an owner too.
    for (const QString& column : {u"owner_id"_s, u"created_by"_s, u"creator_id"_s}) {
        const QString owner = normalId(community.value(column));
        if (owner.isEmpty())
            continue;
        if (result.firstOwnerId.isEmpty())
            result.firstOwnerId = owner;
        result.isOwner = result.isOwner || idSet.contains(owner);
    }
    const QVariantMap settings = objectOf(community.value(u"settings"_s));
    // The defaults differ. The chat is open unless the column reads "false", and a missing
    // only_admins_can_send restricts nobody. A missing members_can_send_messages allows sending,
    // but once the key exists its value must read true, so a null blocks.
    result.chatEnabled = normalId(community.value(u"chat_enabled"_s)) != u"false"_s;
    const bool onlyAdmins = isTrueLoose(settings.value(u"only_admins_can_send"_s));
    const bool membersCanSend = !settings.contains(u"members_can_send_messages"_s) ||
                                isTrueLoose(settings.value(u"members_can_send_messages"_s));
    result.listedAdmin = idListContains(settings.value(u"admin_ids"_s), ids) ||
                         idListContains(community.value(u"admin_ids"_s), ids);
    const bool dropsAllowed = !isBoolFalse(settings.value(u"members_can_send_drops"_s)) &&
                              !isBoolFalse(community.value(u"members_can_send_drops"_s));
    result.inCommunityMonetizationEnabled =
        isTrueFlag(community.value(u"in_community_monetization_enabled"_s));

    result.memberRow = bestMemberRow(inputs.memberRows, ids, idSet);
    const QVariantMap member = result.memberRow.value_or(QVariantMap{});
    // Ownership beats the member row. With no row and the member rows not read, no branch applies
    // and the remembered role stays.
    if (result.isOwner)
        result.myRole = u"owner"_s;
    else if (result.memberRow)
        result.myRole =
            member.value(u"role"_s).isNull() ? u"member"_s : normalId(member.value(u"role"_s));
    else if (inputs.membersRead)
        result.myRole = u"member"_s; // removed: an admin's earlier role must not keep the chat
    // The level must be exactly "none": it is compared without trimming or lower-casing.
    const bool isMuted =
        result.memberRow && (isTrueFlag(member.value(u"muted"_s)) ||
                             textOf(member.value(u"notification_level"_s)) == u"none"_s);
    const bool hasLeft = result.memberRow && normalId(member.value(u"status"_s)) == u"left"_s;
    // Leaving cancels the privileges that come from a role or the admin list, but not those of an
    // owner.
    result.privileged =
        result.isOwner || (!hasLeft && (result.listedAdmin || result.myRole == u"owner"_s ||
                                        result.myRole == u"admin"_s));
    result.memeAutoplayEnabled = !isBoolFalse(member.value(u"meme_autoplay_enabled"_s));
    result.onlyAdminsCanSend = onlyAdmins;
    const QVariant status = member.value(u"status"_s);
    // A missing status counts as active but a missing row does not, so a non-member without
    // privileges cannot send.
    result.memberActive =
        result.memberRow && (status.isNull() || textOf(status).toLower() == u"active"_s);

    // Privileged people skip the mute and the admins-only limit, but a disabled chat stops them as
    // well.
    if (result.privileged) {
        result.outcome = SendOutcome::Privileged;
        result.canSendMessages = result.chatEnabled;
        result.canSendDrops = result.chatEnabled;
        result.isMutedByAdmin = false;
        result.hasLeftCommunity = false;
        return finish();
    }
    result.outcome = SendOutcome::Member;
    result.isMutedByAdmin = isMuted;
    result.hasLeftCommunity = hasLeft;
    // Every condition must hold: an active, unmuted member of an open chat is still refused when
    // only_admins_can_send is true. Drops need all of this plus their own setting.
    result.canSendMessages = result.chatEnabled && !hasLeft && !onlyAdmins && membersCanSend &&
                             result.memberActive && !isMuted;
    result.canSendDrops = result.canSendMessages && dropsAllowed;
    if (!result.canSendMessages) {
        result.diagnostic =
            u"Debug logic: chat=%1, onlyAdmins=%2, membersCanSend=%3, membership=%4, status=%5, "
            u"isMuted=%6, isOwner=%7"_s.arg(
                plain(result.chatEnabled), plain(onlyAdmins), plain(membersCanSend),
                plain(result.memberRow.has_value()), status.isNull() ? u"null"_s : textOf(status),
                plain(isMuted), plain(result.isOwner));
    }
    return finish();
}

// The first matching reason wins: someone who left and is also muted reads that they left. Call it
// only for a refusal, since the default text says that the chat is disabled.
BlockedFace blockedFace(const PermissionResult& result)
{
    if (result.hasLeftCommunity)
        return {u"logout"_s, u"You left this community"_s,
                u"Rejoin from the community preview after the 10 minute cooldown to chat again."_s};
    if (result.isMutedByAdmin)
        return {u"notifications_off"_s, u"Muted by admin"_s,
                u"You can still read the community chat, but new messages are paused until an "
                u"admin unmutes you."_s};
    if (result.onlyAdminsCanSend)
        return {u"admin_shield"_s, u"Only admins can send messages"_s,
                u"The community owner has restricted messaging to admins only."_s};
    switch (result.outcome) {
    case SendOutcome::NotSignedIn:
        return {u"lock"_s, u"Messaging is unavailable"_s, u"Sign in to send messages"_s};
    case SendOutcome::Failure:
        return {u"lock"_s, u"Messaging is unavailable"_s,
                u"Could not check your permission. Try again."_s};
    default:
        return {u"lock"_s, u"Messaging is unavailable"_s,
                u"Community chat is currently disabled for new messages."_s};
    }
}

QString permissionLogLine(const QString& communityId, const PermissionInputs& inputs,
                          const PermissionResult& result)
{
    const auto orNull = [](const QVariant& value) {
        return value.isNull() ? u"null"_s : textOf(value);
    };
    const QVariantMap member = result.memberRow.value_or(QVariantMap{});
    // The first call fills %1 to %9; the second starts at the lowest number left, so its three
    // values go to %10, %11 and %12.
    return u"[CommunityPermission] community=%1 me=%2 ids=%3 owner=%4 isOwner=%5 role=%6 "
           u"membershipRole=%7 status=%8 chat=%9 onlyAdmins=%10 listedAdmin=%11 allowed=%12"_s
               .arg(communityId, inputs.me, u"{"_s + inputs.identityIds.join(u", "_s) + u"}"_s,
                    result.firstOwnerId, plain(result.isOwner), result.myRole,
                    orNull(member.value(u"role"_s)), orNull(member.value(u"status"_s)),
                    plain(result.chatEnabled))
               .arg(plain(result.onlyAdminsCanSend), plain(result.listedAdmin),
                    plain(result.privileged));
}

namespace {

void addIdentityId(QStringList& ids, const QVariant& value)
{
    const QString id = normalId(value);
    if (!id.isEmpty() && !ids.contains(id))
        ids.append(id);
}

// Used both to recognise a row and to collect from it; the order here is the order in which a
// row's ids are appended.
const QStringList AccountIdColumns{QStringLiteral("id"), QStringLiteral("profile_id"),
                                   QStringLiteral("auth_user_id"), QStringLiteral("user_id")};

} // namespace

QStringList ownIdentityIds(const QString& me, const QString& sessionUserId,
                           const QList<QVariantMap>& linkedRows)
{
    const QString mine = me.trimmed().toLower();
    const QString session = sessionUserId.trimmed().toLower();
    QStringList ids;
    addIdentityId(ids, mine);
    // Settled over all rows before the session's id is added, so the rows' order does not change
    // the outcome. With `me` "p1" and session "s9", a row with profile_id "p1" and auth_user_id
    // "s9" gives "p1", "s9"; without such a row "s9" stays out.
    bool sessionIsMine = !session.isEmpty() && (mine.isEmpty() || session == mine);
    for (const QVariantMap& row : linkedRows) {
        if (!mine.isEmpty() && normalId(row.value(QStringLiteral("profile_id"))) == mine &&
            !session.isEmpty() && normalId(row.value(QStringLiteral("auth_user_id"))) == session)
            sessionIsMine = true;
    }
    if (sessionIsMine)
        addIdentityId(ids, session);
    for (const QVariantMap& row : linkedRows) {
        if (!mine.isEmpty() && normalId(row.value(QStringLiteral("profile_id"))) == mine) {
            for (const char* column : {"profile_id", "auth_user_id", "user_id"})
                addIdentityId(ids, row.value(QString::fromLatin1(column)));
        }
        // `sessionIsMine` implies a non-empty session id, so a row with an empty auth_user_id
        // cannot match.
        if (sessionIsMine && normalId(row.value(QStringLiteral("auth_user_id"))) == session)
            addIdentityId(ids, row.value(QStringLiteral("profile_id")));
    }
    return ids;
}

QStringList expandIdentityIds(const QStringList& ids, const QList<QVariantMap>& rows)
{
    QStringList out = ids;
    for (const QVariantMap& row : rows) {
        // Matched against the ids passed in, not the growing list. From "a", a row linking "a" and
        // "b" adds "b", but a row linking only "b" and "c" does not add "c".
        const bool namesOne = std::any_of(
            AccountIdColumns.cbegin(), AccountIdColumns.cend(),
            [&](const QString& column) { return ids.contains(normalId(row.value(column))); });
        if (!namesOne)
            continue;
        for (const QString& column : AccountIdColumns)
            addIdentityId(out, row.value(column));
    }
    return out;
}

} // namespace korvantis::chat
