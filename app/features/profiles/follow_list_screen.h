#pragma once

#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The state of FollowListScreen: the accounts on one side of a profile's accepted follows. The
// own list (opened from the settings page) offers removing a relation and reloads after each;
// another user's list is read once and filtered by its search text.
class FollowListState : public korvantis::ServicesUser, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // Whose relations: the profile the list was opened for.
    Q_PROPERTY(QString subjectId READ subjectId WRITE setSubjectId NOTIFY subjectIdChanged)
    // True lists the accounts the subject follows, false its followers; a change reloads.
    Q_PROPERTY(
        bool showFollowing READ showFollowing WRITE setShowFollowing NOTIFY showFollowingChanged)
    // The user's own list: rows can be removed.
    Q_PROPERTY(bool ownList READ ownList WRITE setOwnList NOTIFY ownListChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // Roles: row, key, name, picture, initial, platform.
    Q_PROPERTY(korvantis::KeyedRowModel* users READ userModel CONSTANT)

public:
    explicit FollowListState(QObject* parent = nullptr);

    void setServices(ServicesContext services) override { m_services = std::move(services); }
    void classBegin() override {}
    void componentComplete() override;

    QString subjectId() const { return m_subjectId; }
    void setSubjectId(const QString& id);
    bool showFollowing() const { return m_showFollowing; }
    void setShowFollowing(bool following);
    bool ownList() const { return m_ownList; }
    void setOwnList(bool own);
    bool loading() const { return m_loading; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    KeyedRowModel* userModel() { return &m_model; }
    QVariantList users() const { return m_users; }

    Q_INVOKABLE void reload() { load(); }
    // Removes the relation with the listed account (own list only), then reloads.
    Q_INVOKABLE void removeRelation(const QString& otherId) { _removeRelation(otherId); }

    QCoro::Task<void> load();
    // Whether the relation was removed.
    QCoro::Task<bool> _removeRelation(QString otherId);

Q_SIGNALS:
    void subjectIdChanged();
    void showFollowingChanged();
    void ownListChanged();
    void loadingChanged();
    void searchTextChanged();
    void loadFinished();

private:
    void setLoading(bool loading);
    void applyFilter();

    ServicesContext m_services;
    QString m_subjectId;
    bool m_showFollowing = false;
    bool m_ownList = true;
    bool m_started = false;
    bool m_loading = true;
    // Which load's answer is still wanted (a tab switch starts another).
    int m_generation = 0;
    QString m_searchText;
    QVariantList m_users;
    KeyedRowModel m_model;
};

} // namespace korvantis
