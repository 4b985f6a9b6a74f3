/*
 * Keeps one client's profile rows, member-list rows, partner badges and last dashboard in memory,
 * and routes profile reads and writes through them. A read that stores something notes
 * m_generation before it awaits the repository, then stores only if the session still exists and
 * no clear() came between. Whole rows live in m_rows, and partial ones only update a row already
 * there. Writes pass through written(), which drops the kept row and, on success, signals
 * profileChanged(). Coroutines copy m_repository into their own frame, so the copy outlives a
 * session deleted during the await.
 */
#include "data/account_session.h"

#include "utils/row_values.h"

#include <QPointer>
#include <QSet>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// Trimmed because the names are used as row keys: "a, b" splits into "a" and " b", and the second
// would match no column.
const QStringList KeptColumns = [] {
    QStringList columns = ProfileRepository::Columns.split(u',');
    for (QString& column : columns)
        column = column.trimmed();
    return columns;
}();

} // namespace

AccountSession* AccountSession::of(supabase::Client* client)
{
    if (!client)
        return nullptr;
    // Only direct children count, so a session held deeper in the client's object tree is not
    // mistaken for the client's own.
    if (auto* session = client->findChild<AccountSession*>(QString(), Qt::FindDirectChildrenOnly))
        return session;
    return new AccountSession(client, client);
}

AccountSession::AccountSession(QObject* parent) : AccountSession(nullptr, parent) {}

AccountSession::AccountSession(supabase::Client* client, QObject* parent)
    : QObject(parent), m_repository(client)
{
    if (!client)
        return;
    // What one account saw is not shown to the next: a sign-in or sign-out starts afresh.
    connect(&client->auth(), &supabase::Auth::authStateChanged, this,
            [this](supabase::AuthChangeEvent event) {
                if (event == supabase::AuthChangeEvent::SignedIn ||
                    event == supabase::AuthChangeEvent::SignedOut)
                    clear();
            });
}

std::optional<QVariantMap> AccountSession::cached(const QString& id) const
{
    const auto found = m_rows.constFind(id);
    if (found == m_rows.cend())
        return std::nullopt;
    return *found;
}

// One source or the other, never a mix: a kept whole row hides the member row entirely.
std::optional<QVariantMap> AccountSession::known(const QString& id) const
{
    if (auto row = cached(id))
        return row;
    const auto found = m_members.constFind(id);
    if (found == m_members.cend())
        return std::nullopt;
    return *found;
}

void AccountSession::forget(const QString& id)
{
    m_rows.remove(id);
}

void AccountSession::clear()
{
    m_rows.clear();
    m_members.clear();
    m_partners.clear();
    m_dashboard.reset();
    // A read begun at generation 3 that returns after a sign-out made it 4 still answers its
    // caller but stores nothing.
    ++m_generation;
}

void AccountSession::remember(const QVariantMap& row)
{
    const QString id = textOf(row, u"id"_s).trimmed();
    if (id.isEmpty())
        return;
    // A first row is stored whole and silently; only a kept row whose values change is signalled.
    if (!m_rows.contains(id)) {
        m_rows.insert(id, row);
        return;
    }
    if (merge(id, row))
        Q_EMIT profileChanged(id);
}

void AccountSession::rememberMember(const QString& id, const QVariantMap& row)
{
    if (id.isEmpty())
        return;
    // Kept apart from m_rows, as a partial row there would make profile() answer from memory with
    // columns missing.
    m_members.insert(id, row);
    // The list was read after the kept row: a rename or a new photo since then wins.
    if (merge(id, row))
        Q_EMIT profileChanged(id);
}

// Updates a kept row and never adds one. Only KeptColumns present in `row` are compared: with a
// and b as kept columns, kept {a: 1, b: 2} and a row {b: 3} give {a: 1, b: 3} and true, and the
// same row again gives false. That false matters, since screens read again on profileChanged() and
// an unchanged answer must not signal once more.
bool AccountSession::merge(const QString& id, const QVariantMap& row)
{
    const auto kept = m_rows.find(id);
    if (kept == m_rows.end())
        return false;
    bool changed = false;
    for (const QString& column : KeptColumns) {
        const auto value = row.constFind(column);
        if (value == row.cend() || kept->value(column) == *value)
            continue;
        kept->insert(column, *value);
        changed = true;
    }
    return changed;
}

void AccountSession::learn(const supabase::Result<std::optional<QVariantMap>>& answer,
                           const QString& id)
{
    if (answer.ok() && answer.value() && merge(id, *answer.value()))
        Q_EMIT profileChanged(id);
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
AccountSession::profile(QString id, std::chrono::milliseconds timeout)
{
    if (const auto row = cached(id))
        co_return row;
    QPointer<AccountSession> self(this);
    const quint64 generation = m_generation;
    const ProfileRepository repository = m_repository;
    auto answer = co_await repository.profile(id, timeout);
    // `self` is tested first, because the session may have been deleted during the await. The row
    // is stored without a signal.
    if (self && answer.ok() && answer.value() && self->m_generation == generation)
        self->m_rows.insert(id, *answer.value());
    co_return answer;
}

QCoro::Task<supabase::Result<QVariantList>> AccountSession::profiles(QStringList ids)
{
    QStringList missing;
    QSet<QString> asked;
    for (const QString& id : std::as_const(ids)) {
        // Empty, kept and repeated ids are left out of the request: for [a, b, a] with b kept,
        // only [a] is read.
        if (!id.isEmpty() && !m_rows.contains(id) && !asked.contains(id)) {
            asked.insert(id);
            missing.append(id);
        }
    }
    QHash<QString, QVariantMap> read;
    if (!missing.isEmpty()) {
        QPointer<AccountSession> self(this);
        const quint64 generation = m_generation;
        const ProfileRepository repository = m_repository;
        const auto answer = co_await repository.profiles(missing);
        if (!answer.ok())
            co_return answer.error();
        for (const QVariant& entry : answer.value()) {
            const QVariantMap row = entry.toMap();
            read.insert(textOf(row, u"id"_s), row);
        }
        // Building the result below reads m_rows, which no longer exists once the session is gone.
        if (!self)
            co_return supabase::Error::make(supabase::ErrorKind::Network, u"session gone"_s);
        if (self->m_generation == generation) {
            for (auto it = read.cbegin(); it != read.cend(); ++it)
                self->m_rows.insert(it.key(), it.value());
        }
    }
    QVariantList rows;
    QSet<QString> seen;
    // Follows the ids rather than the answer to give the order asked. An id without a row is
    // skipped, so the result may be shorter than `ids`.
    for (const QString& id : std::as_const(ids)) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        if (const auto found = read.constFind(id); found != read.cend())
            rows.append(*found);
        else if (const auto kept = m_rows.constFind(id); kept != m_rows.cend())
            rows.append(*kept);
    }
    co_return rows;
}

void AccountSession::keepRead(const QString& id, const QVariantMap& row)
{
    if (id.isEmpty())
        return;
    // Merging into a kept row, rather than replacing it, is what tells whether anything changed,
    // and so whether to signal.
    if (!m_rows.contains(id))
        m_rows.insert(id, row);
    else if (merge(id, row))
        Q_EMIT profileChanged(id);
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>> AccountSession::freshProfile(QString id)
{
    QPointer<AccountSession> self(this);
    const quint64 generation = m_generation;
    const ProfileRepository repository = m_repository;
    auto answer = co_await repository.profile(id);
    // Unlike profile(), which stores silently, this goes through keepRead() and signals when the
    // backend's values differ from the kept ones.
    if (self && self->m_generation == generation && answer.ok() && answer.value())
        self->keepRead(id, *answer.value());
    co_return answer;
}

QCoro::Task<supabase::Result<QVariantList>> AccountSession::freshProfiles(QStringList ids)
{
    if (ids.isEmpty())
        co_return QVariantList();
    QPointer<AccountSession> self(this);
    const quint64 generation = m_generation;
    const ProfileRepository repository = m_repository;
    auto answer = co_await repository.profiles(ids);
    if (!answer.ok() || !self || self->m_generation != generation)
        co_return answer;
    QHash<QString, QVariantMap> read;
    for (const QVariant& entry : answer.value()) {
        const QVariantMap row = entry.toMap();
        read.insert(textOf(row, u"id"_s), row);
        self->keepRead(textOf(row, u"id"_s), row);
    }
    QVariantList rows;
    QSet<QString> seen;
    // Puts the rows in the order asked, each once: ids [b, a, b] with an answer [a, b] give [b,
    // a].
    for (const QString& id : std::as_const(ids)) {
        const auto found = read.constFind(id);
        if (found != read.cend() && !seen.contains(id)) {
            seen.insert(id);
            rows.append(*found);
        }
    }
    co_return rows;
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
AccountSession::learnt(QString id, QCoro::Task<supabase::Result<std::optional<QVariantMap>>> read)
{
    QPointer<AccountSession> self(this);
    const quint64 generation = m_generation;
    auto answer = co_await std::move(read);
    if (self && self->m_generation == generation)
        self->learn(answer, id);
    co_return answer;
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
AccountSession::profileColumns(QString id, QString columns)
{
    const ProfileRepository repository = m_repository;
    // Awaited here rather than returned as a task, so this frame, and the repository copy in it,
    // lives until the read is done.
    co_return co_await learnt(id, repository.profile(id, columns));
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>> AccountSession::wholeProfile(QString id)
{
    const ProfileRepository repository = m_repository;
    co_return co_await learnt(id, repository.wholeProfile(id));
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>> AccountSession::appearance(QString id)
{
    const ProfileRepository repository = m_repository;
    co_return co_await learnt(id, repository.appearance(id));
}

QCoro::Task<supabase::Result<QVariantList>> AccountSession::followListProfiles(QStringList ids,
                                                                               bool withDetails)
{
    QPointer<AccountSession> self(this);
    const quint64 generation = m_generation;
    const ProfileRepository repository = m_repository;
    auto answer = co_await repository.followListProfiles(ids, withDetails);
    if (self && self->m_generation == generation && answer.ok()) {
        for (const QVariant& entry : answer.value()) {
            const QVariantMap row = entry.toMap();
            const QString id = textOf(row, u"id"_s);
            // merge() skips a profile with no kept row, so a list read with few columns creates no
            // partial entry.
            if (self->merge(id, row))
                Q_EMIT self->profileChanged(id);
        }
    }
    co_return answer;
}

QCoro::Task<supabase::Result<QVariantList>>
AccountSession::profilesByUsername(QStringList usernames)
{
    // The rows carry no id: nothing of them can be kept.
    ProfileRepository repository = m_repository;
    co_return co_await repository.profilesByUsername(usernames);
}

QCoro::Task<supabase::Result<QStringList>> AccountSession::verifiedPartners(QStringList ids)
{
    QPointer<AccountSession> self(this);
    const quint64 generation = m_generation;
    ProfileRepository repository = m_repository;
    auto answer = co_await repository.verifiedPartners(ids);
    if (self && self->m_generation == generation && answer.ok())
        self->rememberPartners(ids, answer.value());
    co_return answer;
}

bool AccountSession::isVerifiedPartner(const QString& id) const
{
    // False covers both an id seen without the badge and one never asked about.
    return m_partners.value(id.trimmed(), false);
}

void AccountSession::rememberPartners(const QStringList& asked, const QStringList& verified)
{
    // False for all asked first, then true for the verified: asked [a, b] with verified [b] leaves
    // a false, even if it was true before. In the other order the badges just set would be wiped.
    for (const QString& id : asked)
        m_partners.insert(id.trimmed(), false);
    for (const QString& id : verified)
        m_partners.insert(id.trimmed(), true);
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
AccountSession::partnerBadge(QString creatorId)
{
    const ProfileRepository repository = m_repository;
    // The row goes to the caller alone: m_partners is not updated, so isVerifiedPartner() answers
    // as before.
    co_return co_await repository.partnerBadge(creatorId);
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
AccountSession::activePartnerProgram(QString profileId)
{
    ProfileRepository repository = m_repository;
    co_return co_await repository.activePartnerProgram(profileId);
}

QCoro::Task<supabase::Result<void>>
AccountSession::written(QString id, QCoro::Task<supabase::Result<void>> write)
{
    QPointer<AccountSession> self(this);
    auto landed = co_await std::move(write);
    if (self) {
        // Even a failed write may have landed: the next read goes to the backend.
        self->forget(id);
        // Sent after forget(), so a screen that reads in its slot goes to the backend and not to
        // the old row.
        if (landed.ok())
            Q_EMIT self->profileChanged(id);
    }
    co_return landed;
}

QCoro::Task<supabase::Result<void>> AccountSession::saveProfile(QString userId,
                                                                std::optional<QString> username,
                                                                QString platform, QString updatedAt,
                                                                std::optional<QString> photoUrl)
{
    // The writes from here on share one path: the repository does the write, and written() drops
    // the kept row and signals. A new write has to go through written() too, or profile() keeps
    // answering with the old row.
    ProfileRepository repository = m_repository;
    co_return co_await written(
        userId, repository.saveProfile(userId, username, platform, updatedAt, photoUrl));
}

QCoro::Task<supabase::Result<void>> AccountSession::markUsedOnBothPlatforms(QString profileId)
{
    ProfileRepository repository = m_repository;
    co_return co_await written(profileId, repository.markUsedOnBothPlatforms(profileId));
}

QCoro::Task<supabase::Result<void>> AccountSession::setPrivate(QString profileId, bool isPrivate)
{
    ProfileRepository repository = m_repository;
    co_return co_await written(profileId, repository.setPrivate(profileId, isPrivate));
}

QCoro::Task<supabase::Result<void>> AccountSession::setUsername(QString profileId, QString username)
{
    ProfileRepository repository = m_repository;
    // The id is passed twice, to the repository and to written(): the two must name the same
    // profile, or the wrong row is dropped.
    co_return co_await written(profileId, repository.setUsername(profileId, username));
}

QCoro::Task<supabase::Result<void>> AccountSession::setBio(QString profileId, QString bio)
{
    ProfileRepository repository = m_repository;
    co_return co_await written(profileId, repository.setBio(profileId, bio));
}

QCoro::Task<supabase::Result<void>> AccountSession::setPhoto(QString profileId, QString url)
{
    ProfileRepository repository = m_repository;
    co_return co_await written(profileId, repository.setPhoto(profileId, url));
}

QCoro::Task<supabase::Result<void>> AccountSession::setBanner(QString profileId, QString url,
                                                              QString updatedAt)
{
    ProfileRepository repository = m_repository;
    // The arguments are taken by value, so they stay in this frame until the awaited write is
    // done.
    co_return co_await written(profileId, repository.setBanner(profileId, url, updatedAt));
}

} // namespace korvantis
