#pragma once

#include "utils/row_values.h"

#include <QDateTime>
#include <QPointF>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// The home shell's rules that need no view: saved-account refresh and choice, pane widths, the
// navigation bar's arc, link and notification values, banner texts and the notices' schedule.
namespace korvantis::home {

// The shared lenient reader under its older name.
inline QString text(const QVariant& value)
{
    return textValue(value);
}

// --- Saved accounts ---------------------------------------------------------------------------

// The saved row with avatar_url, profile_url, username, above_name and is_verified taken from the
// profile row; where the profile's value is null the saved one stays (profile_url falls back to
// the saved avatar_url).
QVariantMap refreshedAccount(const QVariantMap& saved, const QVariantMap& profile);

// The account made from the session's profile row when the installation has none saved.
QVariantMap fallbackAccount(const QVariantMap& profile);

// Which account is active after a load. `active` is the current one (an invalid QVariant for
// none); `requestedProfileId` is the id the shell was opened with (empty for none).
QVariant chooseActiveAccount(const QVariantList& accounts, const QVariant& active,
                             bool preserveActive, const QString& requestedProfileId);

// How a saved account signed in: "google" (login_type "google" with an auth user of its own),
// "email" (an e-mail code: stored as "google" as well, but its profile id is its auth user id,
// or it is the session's fallback account without one) or "korvantis" (approved by the mobile
// app; any other or a missing login_type).
QString signInKind(const QVariantMap& account);
// The account list's line for it: "Google account", "Email account" or "Korvantis account".
QString signInLabel(const QVariantMap& account);

// The active profile id: the account's profile_id as text, empty for none.
QString profileIdOf(const QVariant& account);

// --- Wide layout --------------------------------------------------------------------------------

double paneUpperBound(double available);
// The pane's width: the chosen one (0: none chosen yet) or half the width, within the bounds.
double paneWidth(double available, double chosen);
// The chosen width after dragging the divider by dx.
double draggedPaneWidth(double available, double chosen, double dx);

// --- Navigation bar ---------------------------------------------------------------------------

struct ArcDestination
{
    QPointF centre;
    double edge = 0;     // of the square that reacts to taps
    double iconEdge = 0; // of the icon inside it
    double opacity = 0;
};

// Radius of the dome's circle for a bar w wide; its centre is (w/2, 30 + radius).
double arcRadius(double width);
// The angle between the two destinations on the arc of a bar w wide, in radians.
double arcStep(double width);
// Where destination `index` sits on the arc for the pager at `pagePosition` and the sheet at s.
ArcDestination arcDestination(double width, int index, double pagePosition, double sheetValue);
// Half the angle the dome spans, in radians.
double arcHalfAngle(double width);

// A pager position counts as moving beyond this distance from a whole page.
bool swipeInProgress(double pagePosition);
// Whether the Account Center opens at the end of a drag (velocity in px/s, upward negative).
bool sheetOpensAfterDrag(double sheetValue, double verticalVelocity);

// --- Links and notifications ------------------------------------------------------------------

// Lower- or upper-case hyphenated 8-4-4-4-12 hex text.
bool isUuidShaped(const QString& value);

// The camelCase values a community preview opens with, from a `communities` row.
QVariantMap previewValues(const QVariantMap& community, const QString& activeProfileId);

// The other participant of a mini chat row seen from profileId ("" when none).
QString otherParticipant(const QVariantMap& miniChat, const QString& profileId);
// Whether a mini chat has messages the profile has not read (readAt: its read mark): the last
// message is later than the mark and not the profile's own.
bool miniChatHasUnread(const QVariantMap& miniChat, const std::optional<QDateTime>& readAt,
                       const QString& profileId);

// --- In-app banner ------------------------------------------------------------------------------

struct BannerText
{
    QString title;
    bool isDrop = false;
    std::optional<QString> sender; // shown before ": " when set
    QString body;
    QString imageUrl; // trimmed image_url, "" for none
};
BannerText bannerText(const QVariantMap& payload);

// The source of a stored picture reference: a web address, or an existing local file inside the
// program's own folders; an empty URL otherwise.
QUrl safeImageSource(const QString& reference);

// --- Notices ------------------------------------------------------------------------------------

inline constexpr char UpcomingFeaturesKey[] = "home_upcoming_features_last_shown_v3";
inline constexpr char EarlyAccessShownKey[] = "desktop_popup_shown";

// Whether the upcoming-features sheet is due: nothing stored, text that is no local date and
// time, or 24 hours or more since the stored time.
bool upcomingSheetDue(const std::optional<QString>& stored, const QDateTime& now);
// The stored form of a time: local ISO-8601 without an offset.
QString upcomingSheetStamp(const QDateTime& time);

} // namespace korvantis::home
