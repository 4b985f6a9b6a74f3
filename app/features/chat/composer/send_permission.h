#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// Whether the current person may send messages and post drops in a community, decided from what
// the loader read: the person's ids, the community row and the community's member rows. One pure
// function so that every outcome can be tested without a backend.
namespace korvantis::chat {

struct PermissionInputs
{
    // The chat's current user; empty when nobody is signed in.
    QString me;
    // Every id of the person (profile, auth user, linked accounts), in the order they were found;
    // the order breaks ties between member rows of equal role.
    QStringList identityIds;
    // The community row (all columns); none when it could not be read.
    std::optional<QVariantMap> community;
    QString communityError;
    // The community's member rows the loader read: at least every row whose user_id is one of
    // the ids, and every row of the community when none is (the profile join `profiles` too).
    QList<QVariantMap> memberRows;
    // The member rows were read: no row among them means no membership, and a role remembered
    // from an earlier run no longer holds.
    bool membersRead = false;
    // Values a run keeps when it cannot decide them.
    QString previousRole = QStringLiteral("member");
    bool previousMutedByAdmin = false;
};

enum class SendOutcome { NotSignedIn, Privileged, Member, Failure };

struct PermissionResult
{
    SendOutcome outcome = SendOutcome::Failure;
    bool canSendMessages = false;
    bool canSendDrops = false;
    bool isMutedByAdmin = false;
    bool hasLeftCommunity = false;
    bool onlyAdminsCanSend = false;
    QString myRole;
    // Set only when the community row was read.
    std::optional<bool> memeAutoplayEnabled;
    std::optional<bool> inCommunityMonetizationEnabled;
    // Moderation by role: pin, delete for everyone and moderate other people's messages.
    bool canPin = false;
    bool canDelete = false;
    bool canModerate = false;
    // For the developer log only, never for the screen.
    QString diagnostic;
    bool isOwner = false;
    QString firstOwnerId;
    bool listedAdmin = false;
    bool chatEnabled = true;
    bool privileged = false;
    std::optional<QVariantMap> memberRow;
    // The member row's status is active (or missing); false without a row.
    bool memberActive = false;
};

PermissionResult decideSendPermission(const PermissionInputs& inputs);

// The person's own ids from the user_accounts rows read for `me` (the chat's current user) and
// the backend session's user: `me`; the session's user only when it is this person's (equal to
// `me`, or linked to `me` by a row), since another saved account may hold the session; and the
// ids the rows link to them. Other accounts saved on the same installation never count.
// Trimmed, lower-cased, in the order found.
QStringList ownIdentityIds(const QString& me, const QString& sessionUserId,
                           const QList<QVariantMap>& linkedRows);
// Adds the ids of the user_accounts rows that name one of `ids` (any of id, profile_id,
// auth_user_id, user_id), one level deep.
QStringList expandIdentityIds(const QStringList& ids, const QList<QVariantMap>& rows);

// The role's rank: owner 4, admin 3, anything else 1.
int roleRank(const QVariant& role);
// Whether a list, JSON text of a list or comma-separated text names one of `ids` (lower-cased).
bool idListContains(const QVariant& value, const QStringList& ids);
// The boolean true, or text that reads "true" after trimming and lower-casing.
bool isTrueLoose(const QVariant& value);

// The composer's face for a result that refuses sending: fixed texts only (the reasons go to the
// developer log).
struct BlockedFace
{
    QString icon; // "logout", "notifications_off", "admin_shield" or "lock"
    QString title;
    QString explanation;
};
BlockedFace blockedFace(const PermissionResult& result);

// The developer-log line of a decision.
QString permissionLogLine(const QString& communityId, const PermissionInputs& inputs,
                          const PermissionResult& result);

} // namespace korvantis::chat
