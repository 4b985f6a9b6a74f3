/*
 * Wires up a chat screen for one person and arranges the database rows behind it.
 * openCommunityChat() makes the client first, since the services, the tracker and the screen work
 * over it, and calls start() only once the ids and dependencies are set. The OpenChat accessors go
 * through the screen, so they need a chat that came from openCommunityChat() and has not been
 * moved from.
 */
#include "live_chat.h"

#include "fake_audio_recorder.h"
#include "features/chat/pins/pinned_messages.h"
#include "features/chat/reactions/reaction_store.h"
#include "features/chat/screen/community_messages_screen.h"
#include "features/chat/screen/message_actions.h"
#include "features/chat/screen/notification_visibility_tracker.h"
#include "features/chat/timeline/chat_timeline.h"
#include "live_seed.h"

using namespace Qt::StringLiterals;

namespace korvantis::test {

// These are defaulted here because the header only forward-declares the screen and the tracker,
// and unique_ptr needs the complete types to delete them.
OpenChat::OpenChat() = default;
OpenChat::OpenChat(OpenChat&&) noexcept = default;
OpenChat& OpenChat::operator=(OpenChat&&) noexcept = default;
// Members are destroyed in reverse order of declaration, so the screen goes before the tracker and
// the client it was given.
OpenChat::~OpenChat() = default;

chat::ChatTimeline& OpenChat::timeline() const
{
    return *screen->timeline();
}

chat::MessageActions& OpenChat::actions() const
{
    return *screen->actions();
}

chat::ReactionStore& OpenChat::reactions() const
{
    return *screen->reactions();
}

chat::PinnedMessages& OpenChat::pins() const
{
    return *screen->pins();
}

std::optional<QVariantMap> OpenChat::row(const QString& id) const
{
    const int index = timeline().rows().indexOfId(id);
    if (index < 0)
        return std::nullopt;
    // The map is returned by value, so a test must call row() again to see later changes.
    return timeline().rows().at(index).row;
}

OpenChat openCommunityChat(const LiveBackend& backend, const QString& communityId,
                           const QString& profileId, const OpenChatOptions& options)
{
    OpenChat chat;
    supabase::ClientOptions clientOptions = backend.options();
    if (!options.url.isEmpty())
        clientOptions.url = options.url;
    chat.client = std::make_unique<supabase::Client>(clientOptions);
    chat.services = ServicesContext(chat.client.get()).withDataFolder(options.dataFolder);
    // The tracker gets a context of its own over the same client, without the data folder.
    chat.tracker = std::make_unique<NotificationVisibilityTracker>(
        NotificationVisibilityTracker::Dependencies{ServicesContext(chat.client.get()), {}, {}});
    chat.screen = std::make_unique<CommunityMessagesScreenState>();
    chat.screen->setProperty("communityId", communityId);
    if (!options.communityName.isEmpty())
        chat.screen->setProperty("communityName", options.communityName);
    chat.screen->setProperty("profileId", profileId);
    chat.screen->setServices(chat.services);
    chat.screen->setTracker(chat.tracker.get());
    if (options.fakeMicrophone) {
        chat.microphone = std::make_shared<FakeAudioRecorder>();
        chat.screen->setAudioRecorder(chat.microphone);
    }
    chat.screen->start();
    return chat;
}

QString createCommunity(const LiveBackend& backend, const QString& ownerId,
                        const QStringList& memberIds, const QString& name)
{
    const QString id = CommunitySeed(name).owner(ownerId).closed(false).create(backend);
    if (id.isEmpty())
        return {};
    // The owner is listed with an explicit role; the other members keep Membership's default.
    QList<Membership> members{{ownerId, u"owner"_s}};
    for (const QString& member : memberIds)
        members.append({member});
    return addMembers(backend, id, members) ? id : QString();
}

// `name` serves for both the function and the trigger. A row for which the condition is false or
// NULL passes unchanged. All four values go into one arg() call, so a pattern such as LIKE '%1'
// inside the condition is not substituted again.
bool refuseRows(const LiveBackend& backend, const QString& name, const QString& table,
                const QString& events, const QString& condition)
{
    // Security definer: the condition may read tables the client's role cannot.
    return !backend
                .sqlOrWarn(u"CREATE FUNCTION public.%1() RETURNS trigger LANGUAGE plpgsql "
                           "SECURITY DEFINER AS $$ BEGIN IF %2 THEN RAISE EXCEPTION "
                           "'rejected for the test'; END IF; RETURN NEW; END $$; "
                           "CREATE TRIGGER %1 BEFORE %3 ON public.%4 FOR EACH ROW "
                           "EXECUTE FUNCTION public.%1(); SELECT 'ok'"_s.arg(name, condition,
                                                                             events, table))
                .isEmpty();
}

void dropRefusal(const LiveBackend& backend, const QString& name, const QString& table)
{
    // The trigger goes first because the function cannot be dropped while a trigger depends on it.
    // IF EXISTS lets cleanup run even when the refusal was not installed.
    backend.sqlOrWarn(u"DROP TRIGGER IF EXISTS %1 ON public.%2; "
                      "DROP FUNCTION IF EXISTS public.%1(); SELECT 'ok'"_s.arg(name, table));
}

} // namespace korvantis::test
