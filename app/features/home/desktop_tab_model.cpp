/*
 * Keeps a list of tabs keyed by id and reports changes to attached views. The open functions build
 * a tab and hand it to openOrActivate, which appends it or merely switches to the one already
 * there. The active tab is held by id, not by row, so rows can shift without it pointing at the
 * wrong tab. Removing a row does not touch the active id, so code that removes one must settle it
 * with setActive afterwards.
 */
#include "features/home/desktop_tab_model.h"

#include "features/home/home_rules.h"

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// The text of a value, or nothing when it is missing, null or empty.
std::optional<QString> nonEmptyText(const QVariant& value)
{
    const QString text = textValue(value);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

DesktopTabModel::DesktopTabModel(QObject* parent) : QAbstractListModel(parent) {}

int DesktopTabModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_tabs.size());
}

QVariant DesktopTabModel::data(const QModelIndex& index, int role) const
{
    // Indexes outside the current rows, or with a parent, end here, so at() below gets a row that
    // exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DesktopTab& tab = m_tabs.at(index.row());
    switch (role) {
    case TabIdRole:
        return tab.id;
    case Qt::DisplayRole:
    case TitleRole:
        return tab.title;
    case AvatarUrlRole:
        return tab.avatarUrl.value_or(QString());
    case KindRole:
        return tab.kind;
    case ActiveRole:
        return tab.id == m_activeTabId;
    default:
        return {};
    }
}

QHash<int, QByteArray> DesktopTabModel::roleNames() const
{
    return {{TabIdRole, "tabId"},
            {TitleRole, "title"},
            {AvatarUrlRole, "avatarUrl"},
            {KindRole, "kind"},
            {ActiveRole, "active"}};
}

void DesktopTabModel::openCommunity(const QVariantMap& community)
{
    std::optional<QString> id = nonEmptyText(community.value(u"id"_s));
    // A row without an id is keyed by its name; with neither, nothing opens.
    if (!id)
        id = nonEmptyText(community.value(u"name"_s));
    if (!id)
        return;
    // Community 42 has its preview under preview_42. If that tab was active, the active id names
    // no row until openOrActivate sets the new one.
    const int preview = indexOf(u"preview_"_s + *id);
    if (preview >= 0 && m_tabs.at(preview).kind == u"community_preview"_s)
        removeAt(preview);
    openOrActivate({*id, nonEmptyText(community.value(u"name"_s)).value_or(u"Community"_s),
                    nonEmptyText(community.value(u"avatar_url"_s)), u"community"_s, community});
}

void DesktopTabModel::openCommunityPreview(const QVariantMap& payload)
{
    const QString id = u"preview_"_s + textValue(payload.value(u"communityId"_s));
    openOrActivate({id, nonEmptyText(payload.value(u"communityName"_s)).value_or(u"Community"_s),
                    std::nullopt, u"community_preview"_s, payload});
}

void DesktopTabModel::openUserProfile(const QString& userId, const QVariant& username,
                                      const QVariant& avatarUrl)
{
    // A tab with an empty id could not be found again, as indexOf matches none.
    if (userId.isEmpty())
        return;
    const QVariantMap data{
        {u"user_id"_s, userId}, {u"username"_s, username}, {u"avatar_url"_s, avatarUrl}};
    openOrActivate({userId, nonEmptyText(username).value_or(u"Profile"_s), nonEmptyText(avatarUrl),
                    u"user_profile"_s, data});
}

void DesktopTabModel::openSearch()
{
    openOrActivate({u"search"_s, u"Search"_s, std::nullopt, u"search"_s, std::nullopt});
}

void DesktopTabModel::openSettings()
{
    openOrActivate({u"settings"_s, u"Settings"_s, std::nullopt, u"settings"_s, std::nullopt});
}

void DesktopTabModel::openCreatorDashboard()
{
    openOrActivate({u"creator_dashboard"_s, u"Creator Dashboard"_s, std::nullopt,
                    u"creator_dashboard"_s, std::nullopt});
}

void DesktopTabModel::updateCommunity(const QVariantMap& changed)
{
    const int row = indexOf(textValue(changed.value(u"id"_s)));
    if (row < 0 || m_tabs.at(row).kind != u"community"_s)
        return;
    DesktopTab& tab = m_tabs[row];
    QVariantMap data = tab.data.value_or(QVariantMap());
    // Merges key by key: keys that are not in changed keep their old value.
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        data.insert(it.key(), it.value());
    tab.data = data;
    // An absent name leaves the title alone; a present but empty one sets it to Community.
    if (changed.contains(u"name"_s))
        tab.title = nonEmptyText(changed.value(u"name"_s)).value_or(u"Community"_s);
    if (changed.contains(u"avatar_url"_s))
        tab.avatarUrl = nonEmptyText(changed.value(u"avatar_url"_s));
    Q_EMIT dataChanged(index(row), index(row), {TitleRole, AvatarUrlRole});
}

void DesktopTabModel::closeTab(const QString& id)
{
    const int row = indexOf(id);
    if (row < 0)
        return;
    // Asked before the row goes. With A, B and C open and B active, closing B activates C; closing
    // C next activates A.
    const bool wasActive = id == m_activeTabId;
    removeAt(row);
    if (wasActive)
        setActive(m_tabs.isEmpty() ? QString() : m_tabs.constLast().id);
}

void DesktopTabModel::activate(const QString& id)
{
    if (indexOf(id) >= 0)
        setActive(id);
}

QString DesktopTabModel::activeKind() const
{
    const int row = indexOf(m_activeTabId);
    return row < 0 ? QString() : m_tabs.at(row).kind;
}

QVariantMap DesktopTabModel::activeData() const
{
    const int row = indexOf(m_activeTabId);
    return row < 0 ? QVariantMap() : m_tabs.at(row).data.value_or(QVariantMap());
}

int DesktopTabModel::indexOf(const QString& id) const
{
    // The empty id stands for no active tab, so callers may pass m_activeTabId unchecked.
    if (id.isEmpty())
        return -1;
    for (int row = 0; row < m_tabs.size(); ++row) {
        if (m_tabs.at(row).id == id)
            return row;
    }
    return -1;
}

void DesktopTabModel::openOrActivate(DesktopTab tab)
{
    if (indexOf(tab.id) < 0) {
        const int row = int(m_tabs.size());
        beginInsertRows({}, row, row);
        m_tabs.append(std::move(tab));
        endInsertRows();
        Q_EMIT countChanged();
        // tab has been moved from, so the id is read back from the list.
        setActive(m_tabs.constLast().id);
        return;
    }
    // The title, picture and data passed in are dropped: the open tab keeps its own.
    setActive(tab.id);
}

void DesktopTabModel::setActive(const QString& id)
{
    if (id == m_activeTabId)
        return;
    const int previous = indexOf(m_activeTabId);
    m_activeTabId = id;
    const int current = indexOf(id);
    // ActiveRole is computed in data(), so both rows must be announced; either is -1 when its id
    // has no row, such as a tab just closed.
    for (int row : {previous, current}) {
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), {ActiveRole});
    }
    Q_EMIT activeTabChanged();
}

void DesktopTabModel::removeAt(int row)
{
    beginRemoveRows({}, row, row);
    m_tabs.removeAt(row);
    endRemoveRows();
    Q_EMIT countChanged();
}

} // namespace korvantis
