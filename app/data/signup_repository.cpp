/*
 * Carries out the backend steps of a sign-up: checking the name, reading the platform, uploading
 * the picture and writing the profile row. The upload returns the public address that saveProfile
 * takes as photoUrl, so with a picture it has to come first. Writing the row also drops the copy
 * held by ProfileStore, which would otherwise go on answering with the old values.
 */
#include "data/signup_repository.h"

#include "data/backend_results.h"
#include "data/profile_store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString Profiles = u"profiles"_s;

// An ILIKE pattern that matches the name itself, case aside: its wildcards are escaped.
QString literalPattern(const QString& name)
{
    QString pattern;
    for (const QChar c : name) {
        // In ILIKE an underscore matches any one character, so a_b would also find axb; escaped as
        // a\_b it finds just the name itself. The backslash is the escape character and needs
        // escaping too.
        if (c == u'_' || c == u'%' || c == u'\\' || c == u'*')
            pattern.append(u'\\');
        pattern.append(c);
    }
    return pattern;
}

} // namespace

QCoro::Task<supabase::Result<bool>> SignupRepository::usernameTaken(QString name)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // One matching row settles the question, so no more are requested.
    const auto answer = co_await client->from(Profiles)
                            .select(u"id"_s)
                            .ilike(u"username"_s, literalPattern(name))
                            .limit(1)
                            .execute();
    if (!answer.ok())
        co_return answer.error();
    co_return !answer.value().data.toArray().isEmpty();
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
SignupRepository::profilePlatform(QString userId)
{
    // Not a coroutine itself: it hands the caller the task of the free function singleRowWhere.
    return singleRowWhere(m_services.backend(), Profiles, u"profile_platform"_s, u"id"_s, userId);
}

QCoro::Task<supabase::Result<QString>> SignupRepository::uploadProfilePhoto(QString userId,
                                                                            QString extension,
                                                                            QString mimeType,
                                                                            QByteArray bytes)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    const QString bucket = QString::fromLatin1(Bucket);
    // User u1 with extension png gives profile_pics/u1.png. The extension is expected without its
    // dot, which is added here.
    const QString path = u"profile_pics/"_s + userId + u'.' + extension;
    supabase::FileOptions options;
    options.contentType = mimeType;
    options.cacheControl = u"3600"_s;
    // Lets a second upload to the same path replace the stored picture instead of being refused.
    options.upsert = true;
    const auto uploaded = co_await client->storage().upload(bucket, path, bytes, options);
    if (!uploaded.ok())
        co_return uploaded.error();
    co_return client->storage().publicUrl(bucket, path).toString();
}

QCoro::Task<supabase::Result<void>>
SignupRepository::saveProfile(QString userId, std::optional<QString> username, QString platform,
                              QString updatedAt, std::optional<QString> photoUrl)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // A missing username is written as null and so clears a stored one. A missing photo leaves its
    // columns out of the row, and the upsert does not touch them.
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
    // The client may be destroyed during the write, and the store is its child, so both are
    // reached through this pointer afterwards.
    QPointer<supabase::Client> guard(client);
    // The result is held back until the store has forgotten the row. That happens after a failed
    // write too, at the cost of one more read.
    const auto saved = doneFrom(co_await client->from(Profiles).upsert(row).execute());
    // Screens that showed the profile read it anew.
    if (guard)
        ProfileStore::of(guard)->forget(userId);
    co_return saved;
}

} // namespace korvantis
