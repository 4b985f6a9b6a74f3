#pragma once

#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The state of ProfileLinksScreen: the profile's links, highest sort_order first, and their
// adding, renaming and removal. A new link goes above every listed one; adding waits for the
// first load.
class ProfileLinksState : public korvantis::ServicesUser, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString profileId READ profileId WRITE setProfileId NOTIFY profileIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY linksChanged)
    Q_PROPERTY(int linkCount READ linkCount NOTIFY linksChanged)
    // Roles: row, key, title (the title, else the address), url.
    Q_PROPERTY(korvantis::KeyedRowModel* links READ links CONSTANT)

public:
    explicit ProfileLinksState(QObject* parent = nullptr);
    ~ProfileLinksState() override;

    void setServices(ServicesContext services) override { m_services = std::move(services); }

    void classBegin() override {}
    void componentComplete() override { _load(); }

    QString profileId() const { return m_profileId; }
    void setProfileId(const QString& profileId);
    bool loading() const { return m_loading; }
    bool canAdd() const;
    int linkCount() const { return m_links.count(); }
    KeyedRowModel* links() { return &m_links; }

    // Adds a link (empty id) or renames one. False, with nothing written, for an empty address.
    Q_INVOKABLE bool saveLink(const QString& id, const QString& title, const QString& address);
    Q_INVOKABLE void removeLink(const QString& id) { _remove(id); }

    QCoro::Task<void> _load();
    // Whether the link was written.
    QCoro::Task<bool> _save(QString id, QString title, QString address);
    QCoro::Task<void> _remove(QString id);

Q_SIGNALS:
    void profileIdChanged();
    void loadingChanged();
    void linksChanged();
    // The link sheet's save ended.
    void linkSaved();
    void notice(const QString& text);

private:
    ServicesContext m_services;
    QString m_profileId;
    bool m_loading = true;
    bool m_saving = false;
    KeyedRowModel m_links;
};

} // namespace korvantis
