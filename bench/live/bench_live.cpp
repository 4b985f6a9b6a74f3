// Measures the chats end to end against a local backend ($KORVANTIS_LOCALBACKEND_DIR, see ./run):
// a send's local echo in the community chat, the delay from one client's insert to the row in
// another client's open community chat and mini chat (median and p95 over 200 messages), the
// push fan-out of one message to 500 members, and what the mini chat's 5 s reload of 80
// unchanged rows changes in its model.
#include "data/chat_lookup_repository.h"
#include "data/message_repository.h"
#include "features/chat/composer/composer_state.h"
#include "features/chat/composer/message_sender.h"
#include "features/chat/composer/send_permission_loader.h"
#include "features/chat/screen/community_messages_screen.h"
#include "features/chat/timeline/chat_realtime.h"
#include "features/chat/timeline/chat_timeline.h"
#include "features/minichat/mini_chat_screen.h"
#include "live_backend.h"
#include "live_chat.h"
#include "utils/keyed_row_model.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;

namespace {

constexpr int Samples = 200;
constexpr int FanOutMembers = 500;

QTextStream out(stdout);

// Runs the event loop until `done` holds; false after `timeoutMs`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void report(const QString& what, QList<double> ms)
{
    if (ms.isEmpty()) {
        out << what << ": no samples\n";
        return;
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) {
        return ms.at(std::min<qsizetype>(ms.size() - 1, q * ms.size()));
    };
    out << what << ": median " << at(0.5) << " ms, p95 " << at(0.95) << " ms, worst " << ms.last()
        << " ms over " << ms.size() << "\n";
    out.flush();
}

bool hasStored(const ChatTimeline& timeline, const QString& text)
{
    const auto& entries = timeline.rows().entries();
    // The newest rows are at the end.
    for (auto it = entries.crbegin(); it != entries.crend() && it - entries.crbegin() < 20; ++it)
        if (it->row.value(u"message_text"_s).toString() == text && !it->id.startsWith(u"local_"_s))
            return true;
    return false;
}

void communityChat(const test::LiveBackend& backend)
{
    const QString owner = backend.createProfileOrWarn();
    const QString member = backend.createProfileOrWarn();
    const QString suffix = test::uniqueSuffix();
    const QString community = test::createCommunity(backend, owner, {member}, u"Bench"_s);

    test::OpenChat writer = test::openCommunityChat(backend, community, owner);
    test::OpenChat reader = test::openCommunityChat(backend, community, member);
    if (!waitUntil([&] {
            return writer.screen->realtime()->isJoined() && reader.screen->realtime()->isJoined() &&
                   writer.screen->permission()->canSendMessages();
        })) {
        out << "community chat: the channels did not join\n";
        return;
    }

    // Local echo: from the send to the pending row in the writer's model (merge and model
    // signals; the bubble's layout is measured by the view bench).
    QList<double> echo;
    QList<double> latency;
    for (int i = 0; i < Samples; ++i) {
        const QString text = u"echo %1 %2"_s.arg(suffix).arg(i);
        writer.screen->composer()->edit(text, -1);
        const int before = writer.screen->messages()->rowCount();
        QElapsedTimer timer;
        timer.start();
        writer.screen->sendMessage();
        if (writer.screen->messages()->rowCount() == before + 1)
            echo.append(timer.nsecsElapsed() / 1e6);
        // The same send seen by the reader: the insert's way to the other client's model.
        if (waitUntil([&] { return hasStored(*reader.screen->timeline(), text); }))
            latency.append(timer.nsecsElapsed() / 1e6);
        waitUntil([&] { return MessageSender::of(writer.services)->inFlight() == 0; });
    }
    report(u"community chat, local echo of a send"_s, echo);
    report(u"community chat, send to the row in the other client's model"_s, latency);
    waitUntil([&] { return MessageSender::of(writer.services)->fanOutsRunning() == 0; }, 30000);

    // Fan-out of one message to 500 members, from the first call to the last answer. The bench's
    // clients carry no session, so the gateway answers each call 401 after checking it: the
    // figure is the client's side (the member read, the bounded concurrency, the round trips).
    backend.sqlOrWarn(
        u"WITH u AS (INSERT INTO auth.users (email, email_confirmed_at) "
        "SELECT 'fan_%1_' || n || '@example.test', now() FROM generate_series(1, %2) n "
        "RETURNING id, email), p AS (INSERT INTO public.profiles (username, auth_user_id, user_id) "
        "SELECT 'fan_%1_' || split_part(split_part(email, '@', 1), '_', 3), id, id FROM u "
        "RETURNING id) INSERT INTO public.community_members (community_id, user_id, role) "
        "SELECT '%3', id, 'member' FROM p; SELECT 'ok'"_s.arg(suffix)
            .arg(FanOutMembers)
            .arg(community));
    const QVariantMap stored{{u"id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                             {u"community_id"_s, community},
                             {u"sender_id"_s, owner},
                             {u"message_type"_s, u"text"_s},
                             {u"message_text"_s, u"fan-out"_s}};
    const ServicesContext context(writer.client.get());
    const SendRepositories repositories{std::make_shared<MessageRepository>(context),
                                        std::make_shared<ChatLookupRepository>(context)};
    int pushed = -1;
    auto connection =
        QObject::connect(MessageSender::of(writer.services), &MessageSender::fanOutFinished,
                         [&](const QString& id, int count) {
                             if (id == community)
                                 pushed = count;
                         });
    QElapsedTimer timer;
    timer.start();
    auto task = MessageSender::of(writer.services)
                    ->fanOut(repositories, PushContext{community, u"Bench"_s, {}, owner}, stored);
    waitUntil([&] { return pushed >= 0; }, 120000);
    QObject::disconnect(connection);
    const double fanOutMs =
        timer.nsecsElapsed() / 1e6 - std::chrono::milliseconds(MessageSender::PushDelay).count();
    out << "push fan-out of one message to " << pushed << " members: all called in " << fanOutMs
        << " ms after the " << MessageSender::PushDelay.count() << " ms wait, at most "
        << MessageSender::PushConcurrency << " at a time\n";
    out.flush();
}

std::unique_ptr<MiniChatScreenState> openMini(supabase::Client* client, const QString& profile,
                                              const QString& other, const QString& chatId = {})
{
    auto state = std::make_unique<MiniChatScreenState>(ServicesContext(client));
    state->setProfileId(profile);
    state->setOtherUserId(other);
    if (!chatId.isEmpty())
        state->setInitialChatId(chatId);
    state->start();
    return state;
}

bool miniHas(const MiniChatScreenState& chat, const QString& text)
{
    const QVariantList rows = chat.rows();
    for (auto it = rows.crbegin(); it != rows.crend() && it - rows.crbegin() < 5; ++it)
        if (it->toMap().value(u"content"_s).toString() == text ||
            it->toMap().value(u"message_text"_s).toString() == text)
            return true;
    return false;
}

void miniChat(const test::LiveBackend& backend)
{
    auto first = backend.makeClient();
    auto second = backend.makeClient();
    const QString ava = backend.createProfileOrWarn();
    const QString ben = backend.createProfileOrWarn();
    auto avaChat = openMini(first.get(), ava, ben);
    if (!waitUntil([&] { return !avaChat->loading() && !avaChat->chatId().isEmpty(); })) {
        out << "mini chat: the chat did not open\n";
        return;
    }
    auto benChat = openMini(second.get(), ben, ava, avaChat->chatId());
    if (!waitUntil([&] {
            return avaChat->channel() && avaChat->channel()->isJoined() && benChat->channel() &&
                   benChat->channel()->isJoined() && !benChat->loading();
        })) {
        out << "mini chat: the channels did not join\n";
        return;
    }
    QList<double> latency;
    const QString suffix = test::uniqueSuffix();
    for (int i = 0; i < Samples; ++i) {
        const QString text = u"mini %1 %2"_s.arg(suffix).arg(i);
        QElapsedTimer timer;
        timer.start();
        avaChat->sendText(text);
        if (waitUntil([&] { return miniHas(*benChat, text); }))
            latency.append(timer.nsecsElapsed() / 1e6);
        waitUntil([&] { return !avaChat->sending(); });
    }
    report(u"mini chat, send to the row in the other client's list"_s, latency);

    // The reload of the newest 80 rows with nothing new: what the model is told. One reload
    // first, so that read marks written meanwhile are in.
    QCoro::waitFor(benChat->_loadMessages(false));
    int changes = 0;
    bool reset = false;
    QAbstractItemModel* model = benChat->messages();
    const auto count = [&] { ++changes; };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, count);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, count);
    QObject::connect(model, &QAbstractItemModel::rowsMoved, count);
    QObject::connect(model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         changes += to.row() - from.row() + 1;
                     });
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { reset = true; });
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(benChat->_loadMessages(false));
    out << "mini chat, reload of " << model->rowCount()
        << " unchanged rows: " << timer.nsecsElapsed() / 1e6 << " ms, " << changes
        << " row(s) changed, reset " << (reset ? "yes" : "no") << "\n";
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString problem;
    const auto backend = test::LiveBackend::load(&problem);
    if (!backend) {
        out << "no local backend: " << (problem.isEmpty() ? u"run bench/live/run"_s : problem)
            << "\n";
        return 1;
    }
    communityChat(*backend);
    miniChat(*backend);
    return 0;
}
