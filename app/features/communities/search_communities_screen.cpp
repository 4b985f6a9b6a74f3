#include "search_communities_screen.h"

#include "platform/app_config.h"
#include "platform/url_opener.h"
#include "ui/layout_metrics.h"
#include "utils/logging.h"
#include "utils/row_values.h"

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

using State = SearchCommunitiesScreenState;

QList<KeyedRowModel::Field> communityFields()
{
    return {
        {"name", &State::communityName},
        {"avatarUrl",
         [](const QVariantMap& row) {
             const QVariant url = row.value(u"avatar_url"_s);
             return url.typeId() == QMetaType::QString ? url.toString() : QString();
         }},
        {"verified", [](const QVariantMap& row) { return isTrue(row.value(u"is_verified"_s)); }},
        {"isPublic", &State::isPublic},
        {"memberCount", &State::memberCount},
    };
}

QList<KeyedRowModel::Field> accountFields()
{
    return {
        {"username", &State::accountUsername},
        {"picture", &State::accountPicture},
        {"verified", &State::accountVerified},
        {"korvantisUser", &State::isKorvantisUser},
        {"bio",
         [](const QVariantMap& row) {
             const QVariant bio = row.value(u"bio"_s);
             return bio.typeId() == QMetaType::QString ? bio.toString() : QString();
         }},
    };
}

} // namespace

SearchCommunitiesScreenState::SearchCommunitiesScreenState(QObject* parent)
    : ServicesUser(parent), m_communities(m_services), m_profiles(m_services),
      m_communityResults(communityFields()), m_accountResults(accountFields())
{
}

SearchCommunitiesScreenState::~SearchCommunitiesScreenState() = default;

void SearchCommunitiesScreenState::setServices(ServicesContext services)
{
    m_services = std::move(services);
    m_communities = CommunityRepository(m_services);
    m_profiles = ProfileRepository(m_services);
}

void SearchCommunitiesScreenState::setSearchText(const QString& text)
{
    // Cursor and selection moves leave the text as it is and start nothing.
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    _onSearchChanged(text);
}

void SearchCommunitiesScreenState::setSearchSection(int section)
{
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

QString SearchCommunitiesScreenState::supportEmail() const
{
    return m_services.setting(settings::SupportEmail);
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
    if (m_started)
        return;
    m_started = true;
    _loadVerifiedCommunities();
}

void SearchCommunitiesScreenState::selectPlatform(const QString& value)
{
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
    if (!m_services.backend())
        co_return;
    QPointer<SearchCommunitiesScreenState> self(this);
    const auto result = co_await m_communities.verifiedCommunities();
    if (!self)
        co_return;
    if (!result) {
        qCWarning(lcSearch).noquote() << "load verified error:" << result.error().toString();
        co_return;
    }
    m_verifiedCommunities = result.value();
    Q_EMIT verifiedCommunitiesChanged();
}

QCoro::Task<void> SearchCommunitiesScreenState::_onSearchChanged(QString text)
{
    const quint64 serial = ++m_searchSerial;
    const QString q = text.trimmed();
    if (q.isEmpty()) {
        m_communityResults.setRows({});
        m_accountResults.setRows({});
        Q_EMIT resultsChanged();
        setSearching(false);
        co_return;
    }
    setSearching(true);

    QPointer<SearchCommunitiesScreenState> self(this);
    // A step overtaken by a newer one (or by the page closing) keeps its answers to itself.
    const auto current = [&self, serial] { return self && self->m_searchSerial == serial; };
    const auto fail = [this](const QString& error) {
        qCWarning(lcSearch).noquote() << "search error:" << error;
        setSearching(false);
    };

    // The text goes into the pattern as typed: its own % and _ match as wildcards.
    const QString pattern = u"%"_s + q + u"%"_s;
    const auto communities = co_await m_communities.communitiesNamed(pattern);
    if (!current())
        co_return;
    if (!communities) {
        fail(communities.error().toString());
        co_return;
    }
    const auto accounts = co_await m_profiles.accountsNamed(pattern, m_platformFilter);
    if (!current())
        co_return;
    if (!accounts) {
        fail(accounts.error().toString());
        co_return;
    }

    m_communityResults.setRows(communities.value());
    m_accountResults.setRows(accounts.value());
    Q_EMIT resultsChanged();
    setSearching(false);
}

void SearchCommunitiesScreenState::openSupportMail() const
{
    UrlOpener* opener = m_services.urlOpener();
    if (!opener)
        return;
    const QUrl url = supportMailUrl(supportEmail());
    if (opener->canOpen(url, UrlOpenMode::MailLink))
        opener->open(url, UrlOpenMode::MailLink);
}

QString SearchCommunitiesScreenState::communityName(const QVariantMap& row)
{
    return !isMissing(row.value(u"name"_s)) ? row.value(u"name"_s).toString() : u"Community"_s;
}

qint64 SearchCommunitiesScreenState::memberCount(const QVariantMap& row)
{
    return !isMissing(row.value(u"member_count"_s)) ? row.value(u"member_count"_s).toLongLong() : 1;
}

bool SearchCommunitiesScreenState::isPublic(const QVariantMap& row)
{
    return !isMissing(row.value(u"is_public"_s)) ? row.value(u"is_public"_s).toBool() : true;
}

QString SearchCommunitiesScreenState::accountUsername(const QVariantMap& row)
{
    return !isMissing(row.value(u"username"_s)) ? row.value(u"username"_s).toString()
                                                : u"Community member"_s;
}

QString SearchCommunitiesScreenState::accountPicture(const QVariantMap& row)
{
    if (!isMissing(row.value(u"profile_url"_s)))
        return row.value(u"profile_url"_s).toString();
    return row.value(u"avatar_url"_s).toString();
}

QString SearchCommunitiesScreenState::accountPlatform(const QVariantMap& row)
{
    return !isMissing(row.value(u"profile_platform"_s))
               ? row.value(u"profile_platform"_s).toString().toLower()
               : u"korvantis"_s;
}

bool SearchCommunitiesScreenState::accountVerified(const QVariantMap& row)
{
    return row.value(u"is_verified"_s).toBool() || row.value(u"is_verified_max"_s).toBool();
}

bool SearchCommunitiesScreenState::isKorvantisUser(const QVariantMap& row)
{
    const QString platform = accountPlatform(row);
    return platform == u"korvantis"_s || platform == u"both"_s;
}

bool SearchCommunitiesScreenState::opensInShell(qreal windowWidth, bool shellHandlesIt)
{
    return shellHandlesIt && windowWidth >= WideLayoutMinWidth;
}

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
    url.setQuery(encodeQueryParameters({{u"subject"_s, u"Velto-Help Centre Inquiry"_s}}),
                 QUrl::StrictMode);
    return url;
}

} // namespace korvantis
