#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace korvantis {

// One open tab of the wide layout.
struct DesktopTab
{
    QString id;
    QString title;
    std::optional<QString> avatarUrl;
    QString kind; // community, community_preview, user_profile, search, settings, creator_dashboard
    std::optional<QVariantMap> data;
};

// The open tabs in opening order and the active one. New tabs go to the end; opening a tab that
// is open only activates it; closing the active tab activates the last one.
class DesktopTabModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The home shell owns its tabs")

    // Empty while no tab is active (the placeholder shows).
    Q_PROPERTY(QString activeTabId READ activeTabId NOTIFY activeTabChanged)
    Q_PROPERTY(QString activeKind READ activeKind NOTIFY activeTabChanged)
    Q_PROPERTY(QVariantMap activeData READ activeData NOTIFY activeTabChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { TabIdRole = Qt::UserRole + 1, TitleRole, AvatarUrlRole, KindRole, ActiveRole };

    explicit DesktopTabModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A community's chat, from its row (snake_case keys); closes that community's preview tab.
    Q_INVOKABLE void openCommunity(const QVariantMap& community);
    // A community preview, from the camelCase preview payload.
    Q_INVOKABLE void openCommunityPreview(const QVariantMap& payload);
    Q_INVOKABLE void openUserProfile(const QString& userId, const QVariant& username,
                                     const QVariant& avatarUrl);
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void openCreatorDashboard();
    // New values (snake_case: name, avatar_url, ...) of a community whose tab is open: its title,
    // picture and the data its screen is made from follow.
    Q_INVOKABLE void updateCommunity(const QVariantMap& changed);
    Q_INVOKABLE void closeTab(const QString& id);
    Q_INVOKABLE void activate(const QString& id);

    const QList<DesktopTab>& tabs() const { return m_tabs; }
    QString activeTabId() const { return m_activeTabId; }
    QString activeKind() const;
    QVariantMap activeData() const;
    int count() const { return int(m_tabs.size()); }

Q_SIGNALS:
    void activeTabChanged();
    void countChanged();

private:
    int indexOf(const QString& id) const;
    // Appends the tab unless one with its id is open; then makes its id active.
    void openOrActivate(DesktopTab tab);
    void setActive(const QString& id);
    void removeAt(int row);

    QList<DesktopTab> m_tabs;
    QString m_activeTabId;
};

} // namespace korvantis
