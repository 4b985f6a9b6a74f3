#pragma once

#include "data/member_repository.h"
#include "data/message_repository.h"
#include "features/forward/forward_rules.h"
#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace korvantis {

// The state of MessageForwardScreen: the communities the forwarding user may post in, the search
// over them, the ticked ones in ticking order, and the forward that inserts one message row per
// ticked community, one after another.
//
// A forward reports through forwarded() when at least one row went in (the screen closes) and
// through forwardFailed() when none did (the screen stays, selection kept).
class MessageForwardScreenState : public korvantis::ServicesUser, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    // What the chat hands over: {mimeType, messageText, files, messageType?, fileName?}.
    Q_PROPERTY(QVariantMap payload READ payload WRITE setPayload NOTIFY payloadChanged)
    // The search field's text as typed.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY queryChanged)
    // The trimmed, lower-cased search text.
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    // The shown communities. Roles: row, key, name, slug, avatarUrl, initial, selected.
    Q_PROPERTY(korvantis::KeyedRowModel* communities READ communityModel CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    // "Forward to 1 community" / "Forward to 3 communities".
    Q_PROPERTY(QString forwardLabel READ forwardLabel NOTIFY selectionChanged)
    // The preview banner: shown at all, its text ("" for media only), and whether it is media.
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY payloadChanged)
    Q_PROPERTY(QString previewText READ previewText NOTIFY payloadChanged)

public:
    explicit MessageForwardScreenState(QObject* parent = nullptr);
    ~MessageForwardScreenState() override;

    // What the state reaches the backend through; the application's unless set.
    void setServices(ServicesContext services) override;

    void classBegin() override {}
    void componentComplete() override { start(); }

    QVariantMap payload() const { return m_payloadMap; }
    void setPayload(const QVariantMap& payload);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QString query() const { return m_query; }
    KeyedRowModel* communityModel() { return &m_model; }
    bool isLoading() const { return m_isLoading; }
    bool isSending() const { return m_isSending; }
    QStringList selectedIds() const { return m_selectedIds; }
    int selectedCount() const { return int(m_selectedIds.size()); }
    QString forwardLabel() const;
    bool hasPreview() const;
    QString previewText() const;

    QVariantList communities() const { return m_communities; }
    QVariantList filteredCommunities() const { return m_filtered; }

    // Loads the list once.
    Q_INVOKABLE void start();
    // A tap on a community: ticks or unticks it.
    Q_INVOKABLE void toggle(const QString& communityId);
    Q_INVOKABLE void forward();

    // The operations behind the above; public so that tests can await them.
    QCoro::Task<void> _loadCommunities();
    void _applyFilter();
    // The rows that went in (0 also when nothing ran).
    QCoro::Task<int> _forward();

Q_SIGNALS:
    void payloadChanged();
    void queryChanged();
    void isLoadingChanged();
    void isSendingChanged();
    void selectionChanged();
    void loadFinished();
    // At least one row went in: the snack bar's text; the screen closes.
    void forwarded(const QString& text);
    // No row went in: the screen stays with its selection.
    void forwardFailed(const QString& text);

private:
    // Who forwards and whose memberships are listed.
    QString senderId() const;
    void setLoading(bool loading);
    void setSending(bool sending);

    ServicesContext m_services;
    QVariantMap m_payloadMap;
    forward::IncomingSharePayload m_payload;
    QString m_searchText;
    QString m_query;
    bool m_started = false;
    bool m_isLoading = true;
    bool m_isSending = false;
    QVariantList m_communities;
    QVariantList m_filtered;
    QStringList m_selectedIds;
    KeyedRowModel m_model;
};

} // namespace korvantis
