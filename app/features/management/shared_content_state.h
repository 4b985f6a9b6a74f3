#pragma once

#include "features/management/shared_content_rules.h"
#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// What was shared in a community's chat, for the tabs at the foot of its settings page: the
// newest messages are read once when the page starts and sorted into pictures and videos, links,
// and GIFs and stickers. A failed read leaves the lists as they were.
class SharedContentState : public korvantis::ServicesUser, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // Read when the state starts.
    Q_PROPERTY(QString communityId MEMBER m_communityId NOTIFY communityIdChanged)
    // Roles: row, key, url.
    Q_PROPERTY(korvantis::KeyedRowModel* media READ media CONSTANT)
    // Roles: row, key, url, host, shortText.
    Q_PROPERTY(korvantis::KeyedRowModel* links READ links CONSTANT)
    // Roles: row, key, url, isGif.
    Q_PROPERTY(korvantis::KeyedRowModel* gifs READ gifs CONSTANT)

public:
    explicit SharedContentState(QObject* parent = nullptr);

    void setServices(ServicesContext services) override { m_services = std::move(services); }
    void setCommunityId(const QString& id) { m_communityId = id; }
    KeyedRowModel* media() { return &m_media; }
    KeyedRowModel* links() { return &m_links; }
    KeyedRowModel* gifs() { return &m_gifs; }

    void classBegin() override {}
    void componentComplete() override { start(); }

    // Starts the load once.
    Q_INVOKABLE void start();
    // Opens a link outside the program; false when it does not parse or nothing opened it.
    Q_INVOKABLE bool openLink(const QString& link);
    // The desktop's share: the address on the clipboard and a note.
    Q_INVOKABLE void share(const QString& address);

    QCoro::Task<void> load();
    void show(const shared_content::Lists& lists);

Q_SIGNALS:
    void communityIdChanged();
    // A snack bar's text.
    void notice(const QString& text);
    void loaded();

private:
    ServicesContext m_services;
    QString m_communityId;
    bool m_started = false;
    KeyedRowModel m_media;
    KeyedRowModel m_links;
    KeyedRowModel m_gifs;
};

} // namespace korvantis
