#pragma once

// Open community chats against the local backend, for live tests and benches:
//
//   const QString community = createCommunity(*m_backend, owner, {member}, u"Chat send"_s);
//   OpenChat reader = openCommunityChat(*m_backend, community, member);
//   QTRY_VERIFY(reader.screen->realtime()->isJoined());

#include "live_backend.h"
#include "services_context.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <supabase/client.h>

namespace korvantis {
class CommunityMessagesScreenState;
class NotificationVisibilityTracker;
namespace chat {
class ChatTimeline;
class MessageActions;
class PinnedMessages;
class ReactionStore;
} // namespace chat
} // namespace korvantis

namespace korvantis::test {

class FakeAudioRecorder;

// One person's open chat on a client of its own.
struct OpenChat
{
    OpenChat();
    OpenChat(OpenChat&&) noexcept;
    OpenChat& operator=(OpenChat&&) noexcept;
    ~OpenChat();

    std::unique_ptr<supabase::Client> client;
    // The screen's context over the client (its sends and other shared instances).
    ServicesContext services;
    std::unique_ptr<NotificationVisibilityTracker> tracker;
    std::shared_ptr<FakeAudioRecorder> microphone; // only with OpenChatOptions::fakeMicrophone
    std::unique_ptr<CommunityMessagesScreenState> screen;

    chat::ChatTimeline& timeline() const;
    chat::MessageActions& actions() const;
    chat::ReactionStore& reactions() const;
    chat::PinnedMessages& pins() const;
    // The timeline's row with the id, if it holds one.
    std::optional<QVariantMap> row(const QString& id) const;
};

struct OpenChatOptions
{
    QString communityName = {};  // the screen's `communityName`; left unset when empty
    bool fakeMicrophone = false; // records through OpenChat::microphone
    QUrl url = {};               // where the client sends (a FaultProxy); empty: the backend
    QString dataFolder = {};     // what outlives the context (drafts, unsent); empty: memory
};

// The community's chat screen as `profileId` opens it, started on a new anon client.
OpenChat openCommunityChat(const LiveBackend& backend, const QString& communityId,
                           const QString& profileId, const OpenChatOptions& options = {});

// A public community named `name` (its slug made unique) with `ownerId` as its owner member and
// `memberIds` as members: its id, or "" after a warning.
QString createCommunity(const LiveBackend& backend, const QString& ownerId,
                        const QStringList& memberIds, const QString& name);

// Makes the database refuse rows for a test: the trigger `name` (unique per run) raises
// "rejected for the test" before `events` ("INSERT", "UPDATE", "INSERT OR UPDATE") on
// public.`table` for the rows where `condition` (SQL over NEW) holds. False after a warning.
bool refuseRows(const LiveBackend& backend, const QString& name, const QString& table,
                const QString& events, const QString& condition);
// Takes refuseRows()' trigger and its function away.
void dropRefusal(const LiveBackend& backend, const QString& name, const QString& table);

} // namespace korvantis::test
