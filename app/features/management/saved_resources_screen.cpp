#include "features/management/saved_resources_screen.h"

#include "data/message_repository.h"
#include "data/saved_account_lookup.h"
#include "features/management/saved_resources_rules.h"
#include "utils/row_values.h"

#include <QJsonObject>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

Q_LOGGING_CATEGORY(lcSaved, "korvantis.savedresources")

QList<KeyedRowModel::Field> cardFields()
{
    return {
        {"style",
         [](const QVariantMap& row) -> QVariant { return saved::styleOf(saved::typeOf(row)); }},
        {"chip", [](const QVariantMap& row) -> QVariant { return saved::typeOf(row).toUpper(); }},
        {"community",
         [](const QVariantMap& row) -> QVariant { return saved::communityLabel(row); }},
        {"text", [](const QVariantMap& row) -> QVariant { return saved::shownText(row); }},
        {"media",
         [](const QVariantMap& row) -> QVariant {
             // A voice message's media is its recording, not a picture.
             return saved::typeOf(row) == "voice"_L1 ? QString()
                                                     : textOf(row, u"media_url"_s).trimmed();
         }},
        {"voiceLine",
         [](const QVariantMap& row) -> QVariant {
             return saved::typeOf(row) == "voice"_L1 && saved::shownText(row).isEmpty();
         }},
        {"sender",
         [](const QVariantMap& row) -> QVariant {
             const QVariant name = row.value(u"sender_name"_s);
             return isMissing(name) ? u"Unknown"_s : textValue(name);
         }},
        {"time",
         [](const QVariantMap& row) -> QVariant {
             return saved::savedTimeText(row.value(u"saved_at"_s));
         }},
    };
}

} // namespace

SavedResourcesScreenState::SavedResourcesScreenState(QObject* parent) : ServicesUser(parent)
{
    // Parented, so that QML, which receives them from tab(), never takes them over and deletes
    // them a second time.
    for (qsizetype i = 0; i < saved::tabs().size(); ++i)
        m_tabs.push_back(std::make_unique<KeyedRowModel>(cardFields(), this));
}

SavedResourcesScreenState::~SavedResourcesScreenState() = default;

QStringList SavedResourcesScreenState::tabKeys() const
{
    QStringList keys;
    for (const saved::Tab& tab : saved::tabs())
        keys.append(tab.key);
    return keys;
}

QStringList SavedResourcesScreenState::tabLabels() const
{
    QStringList labels;
    for (const saved::Tab& tab : saved::tabs())
        labels.append(tab.label);
    return labels;
}

KeyedRowModel* SavedResourcesScreenState::tab(const QString& key) const
{
    const qsizetype index = tabKeys().indexOf(key);
    return index < 0 ? nullptr : m_tabs.at(size_t(index)).get();
}

QString SavedResourcesScreenState::emptyLine(const QString& key) const
{
    return saved::emptyLine(key);
}

void SavedResourcesScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    _load();
}

void SavedResourcesScreenState::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void SavedResourcesScreenState::showItems()
{
    const QList<saved::Tab>& tabs = saved::tabs();
    for (qsizetype i = 0; i < tabs.size(); ++i)
        m_tabs.at(size_t(i))->setRows(saved::filtered(m_items, tabs.at(i).key));
}

QCoro::Task<void> SavedResourcesScreenState::_load()
{
    QPointer<SavedResourcesScreenState> self(this);
    MessageRepository repository(m_services);
    m_needsSignIn = lacksSession(m_services.backend());
    if (m_needsSignIn) {
        m_loading = false;
        Q_EMIT loadingChanged();
        co_return;
    }
    QStringList ids;
    for (const QString& id : {repository.sessionUserId().trimmed(), m_profileId.trimmed()}) {
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    if (ids.isEmpty()) {
        setLoading(false);
        co_return;
    }
    const auto rows = co_await repository.savedMessagesOf(ids);
    if (!rows.ok())
        qCWarning(lcSaved).noquote() << u"[SavedResources] load error: "_s + rows.error().message;
    if (!self)
        co_return;
    if (rows.ok()) {
        m_items = rows.value();
        showItems();
    }
    setLoading(false);
}

QCoro::Task<void> SavedResourcesScreenState::_unsave(QString id)
{
    QPointer<SavedResourcesScreenState> self(this);
    const std::optional<saved::Removed> taken = saved::takeById(m_items, id);
    if (!taken)
        co_return;
    showItems();
    const auto deleted = co_await MessageRepository(m_services).deleteSavedMessage(id);
    if (!self)
        co_return;
    if (!deleted.ok()) {
        saved::putBack(m_items, *taken);
        showItems();
        co_return;
    }
    m_removed.insert(id, taken->row);
    Q_EMIT removed(id);
}

QCoro::Task<void> SavedResourcesScreenState::_undo(QString id)
{
    if (!m_removed.contains(id))
        co_return;
    QPointer<SavedResourcesScreenState> self(this);
    const QVariantMap row = m_removed.take(id);
    const auto restored = co_await MessageRepository(m_services)
                              .restoreSavedMessage(QJsonObject::fromVariantMap(row));
    if (restored.ok() && self)
        co_await self->_load();
}

} // namespace korvantis
