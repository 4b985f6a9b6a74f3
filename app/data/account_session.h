#pragma once

#include "data/profile_repository.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>
#include <optional>
#include <supabase/error.h>

namespace supabase {
class Client;
}

namespace korvantis {

// What one account knows of profiles, for every screen: the profile rows it has read, the partner
// badges it has seen and what a chat learnt of its members; and the earnings dashboard it was
// last shown. Every read of a profile by id goes
// through here, so whatever a read brings back updates what the other screens show; the account's
// own profile writes go through here too, and profileChanged() tells the screens showing that
// profile to read it again (a rename reaches the account switcher and the chat).
//
// Owned by the account's backend client (a QObject child, made on first use by of()), so a test's
// client has its own; everything kept is dropped when the client's user changes. A failed read
// and a missing row are never kept.
class AccountSession : public QObject
{
    Q_OBJECT

public:
    // The session of this client, made on first use; null without a client.
    static AccountSession* of(supabase::Client* client);
    // A session of no account (no client): its reads answer noBackendError(), and it keeps what
    // it is told. For an owner that runs without a backend.
    explicit AccountSession(QObject* parent = nullptr);

    // --- The account served -----------------------------------------------------------------
    // The saved account this client now acts for (its profile id), set whenever that account's
    // session, or none, is held; empty before one was chosen. A sign-in or sign-out does not
    // change it: the next hold does. Without a session it is who "the signed-in account" is.
    QString heldProfileId() const { return m_heldProfileId; }
    void setHeldProfileId(const QString& profileId) { m_heldProfileId = profileId.trimmed(); }

    // --- Kept profiles (ProfileRepository::Columns) ------------------------------------------
    // The profile; none when there is no such row. Answered from memory when kept; a positive
    // `timeout` caps the read otherwise.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
    profile(QString id, std::chrono::milliseconds timeout = {});
    // The rows of the ids that exist, in the order asked, reading only those not yet kept in one
    // request.
    QCoro::Task<supabase::Result<QVariantList>> profiles(QStringList ids);
    // The kept row, without a read.
    std::optional<QVariantMap> cached(const QString& id) const;
    // The kept row, else what a chat's member list showed of the profile (fewer columns).
    std::optional<QVariantMap> known(const QString& id) const;
    // The next read of the profile goes to the backend.
    void forget(const QString& id);
    void clear();

    // A profile row read elsewhere (a chat's own reads): kept, over what was kept.
    void remember(const QVariantMap& row);
    // What a member list showed of a profile: answered by known() until a whole row is kept,
    // and newer than a kept row, whose columns it replaces.
    void rememberMember(const QString& id, const QVariantMap& row);

    // --- Reads that always go to the backend -------------------------------------------------
    // Each keeps what it brings back of a kept profile.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> freshProfile(QString id);
    // The profile with only `columns` (ProfileRepository::AccountProfileColumns, SignInColumns).
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> profileColumns(QString id,
                                                                             QString columns);
    // The rows of the ids that exist, in the order asked, all read in one request.
    QCoro::Task<supabase::Result<QVariantList>> freshProfiles(QStringList ids);
    // The whole row, counts included.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> wholeProfile(QString id);
    // What the settings header shows (ProfileRepository::AppearanceColumns).
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> appearance(QString id);
    QCoro::Task<supabase::Result<QVariantList>> followListProfiles(QStringList ids,
                                                                   bool withDetails);
    // The profiles with exactly these usernames (ProfileRepository::NameColumns).
    QCoro::Task<supabase::Result<QVariantList>> profilesByUsername(QStringList usernames);

    // --- Partner badges ----------------------------------------------------------------------
    // The ids among `ids` with an active verified partner programme; the answer is kept.
    QCoro::Task<supabase::Result<QStringList>> verifiedPartners(QStringList ids);
    // Whether the id was last seen with the verified badge (no read).
    bool isVerifiedPartner(const QString& id) const;
    // Of the ids asked, `verified` have the badge (a chat's own read).
    void rememberPartners(const QStringList& asked, const QStringList& verified);
    // The programme's badge columns of one creator (verified_badge, is_active).
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> partnerBadge(QString creatorId);
    // The creator's active programme row (program_tier, is_active).
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
    activePartnerProgram(QString profileId);

    // --- The account's own profile writes (see ProfileRepository) ----------------------------
    QCoro::Task<supabase::Result<void>> saveProfile(QString userId, std::optional<QString> username,
                                                    QString platform, QString updatedAt,
                                                    std::optional<QString> photoUrl);
    QCoro::Task<supabase::Result<void>> markUsedOnBothPlatforms(QString profileId);
    QCoro::Task<supabase::Result<void>> setPrivate(QString profileId, bool isPrivate);
    QCoro::Task<supabase::Result<void>> setUsername(QString profileId, QString username);
    QCoro::Task<supabase::Result<void>> setBio(QString profileId, QString bio);
    QCoro::Task<supabase::Result<void>> setPhoto(QString profileId, QString url);
    QCoro::Task<supabase::Result<void>> setBanner(QString profileId, QString url,
                                                  QString updatedAt);

    // --- The earnings dashboard last shown ---------------------------------------------------
    // What the earnings page last loaded, kept so that a page built again for the same creator
    // shows it at once while its own load runs.
    struct Dashboard
    {
        QString creatorId;
        QVariantMap wallet;
        QVariantMap scoreRow;
        QVariantMap partner;
        QVariantMap profile;
        int score = 0;
        QVariantList withdrawals;
    };
    std::optional<Dashboard>& lastDashboard() { return m_dashboard; }

Q_SIGNALS:
    // The profile changed (an own write landed, or a read brought other values than were kept):
    // screens showing it read it again.
    void profileChanged(const QString& id);

private:
    AccountSession(supabase::Client* client, QObject* parent);

    // Keeps the columns of `row` that a kept profile has; true when a value changed.
    bool merge(const QString& id, const QVariantMap& row);
    // Keeps what a fresh read of one profile brought back.
    void learn(const supabase::Result<std::optional<QVariantMap>>& answer, const QString& id);
    // Keeps a whole row read from the backend: a new one as it is, over a kept one its values.
    void keepRead(const QString& id, const QVariantMap& row);
    // Awaits a fresh read of one profile and keeps what it brings back.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
    learnt(QString id, QCoro::Task<supabase::Result<std::optional<QVariantMap>>> read);
    // Awaits a write of the profile: the next read is fresh, and a landed write is told.
    QCoro::Task<supabase::Result<void>> written(QString id,
                                                QCoro::Task<supabase::Result<void>> write);

    ProfileRepository m_repository;
    QString m_heldProfileId;
    QHash<QString, QVariantMap> m_rows;
    QHash<QString, QVariantMap> m_members;
    QHash<QString, bool> m_partners;
    std::optional<Dashboard> m_dashboard;
    // Bumped by clear(): a read that started before keeps nothing.
    quint64 m_generation = 0;
};

} // namespace korvantis
