#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The member list's rules: how membership rows become the list a community's settings show,
// who a member is to the viewer, and what the viewer may do to them.
namespace korvantis::members {

// Who looks at the list: the resolved role ("owner", "admin", "member" or another text), the
// id the viewer acts under and every id of the viewer (lower case).
struct Viewer
{
    QString role = QStringLiteral("member");
    QString currentUserId;
    QStringList ids;

    bool isAdmin() const;
    bool canEditAdmins() const;
};

// The list from the active membership rows, in the backend's order: the community's owner
// first as a row of its own when no row names it (never stored), each row with its profile
// under "profile" (left out when there is none; `ownerProfile` for the owner's own row when its
// row brings none), "is_verified_partner", and the role as shown: "owner" for the owner alone,
// "admin" for any other row that says owner.
QVariantList mergeMembers(const QVariantList& rows, const QString& ownerId,
                          const QVariantMap& ownerProfile, const QSet<QString>& partnerIds,
                          const QDateTime& now);

// The nickname when it is not blank, else the username, else "User".
QString displayName(const QVariantMap& member);
// The username, else "User" (the rename sheet's title).
QString tileName(const QVariantMap& member);
QString avatarUrl(const QVariantMap& member);
// The first character upper-cased, "U" for an empty name.
QString initialOf(const QString& name);
// "star", "shield" or "person" for the role as stored.
QString roleIcon(const QVariantMap& member);
// The role upper-cased, MEMBER when there is none.
QString roleLabel(const QVariantMap& member);

// The member is the viewer under any of the viewer's ids (the list's "You").
bool isSelfWide(const QVariantMap& member, const Viewer& viewer);
// The member is the viewer's acting id (the member sheet's "(You)" and its choice of actions).
bool isSelfNarrow(const QVariantMap& member, const Viewer& viewer);

// The member sheet's actions for the viewer, in order: "exit", "makeAdmin", "removeAdmin",
// "rename", "mute" or "unmute", "kick".
QStringList sheetActions(const QVariantMap& member, const Viewer& viewer);

// The ids a leave writes under: the acting id, then the viewer's other ids, trimmed, once each.
QStringList leavingIds(const Viewer& viewer);
} // namespace korvantis::members
