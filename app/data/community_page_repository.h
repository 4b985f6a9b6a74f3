#pragma once

#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariantList>
#include <supabase/error.h>

namespace supabase {
struct PostgresChangesFilter;
}

namespace korvantis {

// The tables, columns and remote procedures behind the home communities page. Every answer is a
// supabase::Result, so a failed read differs from "no rows". The three list reads are virtual:
// the page's rules suite answers them from fixed lists.
class CommunityPageRepository
{
public:
    static constexpr qint64 ListLimit = 50;
    static constexpr int MiniChatLimit = 12;
    static const QString MiniChatMessagesTable;

    // The page's realtime registrations: every new and every changed community message, and
    // the mini-chat channel's for the profile (none without one).
    static supabase::PostgresChangesFilter communityMessageInserts();
    static supabase::PostgresChangesFilter communityMessageUpdates();
    static QList<supabase::PostgresChangesFilter> miniChatBindings(const QString& profileId);

    explicit CommunityPageRepository(ServicesContext services = {})
        : m_services(std::move(services))
    {
    }
    virtual ~CommunityPageRepository() = default;

    // Whether there is a backend to ask (none: the program runs unconfigured).
    virtual bool hasBackend() const { return m_services.backend() != nullptr; }

    // Up to 50 communities of the profile (get_launcher_communities); when that call fails, the
    // profile's own communities newest first. No rows without a profile id (no call).
    virtual QCoro::Task<supabase::Result<QVariantList>> userCommunities(QString profileId);
    // Up to 50 public communities, most members first.
    virtual QCoro::Task<supabase::Result<QVariantList>> publicCommunities();
    // The profile's newest mini chats, each with other_user_id, other_profile (the other
    // participant's profile row, empty when it has none) and has_unread (false for every chat
    // when the read marks cannot be read). No rows without a profile id.
    virtual QCoro::Task<supabase::Result<QVariantList>> miniChats(QString profileId);

    QCoro::Task<supabase::Result<void>> markRead(QString communityId, QString profileId);
    // The saved flag after the toggle.
    QCoro::Task<supabase::Result<bool>> toggleSave(QString communityId, QString profileId);
    // Sets is_important on the profile's membership row; the rows changed (0: no membership).
    QCoro::Task<supabase::Result<int>> setImportant(QString communityId, QString profileId,
                                                    bool important);
    // The owner's profile id of the community ("" when it has none or is not found).
    QCoro::Task<supabase::Result<QString>> ownerOf(QString communityId);
    // An active owner membership of the profile with that Important flag.
    QCoro::Task<supabase::Result<void>> addOwnerMembership(QString communityId, QString profileId,
                                                           bool important);

private:
    ServicesContext m_services;
};

} // namespace korvantis
