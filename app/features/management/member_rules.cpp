/*
 * Turns raw membership rows into the list that is shown and answers what a viewer may do to each
 * member. mergeMembers runs first: it settles the owner, the profiles and the shown roles, and the
 * other functions read the maps it produces. Naming, icons and labels depend on the row alone,
 * while the self checks and sheetActions also need a Viewer. Nothing here keeps state or stores
 * anything, so a changed row or role means calling these functions again.
 */
#include "features/management/member_rules.h"

#include "utils/row_values.h"

using namespace Qt::StringLiterals;

namespace korvantis::members {

namespace {

// Trimmed and lower-cased so that ids differing only in case or outer spaces compare equal; a
// viewer's ids must already be in that form to match.
QString key(const QVariantMap& member)
{
    return textOf(member, u"user_id"_s).trimmed().toLower();
}

QVariantMap profileOf(const QVariantMap& member)
{
    return member.value(u"profile"_s).toMap();
}

QString roleOf(const QVariantMap& member)
{
    return isMissing(member.value(u"role"_s)) ? u"member"_s : textOf(member, u"role"_s);
}

} // namespace

bool Viewer::isAdmin() const
{
    return role == u"owner"_s || role == u"admin"_s;
}

bool Viewer::canEditAdmins() const
{
    return role == u"owner"_s;
}

QVariantList mergeMembers(const QVariantList& rows, const QString& ownerId,
                          const QVariantMap& ownerProfile, const QSet<QString>& partnerIds,
                          const QDateTime& now)
{
    QVariantList merged;
    merged.reserve(rows.size() + 1);
    bool ownerListed = false;
    for (const QVariant& row : rows) {
        QVariantMap member = row.toMap();
        ownerListed =
            ownerListed || (!ownerId.isEmpty() && textOf(member, u"user_id"_s) == ownerId);
        merged.append(member);
    }
    // The added row has no nickname, so its name can come only from the owner profile filled in by
    // the loop below, else it is "User".
    if (!ownerId.isEmpty() && !ownerListed) {
        merged.prepend(QVariantMap{
            {u"user_id"_s, ownerId},
            {u"role"_s, u"owner"_s},
            {u"status"_s, u"active"_s},
            {u"joined_at"_s, now.toUTC().toString(Qt::ISODateWithMs)},
        });
    }
    // Each entry is copied out, changed and written back at the end of the pass; without that last
    // assignment the edits would be lost. Partner ids are looked up by the lower-cased id, so the
    // set must hold lower-case ids.
    const QString owner = ownerId.toLower();
    for (QVariant& entry : merged) {
        QVariantMap member = entry.toMap();
        const QString id = textOf(member, u"user_id"_s).trimmed().toLower();
        const bool isOwner = !owner.isEmpty() && id == owner;
        if (member.value(u"profile"_s).toMap().isEmpty()) {
            member.remove(u"profile"_s);
            if (isOwner && !ownerProfile.isEmpty())
                member.insert(u"profile"_s, ownerProfile);
        }
        member.insert(u"is_verified_partner"_s, partnerIds.contains(id));
        // Leaves one meaning for "owner" in the role checks: a row for another user that says
        // "Owner" becomes "admin", so sheetActions offers that member's actions instead of
        // treating the row as untouchable.
        if (isOwner)
            member.insert(u"role"_s, u"owner"_s);
        else if (textOf(member, u"role"_s).toLower() == u"owner"_s)
            member.insert(u"role"_s, u"admin"_s);
        entry = member;
    }
    return merged;
}

QString displayName(const QVariantMap& member)
{
    const QString nickname = textOf(member, u"nickname"_s).trimmed();
    return nickname.isEmpty() ? tileName(member) : nickname;
}

QString tileName(const QVariantMap& member)
{
    const QVariant username = profileOf(member).value(u"username"_s);
    return isMissing(username) ? u"User"_s : textValue(username);
}

QString avatarUrl(const QVariantMap& member)
{
    const QVariantMap profile = profileOf(member);
    const QString picture = textOf(profile, u"profile_url"_s);
    return picture.isEmpty() ? textOf(profile, u"avatar_url"_s) : picture;
}

QString initialOf(const QString& name)
{
    return name.isEmpty() ? u"U"_s : name.left(1).toUpper();
}

QString roleIcon(const QVariantMap& member)
{
    const QString role = textOf(member, u"role"_s);
    if (role == u"owner"_s)
        return u"star"_s;
    if (role == u"admin"_s)
        return u"shield"_s;
    return u"person"_s;
}

QString roleLabel(const QVariantMap& member)
{
    return roleOf(member).toUpper();
}

// A row without an id is nobody; without the empty check it would match a viewer whose acting id
// is still empty.
bool isSelfWide(const QVariantMap& member, const Viewer& viewer)
{
    const QString id = key(member);
    return !id.isEmpty() &&
           (id == viewer.currentUserId.trimmed().toLower() || viewer.ids.contains(id));
}

bool isSelfNarrow(const QVariantMap& member, const Viewer& viewer)
{
    const QString id = key(member);
    return !id.isEmpty() && id == viewer.currentUserId.trimmed().toLower();
}

// The viewer's own row is settled first, by the acting id only, and offers at most "exit". For
// others, an owner opening a plain member gets makeAdmin, rename, mute, kick; an admin opening
// another admin gets rename, mute, kick; a plain member gets nothing.
QStringList sheetActions(const QVariantMap& member, const Viewer& viewer)
{
    const QString role = roleOf(member);
    const bool isOwnerRow = role == u"owner"_s;
    const bool isAdminRow = isOwnerRow || role == u"admin"_s;
    if (isSelfNarrow(member, viewer))
        return isOwnerRow ? QStringList{} : QStringList{u"exit"_s};
    QStringList actions;
    if (!viewer.isAdmin())
        return actions;
    if (viewer.role == u"owner"_s && !isAdminRow)
        actions.append(u"makeAdmin"_s);
    if (role == u"admin"_s && viewer.canEditAdmins())
        actions.append(u"removeAdmin"_s);
    if (!isOwnerRow) {
        actions.append(u"rename"_s);
        actions.append(isTrue(member.value(u"muted"_s)) ? u"unmute"_s : u"mute"_s);
        actions.append(u"kick"_s);
    }
    return actions;
}

// The acting id goes in first and keeps that place when it is repeated among the others; blank ids
// are dropped, so the result may be empty.
QStringList leavingIds(const Viewer& viewer)
{
    QStringList ids;
    const auto add = [&](const QString& id) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty() && !ids.contains(trimmed))
            ids.append(trimmed);
    };
    add(viewer.currentUserId);
    for (const QString& id : viewer.ids)
        add(id);
    return ids;
}

} // namespace korvantis::members
