#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>
#include <optional>
#include <supabase/error.h>

namespace korvantis {

// The profiles table and the creators' partner programme. Screens read profiles by id and write
// the account's own through its AccountSession, which calls these; screens search by name here.
class ProfileRepository : public Repository
{
public:
    static constexpr int AccountLimit = 30;

    // Every profile column any screen shows; the account's session keeps whole rows of these.
    static const QString Columns;
    // The search's account rows, the inbox's sender rows and the partner pill's programme row.
    static const QString AccountColumns;
    static const QString NameColumns;
    // What a saved account shows, and what the code sign-in checks.
    static const QString AccountProfileColumns;
    static const QString SignInColumns;
    static const QString PartnerColumns;

    using Repository::Repository;

    // The profile; none when there is no such row. A positive `timeout` caps the read.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
    profile(QString id, std::chrono::milliseconds timeout = {}) const;
    // The profile with only `columns` (AccountProfileColumns, SignInColumns); none when there is
    // no such row.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> profile(QString id,
                                                                      QString columns) const;
    // The rows of the ids that exist (no ids: none, no call).
    QCoro::Task<supabase::Result<QVariantList>> profiles(QStringList ids) const;

    // Whether a profile has this username, case aside.
    QCoro::Task<supabase::Result<bool>> usernameTaken(QString name);
    // Writes the user's profile row; the picture columns only with a photo, so a profile that has
    // one keeps it otherwise. updatedAt is written as given.
    QCoro::Task<supabase::Result<void>> saveProfile(QString userId, std::optional<QString> username,
                                                    QString platform, QString updatedAt,
                                                    std::optional<QString> photoUrl);
    // A profile of the mobile app alone now also signs in here: "korvantis" becomes "both".
    QCoro::Task<supabase::Result<void>> markUsedOnBothPlatforms(QString profileId);

    // Up to AccountLimit accounts whose username matches the ILIKE pattern, of that platform
    // unless it is "all". A backend without the platform column answers the unfiltered search.
    QCoro::Task<supabase::Result<QVariantList>> accountsNamed(QString pattern,
                                                              QString platform) const;
    // The profiles with exactly these usernames.
    QCoro::Task<supabase::Result<QVariantList>> profilesByUsername(QStringList usernames);
    // The id of the profile whose id, auth_user_id or user_id is `anyId` ("" when none).
    QCoro::Task<supabase::Result<QString>> profileIdFor(QString anyId) const;

    // The profile's active partner programme row.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
    activePartnerProgram(QString profileId);
    // The ids among `ids` with an active verified partner programme.
    QCoro::Task<supabase::Result<QStringList>> verifiedPartners(QStringList ids);

    // The one profile whose username matches the ilike `pattern`; none when no row does (more
    // than one is an error).
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
    byUsernamePattern(QString pattern) const;
    // Up to `limit` profiles (id, username, avatar_url, profile_url) whose username matches the
    // ilike `pattern`, in the backend's order.
    QCoro::Task<supabase::Result<QVariantList>> searchByUsername(QString pattern, int limit) const;

    // --- Another user's profile and the follow lists -----------------------------------------
    // The whole profiles row; none when there is no such row.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> wholeProfile(QString id) const;
    // The rows of the ids that exist, with the columns a follow list shows (with bio and badges
    // for another user's list); no ids: none, no call.
    QCoro::Task<supabase::Result<QVariantList>> followListProfiles(QStringList ids,
                                                                   bool withDetails) const;
    // The partner programme's badge columns (verified_badge, is_active).
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> partnerBadge(QString creatorId) const;
    // The one profile named exactly `username`, case aside (wildcards match only themselves);
    // none when no row does.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
    mentionedProfile(QString username) const;
    // --- The own profile's settings ----------------------------------------------------------
    // What the settings header shows of the profile.
    static const QString AppearanceColumns;
    static constexpr int MentionLimit = 5;

    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> appearance(QString profileId) const;
    // Each write is an error when no row changed (a missing profile or another's), so a screen
    // never shows a change the backend refused.
    QCoro::Task<supabase::Result<void>> setPrivate(QString profileId, bool isPrivate);
    QCoro::Task<supabase::Result<void>> setUsername(QString profileId, QString username);
    QCoro::Task<supabase::Result<void>> setBio(QString profileId, QString bio);
    // Both picture columns, so that the new photo wins over an older profile_url.
    QCoro::Task<supabase::Result<void>> setPhoto(QString profileId, QString url);
    QCoro::Task<supabase::Result<void>> setBanner(QString profileId, QString url,
                                                  QString updatedAt);
    // Up to MentionLimit profiles (id, username, profile_url, avatar_url, bio) whose username
    // matches the ilike `pattern`.
    QCoro::Task<supabase::Result<QVariantList>> mentionCandidates(QString pattern) const;
};

} // namespace korvantis
