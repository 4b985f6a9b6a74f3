#include "data/profile_repository.h"

#include "data/like_pattern.h"
#include "utils/row_values.h"

#include <QJsonArray>
#include <QJsonObject>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString ProfilesTable = u"profiles"_s;
const QString PartnersTable = u"creator_partner_programs"_s;

// The most ids one `in` filter carries: a request's address stays well under the gateway's
// limit.
constexpr qsizetype IdsPerRequest = 250;

QVariantList listOf(const QStringList& values)
{
    return QVariantList(values.cbegin(), values.cend());
}

} // namespace

const QString ProfileRepository::Columns =
    u"id, username, display_name, above_name, avatar_url, profile_url, banner_url, is_private, "
    "is_verified, is_verified_max, profile_platform, created_at"_s;
const QString ProfileRepository::AccountColumns =
    u"id, username, bio, profile_url, avatar_url, is_verified, is_verified_max, profile_platform"_s;
const QString ProfileRepository::NameColumns = u"username,avatar_url,profile_url"_s;
const QString ProfileRepository::AccountProfileColumns =
    u"id, username, avatar_url, profile_url, banner_url, above_name, is_verified"_s;
const QString ProfileRepository::SignInColumns = u"id, username"_s;
const QString ProfileRepository::PartnerColumns = u"program_tier, is_active"_s;

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
ProfileRepository::profile(QString id, std::chrono::milliseconds timeout) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<std::optional<QVariantMap>>> {
            auto query = client->from(ProfilesTable).select(Columns).eq(u"id"_s, id).maybeSingle();
            if (timeout.count() > 0)
                query = query.timeout(timeout);
            co_return singleRowFrom(co_await query.execute());
        });
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
ProfileRepository::profile(QString id, QString columns) const
{
    co_return co_await singleRowWhere(ProfilesTable, columns, u"id"_s, id);
}

QCoro::Task<supabase::Result<QVariantList>> ProfileRepository::profiles(QStringList ids) const
{
    if (ids.isEmpty())
        co_return QVariantList();
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(ProfilesTable)
                                   .select(Columns)
                                   .in(u"id"_s, listOf(ids))
                                   .execute());
        });
}

QCoro::Task<supabase::Result<bool>> ProfileRepository::usernameTaken(QString name)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<bool>> {
        const auto answer = co_await client->from(ProfilesTable)
                                .select(u"id"_s)
                                .ilike(u"username"_s, likeLiteral(name))
                                .limit(1)
                                .execute();
        if (!answer.ok())
            co_return answer.error();
        co_return !answer.value().data.toArray().isEmpty();
    });
}

QCoro::Task<supabase::Result<void>>
ProfileRepository::saveProfile(QString userId, std::optional<QString> username, QString platform,
                               QString updatedAt, std::optional<QString> photoUrl)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        QJsonObject row{
            {u"id"_s, userId},
            {u"username"_s, username ? QJsonValue(*username) : QJsonValue()},
            {u"profile_platform"_s, platform},
            {u"updated_at"_s, updatedAt},
        };
        if (photoUrl) {
            row.insert(u"avatar_url"_s, *photoUrl);
            row.insert(u"profile_url"_s, *photoUrl);
        }
        co_return doneFrom(co_await client->from(ProfilesTable).upsert(row).execute());
    });
}

QCoro::Task<supabase::Result<void>> ProfileRepository::markUsedOnBothPlatforms(QString profileId)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        // Built before the await: g++ 12 cannot keep an initializer list across one.
        QJsonObject both;
        both.insert(u"profile_platform"_s, u"both"_s);
        co_return doneFrom(co_await client->from(ProfilesTable)
                               .update(both)
                               .eq(u"id"_s, profileId)
                               .eq(u"profile_platform"_s, u"korvantis"_s)
                               .execute());
    });
}

QCoro::Task<supabase::Result<QVariantList>> ProfileRepository::accountsNamed(QString pattern,
                                                                             QString platform) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            auto query =
                client->from(ProfilesTable).select(AccountColumns).ilike(u"username"_s, pattern);
            if (platform != u"all"_s)
                query = query.eq(u"profile_platform"_s, platform);
            auto accounts = co_await query.limit(AccountLimit).execute();
            if (accounts.ok())
                co_return rowsFrom(accounts);
            if (!client)
                co_return noBackendError();
            // Backends without the platform column still find accounts, unfiltered.
            co_return rowsFrom(co_await client->from(ProfilesTable)
                                   .select(QString(AccountColumns).remove(u", profile_platform"_s))
                                   .ilike(u"username"_s, pattern)
                                   .limit(AccountLimit)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<QVariantList>>
ProfileRepository::profilesByUsername(QStringList usernames)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(ProfilesTable)
                                   .select(NameColumns)
                                   .in(u"username"_s, listOf(usernames))
                                   .execute());
        });
}

QCoro::Task<supabase::Result<QString>> ProfileRepository::profileIdFor(QString anyId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QString>> {
        const QList<supabase::Condition> match{{u"id"_s, u"eq"_s, anyId},
                                               {u"auth_user_id"_s, u"eq"_s, anyId},
                                               {u"user_id"_s, u"eq"_s, anyId}};
        const auto rows = rowsFrom(co_await client->from(ProfilesTable)
                                       .select(u"id"_s)
                                       .orFilter(match)
                                       .limit(1)
                                       .execute());
        if (!rows)
            co_return rows.error();
        co_return rows.value().isEmpty() ? QString()
                                         : textOf(rows.value().first().toMap(), u"id"_s);
    });
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
ProfileRepository::activePartnerProgram(QString profileId)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<std::optional<QVariantMap>>> {
            co_return singleRowFrom(co_await client->from(PartnersTable)
                                        .select(PartnerColumns)
                                        .eq(u"creator_id"_s, profileId)
                                        .eq(u"is_active"_s, true)
                                        .maybeSingle()
                                        .execute());
        });
}

QCoro::Task<supabase::Result<QStringList>> ProfileRepository::verifiedPartners(QStringList ids)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QStringList>> {
        QStringList out;
        for (qsizetype from = 0; from < ids.size(); from += IdsPerRequest) {
            if (!client)
                co_return noBackendError();
            const auto rows =
                rowsFrom(co_await client->from(PartnersTable)
                             .select(u"creator_id"_s)
                             .in(u"creator_id"_s, listOf(ids.mid(from, IdsPerRequest)))
                             .eq(u"verified_badge"_s, true)
                             .eq(u"is_active"_s, true)
                             .execute());
            if (!rows.ok())
                co_return rows.error();
            for (const QVariant& row : rows.value())
                out.append(textOf(row.toMap(), u"creator_id"_s).trimmed());
        }
        co_return out;
    });
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
ProfileRepository::byUsernamePattern(QString pattern) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<std::optional<QVariantMap>>> {
            co_return singleRowFrom(co_await client->from(ProfilesTable)
                                        .select(Columns)
                                        .ilike(u"username"_s, pattern)
                                        .maybeSingle()
                                        .execute());
        });
}

QCoro::Task<supabase::Result<QVariantList>> ProfileRepository::searchByUsername(QString pattern,
                                                                                int limit) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(ProfilesTable)
                                   .select(u"id, username, avatar_url, profile_url"_s)
                                   .ilike(u"username"_s, pattern)
                                   .limit(limit)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
ProfileRepository::wholeProfile(QString id) const
{
    co_return co_await singleRowWhere(ProfilesTable, u"*"_s, u"id"_s, id);
}

QCoro::Task<supabase::Result<QVariantList>>
ProfileRepository::followListProfiles(QStringList ids, bool withDetails) const
{
    if (ids.isEmpty())
        co_return QVariantList();
    const QString columns =
        withDetails ? u"id,username,bio,profile_url,avatar_url,profile_platform,is_verified,"
                      "is_verified_max"_s
                    : u"id,username,avatar_url,profile_url,profile_platform"_s;
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(ProfilesTable)
                                   .select(columns)
                                   .in(u"id"_s, listOf(ids))
                                   .execute());
        });
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
ProfileRepository::partnerBadge(QString creatorId) const
{
    co_return co_await singleRowWhere(PartnersTable, u"verified_badge,is_active"_s, u"creator_id"_s,
                                      creatorId);
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
ProfileRepository::mentionedProfile(QString username) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<std::optional<QVariantMap>>> {
            co_return singleRowFrom(co_await client->from(ProfilesTable)
                                        .select(u"id,username,avatar_url,profile_url,bio"_s)
                                        .ilike(u"username"_s, likeLiteral(username))
                                        .maybeSingle()
                                        .execute());
        });
}

const QString ProfileRepository::AppearanceColumns =
    u"banner_url, avatar_url, profile_url, username, bio, is_private"_s;

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
ProfileRepository::appearance(QString profileId) const
{
    co_return co_await singleRowWhere(ProfilesTable, AppearanceColumns, u"id"_s, profileId);
}

namespace {

// Writes `values` into the profile; no row changed is an error.
QCoro::Task<supabase::Result<void>> updateOwnProfile(QPointer<supabase::Client> client,
                                                     QString profileId, QJsonObject values)
{
    const auto rows = rowsFrom(co_await client->from(ProfilesTable)
                                   .update(values)
                                   .eq(u"id"_s, profileId)
                                   .select(u"id"_s)
                                   .execute());
    if (!rows.ok())
        co_return rows.error();
    if (rows.value().isEmpty())
        co_return supabase::Error::make(supabase::ErrorKind::Unauthorized,
                                        u"The profile could not be changed"_s);
    co_return supabase::Result<void>();
}

} // namespace

QCoro::Task<supabase::Result<void>> ProfileRepository::setPrivate(QString profileId, bool isPrivate)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        QJsonObject values;
        values.insert(u"is_private"_s, isPrivate);
        co_return co_await updateOwnProfile(client, profileId, values);
    });
}

QCoro::Task<supabase::Result<void>> ProfileRepository::setUsername(QString profileId,
                                                                   QString username)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        QJsonObject values;
        values.insert(u"username"_s, username);
        co_return co_await updateOwnProfile(client, profileId, values);
    });
}

QCoro::Task<supabase::Result<void>> ProfileRepository::setBio(QString profileId, QString bio)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        QJsonObject values;
        values.insert(u"bio"_s, bio);
        co_return co_await updateOwnProfile(client, profileId, values);
    });
}

QCoro::Task<supabase::Result<void>> ProfileRepository::setPhoto(QString profileId, QString url)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        QJsonObject values;
        values.insert(u"avatar_url"_s, url);
        values.insert(u"profile_url"_s, url);
        co_return co_await updateOwnProfile(client, profileId, values);
    });
}

QCoro::Task<supabase::Result<void>> ProfileRepository::setBanner(QString profileId, QString url,
                                                                 QString updatedAt)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        QJsonObject values;
        values.insert(u"banner_url"_s, url);
        values.insert(u"banner_updated_at"_s, updatedAt);
        co_return co_await updateOwnProfile(client, profileId, values);
    });
}

QCoro::Task<supabase::Result<QVariantList>>
ProfileRepository::mentionCandidates(QString pattern) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(ProfilesTable)
                                   .select(u"id,username,profile_url,avatar_url,bio"_s)
                                   .ilike(u"username"_s, pattern)
                                   .limit(MentionLimit)
                                   .execute());
        });
}

} // namespace korvantis
