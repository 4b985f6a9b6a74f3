/*
 * Searches communities by name and accounts by username as the text changes, and loads a list of
 * verified communities once at start. Text and platform changes both lead to _onSearchChanged(),
 * which numbers each search so that only the newest may publish results or end the searching
 * state. The static helpers turn result rows into display values and navigation payloads, filling
 * in defaults for missing columns. The backend comes from the application unless one was injected.
 */
#include "search_communities_screen.h"

#include "application.h"
#include "platform/app_config.h"
#include "platform/url_opener.h"
#include "utils/json_rows.h"

#include <QJsonArray>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

const QString SearchCommunitiesScreenState::CommunitySearchColumns =
    u"id, owner_id, name, slug, description, avatar_url, cover_url, member_count, post_count, "
    "last_activity_at, is_public, is_verified"_s;
const QString SearchCommunitiesScreenState::VerifiedColumns =
    u"id, owner_id, name, slug, description, avatar_url, cover_url, member_count, is_public, "
    "is_verified, card_asset"_s;
const QString SearchCommunitiesScreenState::AccountColumns =
    u"id, username, bio, profile_url, avatar_url, is_verified, is_verified_max, profile_platform"_s;
// AccountColumns without profile_platform, for the second attempt when the first account query
// fails.
const QString SearchCommunitiesScreenState::AccountFallbackColumns =
    u"id, username, bio, profile_url, avatar_url, is_verified, is_verified_max"_s;

namespace {

// Absent and JSON null both count as missing.
bool present(const QVariantMap& row, const QString& key)
{
    const auto it = row.constFind(key);
    return it != row.constEnd() && !it->isNull();
}

// The column as text, or null (JS null in QML) when missing.
QVariant textOrNull(const QVariantMap& row, const QString& key)
{
    return present(row, key) ? QVariant(row.value(key).toString()) : QVariant::fromValue(nullptr);
}

} // namespace

SearchCommunitiesScreenState::SearchCommunitiesScreenState(QObject* parent) : QObject(parent) {}

SearchCommunitiesScreenState::~SearchCommunitiesScreenState() = default;

// Injecting null is meaningful: the flag makes backend() return that null instead of falling back
// to the application, so the screen acts as if no backend were configured.
void SearchCommunitiesScreenState::setBackend(supabase::Client* backend)
{
    m_backend = backend;
    m_backendInjected = true;
}

supabase::Client* SearchCommunitiesScreenState::backend() const
{
    if (m_backendInjected)
        return m_backend;
    Application* app = Application::instance();
    return app ? app->backend() : nullptr;
}

void SearchCommunitiesScreenState::setSearchText(const QString& text)
{
    // Cursor and selection moves leave the text as it is and start nothing.
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    // The coroutine runs at once up to its first wait, so for blank text the results are already
    // cleared when this call returns.
    _onSearchChanged(text);
}

void SearchCommunitiesScreenState::setSearchSection(int section)
{
    // Only sections 0 and 1 exist; other values are ignored, not clamped.
    if (section == m_searchSection || section < 0 || section > 1)
        return;
    m_searchSection = section;
    Q_EMIT searchSectionChanged();
}

QVariantList SearchCommunitiesScreenState::platformChips()
{
    const auto chip = [](const QString& label, const QString& value) {
        return QVariantMap{{u"label"_s, label}, {u"value"_s, value}};
    };
    return {chip(u"All"_s, u"all"_s), chip(u"Korvantis"_s, u"korvantis"_s),
            chip(u"Communities"_s, u"communities"_s), chip(u"Both"_s, u"both"_s)};
}

// Without an application object the built-in default address is used, so the caller gets the
// setting's default instead of an empty text.
QString SearchCommunitiesScreenState::supportEmail() const
{
    Application* app = Application::instance();
    return app ? app->config().value(settings::SupportEmail)
               : QString::fromLatin1(settings::SupportEmail.defaultValue);
}

void SearchCommunitiesScreenState::setSearching(bool searching)
{
    if (searching == m_isSearching)
        return;
    m_isSearching = searching;
    Q_EMIT isSearchingChanged();
}

void SearchCommunitiesScreenState::start()
{
    // The verified list is requested once per object; if that request fails, a further start()
    // does not repeat it.
    if (m_started)
        return;
    m_started = true;
    _loadVerifiedCommunities();
}

void SearchCommunitiesScreenState::selectPlatform(const QString& value)
{
    // With blank text a new chip changes only the filter, which the next search then applies.
    if (value != m_platformFilter) {
        m_platformFilter = value;
        Q_EMIT platformFilterChanged();
    }
    // The selected chip searches again too.
    if (!m_searchText.trimmed().isEmpty())
        _onSearchChanged(m_searchText);
}

QCoro::Task<void> SearchCommunitiesScreenState::_loadVerifiedCommunities()
{
    // Without a backend (no usable configuration) there is nothing to suggest: no block.
    supabase::Client* client = backend();
    if (!client)
        co_return;
    // The page can close while the request runs; the guard is tested before results are stored in
    // members.
    QPointer<SearchCommunitiesScreenState> self(this);
    const auto result = co_await client->from(u"communities"_s)
                            .select(VerifiedColumns)
                            .eq(u"is_verified"_s, true)
                            .limit(VerifiedLimit)
                            .execute();
    if (!self)
        co_return;
    if (!result) {
        qWarning("[Search] load verified error: %s", qPrintable(result.error().toString()));
        co_return;
    }
    // An answer that does not convert to rows leaves an empty list, and the change is still
    // signalled.
    m_verifiedCommunities = rowsOf(result.value().data).value_or(QVariantList{});
    Q_EMIT verifiedCommunitiesChanged();
}

QCoro::Task<void> SearchCommunitiesScreenState::_onSearchChanged(QString text)
{
    // Counted up even for blank text, so clearing the field also overtakes a running search. If
    // "ch" is search 1 and clearing is 2, the late answer to 1 finds serial 2 and cannot refill
    // the lists.
    const quint64 serial = ++m_searchSerial;
    const QString q = text.trimmed();
    if (q.isEmpty()) {
        m_communityResults.clear();
        m_accountResults.clear();
        Q_EMIT resultsChanged();
        setSearching(false);
        co_return;
    }
    setSearching(true);

    QPointer<SearchCommunitiesScreenState> self(this);
    // A step overtaken by a newer one (or by the page closing) keeps its answers to itself.
    const auto current = [&self, serial] { return self && self->m_searchSerial == serial; };
    // Uses this directly, so it may be called only before the first wait or after current() has
    // returned true. The results of the previous search stay as they were.
    const auto fail = [this](const QString& error) {
        qWarning("Search error: %s", qPrintable(error));
        setSearching(false);
    };

    // Requests die with their client, and so do the steps awaiting them.
    supabase::Client* client = backend();
    if (!client) {
        fail(u"no backend client"_s);
        co_return;
    }
    // The text goes into the pattern as typed: its own % and _ match as wildcards.
    const QString pattern = u"%"_s + q + u"%"_s;
    const auto communities = co_await client->from(u"communities"_s)
                                 .select(CommunitySearchColumns)
                                 .ilike(u"name"_s, pattern)
                                 .limit(CommunityLimit)
                                 .execute();
    // An overtaken search also leaves isSearching alone, because the newer one now owns that flag.
    if (!current())
        co_return;
    if (!communities) {
        fail(communities.error().toString());
        co_return;
    }

    auto accountQuery =
        client->from(u"profiles"_s).select(AccountColumns).ilike(u"username"_s, pattern);
    // The filter narrows accounts only; the community query above runs the same for each chip.
    // "all" adds no condition, so accounts of every platform match.
    if (m_platformFilter != u"all"_s)
        accountQuery = accountQuery.eq(u"profile_platform"_s, m_platformFilter);
    // Not const, because the fallback below puts its own answer into the same variable.
    auto accounts = co_await accountQuery.limit(AccountLimit).execute();
    if (!current())
        co_return;
    if (!accounts) {
        // Backends without the platform column still find accounts, unfiltered.
        accounts = co_await client->from(u"profiles"_s)
                       .select(AccountFallbackColumns)
                       .ilike(u"username"_s, pattern)
                       .limit(AccountLimit)
                       .execute();
        if (!current())
            co_return;
        if (!accounts) {
            fail(accounts.error().toString());
            co_return;
        }
    }

    // Both lists are stored only after both queries have succeeded, so one signal announces a
    // matching pair and QML never sees new communities beside old accounts.
    m_communityResults = rowsOf(communities.value().data).value_or(QVariantList{});
    m_accountResults = rowsOf(accounts.value().data).value_or(QVariantList{});
    Q_EMIT resultsChanged();
    setSearching(false);
}

// Does nothing when there is no application or no handler for mail links; the user gets no message
// from here.
void SearchCommunitiesScreenState::openSupportMail() const
{
    Application* app = Application::instance();
    if (!app)
        return;
    const QUrl url = supportMailUrl(supportEmail());
    if (app->urlOpener().canOpen(url, UrlOpenMode::MailLink))
        app->urlOpener().open(url, UrlOpenMode::MailLink);
}

QString SearchCommunitiesScreenState::communityName(const QVariantMap& row)
{
    // Only a missing name gets the fallback; an empty text counts as present and is returned
    // empty.
    return present(row, u"name"_s) ? row.value(u"name"_s).toString() : u"Community"_s;
}

qint64 SearchCommunitiesScreenState::memberCount(const QVariantMap& row)
{
    // A missing count is shown as 1, while a stored 0 stays 0.
    return present(row, u"member_count"_s) ? row.value(u"member_count"_s).toLongLong() : 1;
}

bool SearchCommunitiesScreenState::isPublic(const QVariantMap& row)
{
    return present(row, u"is_public"_s) ? row.value(u"is_public"_s).toBool() : true;
}

QString SearchCommunitiesScreenState::accountUsername(const QVariantMap& row)
{
    return present(row, u"username"_s) ? row.value(u"username"_s).toString()
                                       : u"Community member"_s;
}

QString SearchCommunitiesScreenState::accountPicture(const QVariantMap& row)
{
    // profile_url wins whenever it is present, even if empty. With neither column set the result
    // is an empty text.
    if (present(row, u"profile_url"_s))
        return row.value(u"profile_url"_s).toString();
    return row.value(u"avatar_url"_s).toString();
}

// Lower-cased so that comparisons such as those in isKorvantisUser() ignore case. Rows read with
// the fallback columns lack the platform and therefore count as "korvantis".
QString SearchCommunitiesScreenState::accountPlatform(const QVariantMap& row)
{
    return present(row, u"profile_platform"_s)
               ? row.value(u"profile_platform"_s).toString().toLower()
               : u"korvantis"_s;
}

bool SearchCommunitiesScreenState::accountVerified(const QVariantMap& row)
{
    // Either mark is enough; a missing or null column reads as false.
    return row.value(u"is_verified"_s).toBool() || row.value(u"is_verified_max"_s).toBool();
}

bool SearchCommunitiesScreenState::isKorvantisUser(const QVariantMap& row)
{
    const QString platform = accountPlatform(row);
    return platform == u"korvantis"_s || platform == u"both"_s;
}

bool SearchCommunitiesScreenState::opensInShell(qreal windowWidth, bool shellHandlesIt)
{
    // Both conditions are needed, and a window exactly WideLayoutWidth wide already counts as
    // wide.
    return shellHandlesIt && windowWidth >= WideLayoutWidth;
}

// Accepts rows from either community query. Search results carry no card_asset, so cardAsset is
// null for them, whereas verified rows may have one. Slug, avatar and card stay null when missing
// so that QML can tell that from an empty text, while a missing description becomes empty.
QVariantMap SearchCommunitiesScreenState::communityPayload(const QVariantMap& row,
                                                           const QVariant& profileId)
{
    return {
        {u"communityId"_s, row.value(u"id"_s).toString()},
        {u"communityName"_s, communityName(row)},
        {u"communitySlug"_s, textOrNull(row, u"slug"_s)},
        {u"description"_s, row.value(u"description"_s).toString()},
        {u"memberCount"_s, memberCount(row)},
        {u"isPublic"_s, isPublic(row)},
        {u"avatarUrl"_s, textOrNull(row, u"avatar_url"_s)},
        {u"cardAsset"_s, textOrNull(row, u"card_asset"_s)},
        {u"profileId"_s, profileId.isNull() ? QVariant::fromValue(nullptr) : profileId},
    };
}

QVariantMap SearchCommunitiesScreenState::accountTarget(const QVariantMap& row)
{
    return {
        {u"userId"_s, row.value(u"id"_s).toString()},
        {u"username"_s, accountUsername(row)},
        {u"avatarUrl"_s, accountPicture(row)},
    };
}

QString SearchCommunitiesScreenState::encodeQueryParameters(const QVariantMap& parameters)
{
    // As encodeURIComponent: the unreserved characters and !'()* stay as they are.
    const QByteArray keep = "!'()*";
    QStringList pairs;
    // QVariantMap iterates in key order, so the output does not depend on insertion order. A
    // subject of "Hi & bye" becomes subject=Hi%20%26%20bye; the encoded bytes are plain ASCII,
    // which makes the Latin-1 conversion lossless.
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        pairs.append(QString::fromLatin1(QUrl::toPercentEncoding(it.key(), keep) + '=' +
                                         QUrl::toPercentEncoding(it.value().toString(), keep)));
    }
    return pairs.join(u'&');
}

QUrl SearchCommunitiesScreenState::supportMailUrl(const QString& address)
{
    QUrl url;
    url.setScheme(u"mailto"_s);
    url.setPath(address);
    // The query is already percent-encoded, so strict parsing takes it without tolerant repairs.
    // Spaces appear as %20, not as a plus sign, which mail programs may show literally.
    url.setQuery(encodeQueryParameters({{u"subject"_s, u"Velto-Help Centre Inquiry"_s}}),
                 QUrl::StrictMode);
    return url;
}

} // namespace korvantis
