#include "features/profiles/profile_links_screen.h"

#include "data/profile_links_repository.h"
#include "features/profiles/bio_text_rules.h"
#include "features/profiles/settings_rules.h"

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

QList<KeyedRowModel::Field> linkFields()
{
    return {
        {"title",
         [](const QVariantMap& row) {
             const QString title = row.value(u"title"_s).toString();
             return title.isEmpty() ? row.value(u"url"_s).toString() : title;
         }},
        {"url", [](const QVariantMap& row) { return row.value(u"url"_s).toString(); }},
    };
}

} // namespace

ProfileLinksState::ProfileLinksState(QObject* parent) : ServicesUser(parent), m_links(linkFields())
{
}

ProfileLinksState::~ProfileLinksState() = default;

void ProfileLinksState::setProfileId(const QString& profileId)
{
    if (profileId == m_profileId)
        return;
    m_profileId = profileId;
    Q_EMIT profileIdChanged();
}

bool ProfileLinksState::canAdd() const
{
    return !m_loading && m_links.count() < ProfileLinksRepository::LinkLimit;
}

QCoro::Task<void> ProfileLinksState::_load()
{
    QPointer<ProfileLinksState> self(this);
    const auto rows = co_await ProfileLinksRepository(m_services).links(m_profileId);
    if (!self)
        co_return;
    if (rows.ok())
        m_links.setRows(rows.value());
    m_loading = false;
    Q_EMIT loadingChanged();
    Q_EMIT linksChanged();
}

bool ProfileLinksState::saveLink(const QString& id, const QString& title, const QString& address)
{
    if (address.trimmed().isEmpty() || m_saving)
        return false;
    _save(id, title, address);
    return true;
}

QCoro::Task<bool> ProfileLinksState::_save(QString id, QString title, QString address)
{
    QPointer<ProfileLinksState> self(this);
    if (address.trimmed().isEmpty() || (id.isEmpty() && !canAdd()))
        co_return false;
    const QString url = bio::withScheme(address.trimmed());
    m_saving = true;
    const ProfileLinksRepository repository(m_services);
    supabase::Result<void> saved;
    if (id.isEmpty())
        saved = co_await repository.addLink(m_profileId, title.trimmed(), url,
                                            settings_rules::nextLinkSortOrder(m_links.rows()));
    else
        saved = co_await repository.updateLink(id, title.trimmed(), url);
    if (!self)
        co_return false;
    m_saving = false;
    if (!saved.ok()) {
        Q_EMIT notice(u"Unable to save link: "_s + saved.error().message);
        co_return false;
    }
    Q_EMIT linkSaved();
    co_await _load();
    co_return true;
}

QCoro::Task<void> ProfileLinksState::_remove(QString id)
{
    QPointer<ProfileLinksState> self(this);
    const auto removed = co_await ProfileLinksRepository(m_services).removeLink(id);
    if (!self || !removed.ok())
        co_return;
    co_await _load();
}

} // namespace korvantis
