#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

namespace korvantis {
class CommunityLinkService;
}

// The settings page's pure rules: the caller's role, the age text of a join request, the invite
// link and the request filter.
namespace korvantis::management {

// "owner" 4, "admin" 3, anything else (blank too) 1; trimmed and case-blind.
int roleRank(const QVariant& role);

// What the caller is in one community and the personal switches of the membership that decided.
struct CallerRole
{
    QString role;                // lower case
    bool isOwner = false;        // by the community's owner column
    bool fromMembership = false; // a membership row won (the switches below are its)
    bool muted = false;
    bool favorite = false;
    bool memeAutoplay = true;
};

// Decides the caller's role.
//  - The owner column names one of `myIds` (lower case, in the order they were found): "owner".
//  - First pass: `rowsById[i]` is the membership row stored under `myIds[i]` (none when there is
//    none); rows with a blank role are skipped; the highest rank wins, on a tie the earlier id.
//  - Second pass, only when the first found nothing: every row of `allRows` whose user id
//    (case-blind) is one of `myIds`, in the order given; a blank role ranks 1 here.
//  - Only active memberships count: a member who left, was removed or banned keeps the role text
//    in the row but not the role.
//  - No row and no ownership: `previousRole` stays.
CallerRole resolveCallerRole(const QString& ownerId, const QStringList& myIds,
                             const QList<std::optional<QVariantMap>>& rowsById,
                             const QVariantList& allRows, const QString& previousRole);

// The age of a join request: "Today", "Yesterday", "<n>d ago" below a week, else the local date
// as d/M/yyyy; "" for a time that does not parse. Days are whole days elapsed, cut toward zero.
QString formatRequestAge(const QString& createdAt, const QDateTime& now);

// The key of the community's own link: the handle, trimmed, else the id. The creation wizard
// shows and stores the handle's link, so one community has one link (links by id open it too).
QString inviteLinkKey(const QString& communityId, const QString& communitySlug);

// A link rewritten onto the communities site: the second path segment of a link whose first
// segment is "c" or "community" (any host); else the community's own link.
QString normalizeInviteLink(const CommunityLinkService& links, const QString& link,
                            const QString& communityId, const QString& communitySlug);

// The link in the invite procedure's answer (invite_url, else share_link), trimmed; "" when the
// answer is no object or carries none.
QString inviteLinkFromAnswer(const QJsonValue& answer);

// The requests whose requester's name or message holds `search` (trimmed, case-blind); all of
// them for a blank search.
QVariantList filterJoinRequests(const QVariantList& requests, const QString& search);

} // namespace korvantis::management
