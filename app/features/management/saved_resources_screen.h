#pragma once

#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace korvantis {

// The state of SavedCommunityResourcesScreen: the messages the user saved from any community,
// newest saved first, sorted into the page's six tabs, with removal and its Undo.
//
// The chat saves under the id it has (the profile id, else the session's user), so the page
// lists the rows of both. A removal leaves every tab at once and comes back at its place when
// the delete fails; Undo writes the row back as it was read and loads the list again.
class SavedResourcesScreenState : public korvantis::ServicesUser, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The chat's user (its profile id, else the session's user); read once when the page starts.
    Q_PROPERTY(QString profileId MEMBER m_profileId NOTIFY profileIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // No backend session (an account approved through the mobile app): saved messages are read
    // only with their owner's session, so the page says so in place of empty tabs.
    Q_PROPERTY(bool needsSignIn READ needsSignIn NOTIFY loadingChanged)
    // The tabs' keys and labels, in order.
    Q_PROPERTY(QStringList tabKeys READ tabKeys CONSTANT)
    Q_PROPERTY(QStringList tabLabels READ tabLabels CONSTANT)

public:
    explicit SavedResourcesScreenState(QObject* parent = nullptr);
    ~SavedResourcesScreenState() override;

    void setServices(ServicesContext services) override { m_services = std::move(services); }

    void classBegin() override {}
    void componentComplete() override { start(); }

    bool loading() const { return m_loading; }
    bool needsSignIn() const { return m_needsSignIn; }
    QStringList tabKeys() const;
    QStringList tabLabels() const;
    QVariantList items() const { return m_items; }

    // The cards of a tab. Roles: row, key, style, chip, community, text, media, voiceLine,
    // sender, time.
    Q_INVOKABLE korvantis::KeyedRowModel* tab(const QString& key) const;
    // The empty tab's first line.
    Q_INVOKABLE QString emptyLine(const QString& key) const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void unsave(const QString& id) { _unsave(id); }
    // Puts back a row whose removal was reported by `removed`.
    Q_INVOKABLE void undo(const QString& id) { _undo(id); }

    // The operations behind the above; public so that tests can await them.
    QCoro::Task<void> _load();
    QCoro::Task<void> _unsave(QString id);
    QCoro::Task<void> _undo(QString id);

Q_SIGNALS:
    void profileIdChanged();
    void loadingChanged();
    // The row is gone from the backend: the page offers Undo.
    void removed(const QString& id);

private:
    void setLoading(bool loading);
    void showItems();

    ServicesContext m_services;
    QString m_profileId;
    bool m_started = false;
    bool m_loading = true;
    bool m_needsSignIn = false;
    QVariantList m_items;
    // Removed rows that Undo may still put back, by id.
    QHash<QString, QVariantMap> m_removed;
    std::vector<std::unique_ptr<KeyedRowModel>> m_tabs;
};

} // namespace korvantis
