#pragma once

#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("features/communities/community_link_service.h")

namespace korvantis {
class CommunityLinkService;
}

namespace korvantis::chat {

// A community's invite link for the chat's welcome card: the backend's stored link, rebuilt as
// the community's link on the communities site, or, when the backend has none to give, the link
// built from the chat's own community id. Never empty.
class InviteLink : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString communityId MEMBER m_communityId NOTIFY communityIdChanged)

public:
    explicit InviteLink(QObject* parent = nullptr);

    void setServices(ServicesContext services) override { m_services = std::move(services); }

    // The backend's link for the community (rebuilt), else the community's own link.
    static QCoro::Task<QString> _getOrCreateInviteLink(ServicesContext services,
                                                       QString communityId);
    // The link the procedure's answer carries (invite_link, else link, else url), rebuilt; the
    // community's own link when the answer is no object or carries none.
    static QString linkFromAnswer(const CommunityLinkService& links, const QJsonValue& answer,
                                  const QString& communityId);
    // The communities-site link for the id the given link names (a communities-site link, or a
    // link whose path is /c/<id> or /community/<id> on any host); else for `communityId`.
    static QString _normalizeCommunityInviteLink(const CommunityLinkService& links,
                                                 const QString& link, const QString& communityId);

    // Asks for the link; linkReady follows (also when the request fails). An answer that arrives
    // after a newer request, or after this object is gone, is dropped.
    Q_INVOKABLE void request();
    // Puts the link on the system clipboard (the desktop's stand-in for a share sheet).
    Q_INVOKABLE void copyToClipboard(const QString& link);

Q_SIGNALS:
    void communityIdChanged();
    void linkReady(const QString& link);

private:
    QCoro::Task<void> fetch(int generation);

    ServicesContext m_services;
    QString m_communityId;
    int m_generation = 0;
};

} // namespace korvantis::chat
