#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// The rules of another user's profile, the follow lists and the help centre: no backend, no
// views.
namespace korvantis::profiles {

// --- Follow state -------------------------------------------------------------------------------

enum class FollowState { None, Requested, Following };

// A stored status: "accepted" follows, "pending" waits; anything else (or no row) is none.
FollowState stateFromStatus(const std::optional<QString>& status);
QString followLabel(FollowState state);
// The status a new follow is written with.
QString newFollowStatus(bool isPrivate);

// What the pair's row said when it was read back after a failed insert.
struct PairRead
{
    bool ok = false;    // the read succeeded
    bool found = false; // a row exists
    QString status;
};

// The end of one tap on the follow button.
struct FollowStep
{
    std::optional<FollowState> state; // none: the state stays as it was
    bool notify = false;              // send the follow push
    bool showError = false;           // "Failed to follow: " with the insert's error
};

// From none: the insert's outcome (and, when it failed, the read-back) decide. From following
// or requested: whether the delete succeeded.
FollowStep afterFollow(bool isPrivate, bool inserted, const PairRead& readBack);
FollowStep afterUnfollow(bool deleted);

// --- Profile values -----------------------------------------------------------------------------

// The follow lists' picture: profile_url, or avatar_url when profile_url is null.
QString listPicture(const QVariantMap& row);
// The profile page's picture: avatar_url, else profile_url, else the opener's, else "".
QString pagePicture(const QVariantMap& row, const QString& given);
// The username shown: the row's, else the opener's, else `fallback`.
QString shownUsername(const QVariantMap& row, const QString& given, const QString& fallback);
// The row's above_name, else the shown username.
QString displayName(const QVariantMap& row, const QString& shown);
bool isVerified(const QVariantMap& row, bool partnerBadge);
bool hasPartnerBadge(const std::optional<QVariantMap>& programme);
// profile_platform trimmed and lower-cased; "korvantis" when absent.
QString platformOf(const QVariantMap& row);
// The note under the pills ("" for none).
QString platformNote(const QString& platform);
// The platform line of another user's follow list.
QString platformLine(const QVariant& value);
// The name's first character in upper case, "?" when there is none.
QString initialOf(const QString& name);
// Whether a follow-list row stays under the search text.
bool matchesSearch(const QVariantMap& row, const QString& search);

// --- The dashed ring round another user's picture -------------------------------------------

// Dashes 5 px long with 4 px gaps along a circle 2 px inside the box's shorter side, clockwise
// from the top; what the circumference leaves over widens the gap before the first dash.
struct DashRing
{
    double radius = 0;
    int count = 0;    // none when the radius is not positive
    double sweep = 0; // one dash, in radians
    double step = 0;  // from one dash's start to the next, in radians
};
DashRing dashRing(double width, double height);

// --- Links --------------------------------------------------------------------------------------

constexpr int MaxLinks = 12;
// The link rows, then the bio's addresses, each URL once (case aside), at most MaxLinks; each
// {title, url, id} (the id is the URL, for the list model).
QVariantList allLinks(const QVariantList& linkRows, const QString& bio);
// The address to open: http(s) in any letter case stays, anything else gets "https://".
QString externalUrl(const QString& url);

// --- Message action -----------------------------------------------------------------------------

// Who the viewer is in a mini chat: the opener's profile id, else the saved account linked to
// the auth user, else the first saved account, else the auth user id ("" when nobody).
QString messageViewerId(const QString& currentProfileId, const QString& authUserId,
                        const std::optional<QVariantList>& savedAccounts);

// --- Help centre --------------------------------------------------------------------------------

constexpr int MinProblemLength = 12;
// The refusal of a request before anything is written; "" when it may be sent.
QString helpRefusal(const QString& problemText, bool hasUser);
QString helpSubject(const QString& subject, const QString& category);
QString helpPriority(bool requestedBackup);

} // namespace korvantis::profiles
