#pragma once

#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <supabase/error.h>

namespace korvantis {

// The tables and columns behind the home shell: saved accounts and their profiles, the partner
// programme, community links, mini-chat notifications and inline replies. Row reads answer
// none for "no such row" and an error for a failure. The saved-account list and the device
// registration are virtual: the shell's rules suite answers them itself.
class HomeShellRepository
{
public:
    // The columns a community link's preview is opened with.
    static const QString CommunityColumns;

    explicit HomeShellRepository(ServicesContext services = {}) : m_services(std::move(services)) {}
    virtual ~HomeShellRepository() = default;

    // The installation's saved accounts (check_launcher_accounts); none without a backend.
    virtual QCoro::Task<supabase::Result<QVariantList>> savedAccounts();
    // Registers this device's push token for the signed-in profile; nothing without a backend.
    virtual QCoro::Task<void> registerDevice();

    // The auth user id of the backend's session ("" for none).
    QString sessionUserId() const;

    // The profile values a saved account shows.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> accountProfile(QString profileId);
    // The session's own profile, for an installation without saved accounts.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> sessionProfile(QString userId);
    // The profile's active partner programme row.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
    activePartnerProgram(QString profileId);
    // A community by id or by slug (column "id" or "slug").
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> community(QString column,
                                                                        QString value);
    // The participants of a mini chat.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> miniChat(QString chatId);
    // Name and pictures of a mini chat's other participant.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> chatPartner(QString profileId);
    // A text message from a notification's inline reply.
    QCoro::Task<supabase::Result<void>> postReply(QString communityId, QString senderId,
                                                  QString text, QDateTime createdAt);

private:
    ServicesContext m_services;
};

} // namespace korvantis
