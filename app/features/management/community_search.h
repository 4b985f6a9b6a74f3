#pragma once

#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

class CommunityMembersState;

// The "Search community" sheet: every edit filters the listed members at once, and a text of two
// letters or more also searches the community's messages. Only the newest search's answer is
// shown and the spinner stays until it arrives; a failed search keeps the results shown.
class CommunitySearch : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString communityId MEMBER m_communityId NOTIFY communityIdChanged)
    // The page's members: their list and who the viewer is.
    Q_PROPERTY(korvantis::CommunityMembersState* members READ members WRITE setMembers NOTIFY
                   membersChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    // The line under "Messages" while no message is listed.
    Q_PROPERTY(QString emptyMessagesText READ emptyMessagesText NOTIFY messagesAnswered)
    // Roles: row, key (the members list's key), title, subtitle.
    Q_PROPERTY(korvantis::KeyedRowModel* memberResults READ memberResults CONSTANT)
    // Newest first. Roles: row, key, title (the text), subtitle (the date, may be empty).
    Q_PROPERTY(korvantis::KeyedRowModel* messageResults READ messageResults CONSTANT)

public:
    explicit CommunitySearch(QObject* parent = nullptr);

    void setServices(ServicesContext services) override { m_services = std::move(services); }
    CommunityMembersState* members() const { return m_members; }
    void setMembers(CommunityMembersState* members);
    void setCommunityId(const QString& id) { m_communityId = id; }
    bool searching() const { return m_searching; }
    QString emptyMessagesText() const;
    KeyedRowModel* memberResults() { return &m_memberResults; }
    KeyedRowModel* messageResults() { return &m_messageResults; }

    // As the sheet opens: every member and no messages.
    Q_INVOKABLE void reset();
    // The field changed.
    Q_INVOKABLE void runSearch(const QString& text);
    QCoro::Task<void> searchMessages(QString query);

Q_SIGNALS:
    void communityIdChanged();
    void membersChanged();
    void searchingChanged();
    void messagesAnswered();

private:
    void setSearching(bool searching);
    void setAnswered(const QString& query);
    void filterMembers();

    ServicesContext m_services;
    QPointer<CommunityMembersState> m_members;
    QString m_communityId;
    QString m_text;
    // The query whose answer is listed ("" for none).
    QString m_answered;
    bool m_searching = false;
    quint64 m_generation = 0;
    KeyedRowModel m_memberResults;
    KeyedRowModel m_messageResults;
};

} // namespace korvantis
