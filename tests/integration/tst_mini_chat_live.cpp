#include "application.h"
#include "data/mini_chat_repository.h"
#include "fake_http_server.h"
#include "fault_proxy.h"
#include "features/chat/composer/message_sender.h"
#include "features/minichat/mini_chat_screen.h"
#include "features/profiles/settings_screen.h"
#include "live_backend.h"
#include "platform/app_config.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QAccessible>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;
using Fault = korvantis::test::FaultProxy::Fault;

namespace {

const QString MiniChatInserts = u"/rest/v1/mini_chat_messages"_s;
const QString Uploads = u"/storage/v1/object/"_s;

QUrl writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return QUrl::fromLocalFile(path);
}

QByteArray smallPng()
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// The shown rows marked not sent, by text.
QStringList failedTexts(const MiniChatScreenState& state)
{
    QStringList texts;
    for (const QVariant& entry : state.rows()) {
        const QVariantMap row = entry.toMap();
        if (row.value(u"__send_failed"_s).toBool())
            texts.append(row.value(u"message_text"_s).toString());
    }
    return texts;
}

QVariantMap rowWithText(const MiniChatScreenState& state, const QString& text)
{
    for (const QVariant& entry : state.rows()) {
        if (entry.toMap().value(u"message_text"_s).toString() == text)
            return entry.toMap();
    }
    return {};
}

} // namespace

// The mini chat against the local backend with two clients: the pair's row, opening, sending
// with its notification, and the live channel with typing and presence.
class TestMiniChatLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<supabase::Client> m_first;
    std::unique_ptr<supabase::Client> m_second;
    std::unique_ptr<TestApplication> m_app;
    std::unique_ptr<FaultProxy> m_proxy;
    std::unique_ptr<supabase::Client> m_proxied; // through m_proxy

    std::unique_ptr<MiniChatScreenState> open(supabase::Client* client, const QString& profile,
                                              const QString& other, const QString& chatId = {})
    {
        return open(ServicesContext(client), profile, other, chatId);
    }

    // Opened in `services`: the chats of one context share their sends, as the app's do.
    std::unique_ptr<MiniChatScreenState> open(const ServicesContext& services,
                                              const QString& profile, const QString& other,
                                              const QString& chatId = {})
    {
        auto state = std::make_unique<MiniChatScreenState>(services);
        state->setProfileId(profile);
        state->setOtherUserId(other);
        if (!chatId.isEmpty())
            state->setInitialChatId(chatId);
        state->start();
        return state;
    }

    QString count(const QString& sql) const { return m_backend->sqlOrWarn(sql); }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_first = m_backend->makeClient();
        m_second = m_backend->makeClient();
        m_proxy = std::make_unique<FaultProxy>(m_backend->url());
        QVERIFY(m_proxy->listen());
        supabase::ClientOptions options = m_backend->options();
        options.url = m_proxy->url();
        options.timeout = std::chrono::seconds(10);
        m_proxied = std::make_unique<supabase::Client>(options);
        Application::prepareUiRuntime();
        m_app = std::make_unique<TestApplication>();
    }

    void cleanupTestCase() { m_app.reset(); }
    void cleanup() { m_proxy->clearRules(); }

    // Both users open a new pair at once: one row, in code-unit order, found by both.
    void findOrCreateMakesOneRow()
    {
        const QString ava = m_backend->createProfileOrWarn();
        const QString ben = m_backend->createProfileOrWarn();
        MiniChatRepository first{ServicesContext(m_first.get())};
        MiniChatRepository second{ServicesContext(m_second.get())};
        auto fromAva = first.findOrCreateChat(ava, ben);
        auto fromBen = second.findOrCreateChat(ben, ava);
        const auto avaChat = awaitResult(std::move(fromAva));
        const auto benChat = awaitResult(std::move(fromBen));
        QVERIFY2(avaChat.ok(), qPrintable(avaChat.ok() ? QString() : avaChat.error().toString()));
        QVERIFY2(benChat.ok(), qPrintable(benChat.ok() ? QString() : benChat.error().toString()));
        QCOMPARE(avaChat.value(), benChat.value());

        const auto [low, high] = ava < ben ? std::pair(ava, ben) : std::pair(ben, ava);
        const QString row =
            count(u"SELECT participant_low || '|' || participant_high || '|' || "
                  "created_by FROM mini_chats WHERE id = '%1'"_s.arg(avaChat.value()));
        const QStringList parts = row.split(u'|');
        QCOMPARE(parts.value(0), low);
        QCOMPARE(parts.value(1), high);
        QVERIFY(parts.value(2) == ava || parts.value(2) == ben);

        // Opened again later from either side: found, nothing inserted.
        const auto again = awaitResult(second.findOrCreateChat(ben, ava));
        QCOMPARE(again.value(), avaChat.value());
        QCOMPARE(count(u"SELECT count(*) FROM mini_chats WHERE participant_low = '%1' AND "
                       "participant_high = '%2'"_s.arg(low, high)),
                 u"1"_s);
    }

    // Opening shows the newest 80 rows oldest first, without rows removed, and marks the chat read.
    void openingShowsNewest80AndMarksRead()
    {
        const QString ava = m_backend->createProfileOrWarn();
        const QString ben = m_backend->createProfileOrWarn();
        const QString chat =
            awaitResult(
                MiniChatRepository(ServicesContext(m_first.get())).findOrCreateChat(ava, ben))
                .value();
        m_backend->sqlOrWarn(
            u"INSERT INTO mini_chat_messages (chat_id, sender_id, receiver_id, message_text, "
            "message_type, created_at) SELECT '%1', '%2', '%3', 'm' || n, 'text', "
            "'2026-01-01T00:00:00Z'::timestamptz + n * interval '1 minute' "
            "FROM generate_series(1, 100) n; "
            "INSERT INTO mini_chat_messages (chat_id, sender_id, receiver_id, message_text, "
            "created_at, deleted_at) VALUES ('%1', '%3', '%2', 'gone', "
            "'2026-01-02T00:00:00Z', now())"_s.arg(chat, ben, ava));

        auto state = open(m_first.get(), ava, ben, chat);
        QTRY_VERIFY(!state->loading());
        const QVariantList rows = state->rows();
        QCOMPARE(rows.size(), 80);
        QCOMPARE(rows.first().toMap().value(u"message_text"_s).toString(), u"m21"_s);
        QCOMPARE(rows.last().toMap().value(u"message_text"_s).toString(), u"m100"_s);
        QCOMPARE(state->messages()->count(), 80);
        // A reload of the same rows leaves the model, and so every bubble, alone. The channel may
        // still be delivering the inserts made above (older rows the next reload drops again), so
        // the check is that reloads come to rest: one changes nothing once the backlog is in.
        int changes = -1;
        for (int attempt = 0; attempt < 20 && changes != 0; ++attempt) {
            QTest::qWait(attempt == 0 ? 0 : 250); // let the live backlog arrive between reloads
            QSignalSpy inserted(state->messages(), &QAbstractItemModel::rowsInserted);
            QSignalSpy removed(state->messages(), &QAbstractItemModel::rowsRemoved);
            QSignalSpy moved(state->messages(), &QAbstractItemModel::rowsMoved);
            QSignalSpy changed(state->messages(), &QAbstractItemModel::dataChanged);
            QSignalSpy reset(state->messages(), &QAbstractItemModel::modelReset);
            QCoro::waitFor(state->_loadMessages(false));
            changes = int(inserted.size() + removed.size() + moved.size() + changed.size() +
                          reset.size());
        }
        QCOMPARE(changes, 0);
        QCOMPARE(state->messages()->count(), 80);
        QTRY_COMPARE(
            count(u"SELECT count(*) FROM mini_chat_read_states WHERE chat_id = '%1' "
                  "AND user_id = '%2' AND last_read_at > now() - interval '1 minute'"_s.arg(chat,
                                                                                            ava)),
            u"1"_s);
    }

    // A text send shows at once, writes the row under the copy's id, shows it once and calls the
    // notification function; a send that fails stays in the list, marked not sent.
    void sendingWritesRowAndNotifies()
    {
        const QString ava = m_backend->createProfileOrWarn();
        const QString ben = m_backend->createProfileOrWarn();
        auto state = open(m_first.get(), ava, ben);
        QTRY_VERIFY(!state->loading());
        QVERIFY(!state->chatId().isEmpty());

        QVERIFY(!state->sendText(u"   "_s));
        QVERIFY(state->sendText(u"  hello ben  "_s));
        QCOMPARE(state->rows().size(), 1);
        const QString copyId = state->rows().first().toMap().value(u"id"_s).toString();
        QTRY_VERIFY(!state->sending());
        QCOMPARE(state->rows().size(), 1);
        const QVariantMap row = state->rows().first().toMap();
        QCOMPARE(row.value(u"id"_s).toString(), copyId);
        QVERIFY(!row.contains(u"__pending"_s));
        QCOMPARE(row.value(u"message_text"_s).toString(), u"hello ben"_s);
        QCOMPARE(count(u"SELECT sender_id || '|' || receiver_id || '|' || message_type || '|' || "
                       "metadata::text FROM mini_chat_messages WHERE id = '%1'"_s.arg(
                           row.value(u"id"_s).toString())),
                 u"%1|%2|text|{}"_s.arg(ava, ben));
        const QString call =
            u"SELECT payload->>'chat_id' || '|' || (payload->>'sender_id') || '|' "
            "|| (payload->>'receiver_id') || '|' || (payload->>'preview') FROM "
            "local_backend.function_calls WHERE function_name = "
            "'send-mini-chat-notification' AND payload->>'message_id' = '%1'"_s.arg(
                row.value(u"id"_s).toString());
        QTRY_COMPARE(count(call), u"%1|%2|%3|hello ben"_s.arg(state->chatId(), ava, ben));
        // Its own INSERT event merges with the sent row.
        QTRY_VERIFY(state->channel() && state->channel()->isJoined());
        QCOMPARE(state->rows().size(), 1);

        // A chat id the backend does not know: the insert fails and the message stays.
        auto broken = open(m_first.get(), ava, ben, u"missing-"_s + uniqueSuffix());
        QTRY_VERIFY(!broken->loading());
        QSignalSpy snack(broken.get(), &MiniChatScreenState::snackRequested);
        QVERIFY(broken->sendText(u"lost?"_s));
        QTRY_COMPARE(failedTexts(*broken), QStringList{u"lost?"_s});
        QCOMPARE(snack.last().first().toString(), u"Could not send that message."_s);
        QVERIFY(!broken->sending());
    }

    // Every other kind: a photo and an audio file are uploaded and sent with their URL, a video
    // offered as audio is refused, a song keeps its card's metadata, a sticker its picture.
    void sendingEachKind()
    {
        const QString ava = m_backend->createProfileOrWarn();
        const QString ben = m_backend->createProfileOrWarn();
        auto state = open(m_first.get(), ava, ben);
        QTRY_VERIFY(!state->loading());
        QTemporaryDir dir;
        const auto write = [&](const QString& name, const QByteArray& bytes) {
            return writeFile(dir.filePath(name), bytes);
        };
        const QByteArray png = smallPng();

        QSignalSpy snacks(state.get(), &MiniChatScreenState::snackRequested);
        state->sendFile(write(u"clip.mp4"_s, "not audio"), u"audio"_s);
        QTRY_COMPARE(snacks.size(), 1);
        QCOMPARE(snacks.first().first().toString(), u"Mini chat supports audio, not videos."_s);

        state->sendFile(write(u"lake.png"_s, png), u"photo"_s);
        QCOMPARE(state->rows().size(), 1); // shown at once
        QTRY_VERIFY(!state->sending());
        state->sendFile(write(u"hello.mp3"_s, QByteArray(64, '\x01')), u"audio"_s);
        QCOMPARE(state->rows().size(), 2); // shown at once
        QTRY_VERIFY(!state->sending());
        state->sendMusic({{u"id"_s, u"42"_s},
                          {u"title"_s, u"Song"_s},
                          {u"artist"_s, u"Band"_s},
                          {u"cover"_s, u"https://example.test/c.jpg"_s},
                          {u"preview_url"_s, u"https://example.test/p.m4a"_s}});
        QCOMPARE(state->rows().size(), 3); // shown at once
        QTRY_VERIFY(!state->sending());
        state->sendGif(u"https://example.test/owl.gif"_s, true);
        QCOMPARE(state->rows().size(), 4); // shown at once
        QTRY_VERIFY(!state->sending());

        const QStringList stored =
            count(u"SELECT string_agg(message_type || '|' || message_text || '|' || "
                  "(media_url ~ '^https?://') || '|' || coalesce(metadata->>'title', '-'), ',' "
                  "ORDER BY created_at) FROM mini_chat_messages WHERE chat_id = '%1'"_s.arg(
                      state->chatId()))
                .split(u',');
        QCOMPARE(stored,
                 (QStringList{u"photo|Photo|true|-"_s, u"audio|Audio|true|-"_s,
                              u"music|Song by Band|true|Song"_s, u"sticker|Sticker|true|-"_s}));
        QCOMPARE(snacks.size(), 1);
    }

    // Two open chats: messages arrive both ways, the receiver marks read, typing and presence
    // show and clear, and a row removed live stays away after the reload.
    void liveBetweenTwoClients()
    {
        const QString ava = m_backend->createProfileOrWarn();
        const QString ben = m_backend->createProfileOrWarn();
        auto avaChat = open(m_first.get(), ava, ben);
        QTRY_VERIFY(!avaChat->loading());
        auto benChat = open(m_second.get(), ben, ava, avaChat->chatId());
        MiniChatScreenState::Timings quick;
        quick.ownTyping = std::chrono::milliseconds(300);
        avaChat->setTimings(quick);
        QTRY_VERIFY(avaChat->channel() && avaChat->channel()->isJoined());
        QTRY_VERIFY(benChat->channel() && benChat->channel()->isJoined());

        // Presence: each sees the other once both are joined (the later join's heartbeat).
        QTRY_VERIFY(avaChat->otherActive());
        QCOMPARE(avaChat->statusText(), u"Active now"_s);

        QVERIFY(avaChat->sendText(u"hi"_s));
        QTRY_COMPARE(benChat->rows().size(), 1);
        QTRY_COMPARE(count(u"SELECT count(*) FROM mini_chat_read_states WHERE chat_id = '%1' "
                           "AND user_id = '%2'"_s.arg(avaChat->chatId(), ben)),
                     u"1"_s);
        QVERIFY(benChat->sendText(u"hey"_s));
        QTRY_COMPARE(avaChat->rows().size(), 2);

        // Typing on, then off 300 ms after the last change.
        avaChat->composerChanged(u"typ"_s);
        QTRY_VERIFY(benChat->otherTyping());
        QCOMPARE(benChat->statusText(), u"Typing…"_s);
        QTRY_VERIFY(!benChat->otherTyping());

        // A row marked deleted leaves both lists and does not come back with the reload.
        const QString first = avaChat->rows().first().toMap().value(u"id"_s).toString();
        m_backend->sqlOrWarn(
            u"UPDATE mini_chat_messages SET deleted_at = now() WHERE id = '%1'"_s.arg(first));
        QTRY_COMPARE(benChat->rows().size(), 1);
        QCoro::waitFor(benChat->_loadMessages(false));
        QCOMPARE(benChat->rows().size(), 1);

        // Closing tells the peer at once.
        avaChat->close();
        QTRY_VERIFY(!benChat->otherActive());
        QCOMPARE(benChat->statusText(), u"Mini-chat"_s);
    }

    // "Add to message", "Music" and a song's "Select" on the screen: the song reaches the other
    // side as a music message.
    void songPickedOnScreenReachesTheOther()
    {
        FakeHttpServer itunes([](const FakeHttpServer::Request&) {
            const QJsonObject song{{u"trackId"_s, 7},
                                   {u"trackName"_s, u"Lantern"_s},
                                   {u"artistName"_s, u"Moths"_s},
                                   {u"previewUrl"_s, u"https://audio.example.test/7.m4a"_s}};
            return FakeHttpServer::Reply{
                200, QJsonDocument(QJsonObject{{u"results"_s, QJsonArray{song}}}).toJson()};
        });
        const QHash<QString, QString> settings{{u"ITUNES_HOST"_s, itunes.origin()}};
        const AppConfig config(QProcessEnvironment(), settings);
        ServicesContextHolder services(
            ServicesContext(m_first.get(), nullptr, nullptr, nullptr, nullptr, &config));
        const QString ava = m_backend->createProfileOrWarn();
        const QString ben = m_backend->createProfileOrWarn();
        QmlScene scene(u"MiniChatScreen { anchors.fill: parent; services: sceneServices; "
                       "profileId: '%1'; otherUserId: '%2'; otherUsername: 'ben' }"_s.arg(ava, ben)
                           .toUtf8(),
                       {420, 800}, nullptr, &services);
        auto* state = scene.root()->property("chatState").value<MiniChatScreenState*>();
        QVERIFY(state);
        QTRY_VERIFY(!state->chatId().isEmpty());
        auto benChat = open(m_second.get(), ben, ava, state->chatId());
        QTRY_VERIFY(benChat->channel() && benChat->channel()->isJoined());

        // The sheets and the picker are popups: in the window's overlay, not below the screen.
        const auto shown = [&](const QString& name) {
            QQuickItem* item = findItem(scene.window().contentItem(), name);
            return item && item->isVisible() ? item : nullptr;
        };
        scene.click(shown(u"miniChatMenu"_s));
        QTRY_VERIFY(shown(u"addTile_music"_s));
        scene.click(shown(u"addTile_music"_s));
        QTRY_VERIFY(shown(u"selectButton"_s));
        scene.click(shown(u"selectButton"_s));

        QTRY_COMPARE(benChat->rows().size(), 1);
        const QVariantMap song = benChat->rows().first().toMap();
        QCOMPARE(song.value(u"message_type"_s).toString(), u"music"_s);
        QCOMPARE(song.value(u"message_text"_s).toString(), u"Lantern by Moths"_s);
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // With the reader at the newest end, what the other person sends (a song, a text taller than
    // the screen's margin for "near the end") comes into view; once the reader has scrolled up,
    // an arrival leaves the place alone, and one's own send brings the list back to its end.
    void arrivalsAtTheEndComeIntoView()
    {
        const QString ava = m_backend->createProfileOrWarn();
        const QString ben = m_backend->createProfileOrWarn();
        const QString chat =
            awaitResult(
                MiniChatRepository(ServicesContext(m_first.get())).findOrCreateChat(ava, ben))
                .value();
        m_backend->sqlOrWarn(
            u"INSERT INTO mini_chat_messages (chat_id, sender_id, receiver_id, message_text, "
            "message_type, created_at) SELECT '%1', '%2', '%3', 'earlier ' || n, 'text', "
            "now() - interval '1 hour' + n * interval '1 minute' "
            "FROM generate_series(1, 20) n"_s.arg(chat, ben, ava));
        ServicesContextHolder services{ServicesContext(m_first.get())};
        QmlScene scene(u"MiniChatScreen { anchors.fill: parent; services: sceneServices; "
                       "profileId: '%1'; otherUserId: '%2'; otherUsername: 'ben'; "
                       "initialChatId: '%3' }"_s.arg(ava, ben, chat)
                           .toUtf8(),
                       {420, 800}, nullptr, &services);
        auto* state = scene.root()->property("chatState").value<MiniChatScreenState*>();
        QVERIFY(state);
        // Only the live channel brings rows: no reload comes to the rescue.
        MiniChatScreenState::Timings slow;
        slow.reload = std::chrono::hours(1);
        state->setTimings(slow);
        auto benChat = open(m_second.get(), ben, ava, chat);
        QTRY_VERIFY(state->channel() && state->channel()->isJoined());
        QTRY_VERIFY(benChat->channel() && benChat->channel()->isJoined());
        auto* list = scene.find<QQuickItem>(u"miniChatList"_s);
        QVERIFY(list);
        QTRY_COMPARE(list->property("count").toInt(), 20);

        // How far the list's end is below what it shows, once the list is at rest.
        const auto belowEnd = [&] {
            if (!waitForRest(list))
                return -1.0;
            return list->property("contentHeight").toReal() + list->property("originY").toReal() +
                   list->property("bottomMargin").toReal() - list->height() -
                   list->property("contentY").toReal();
        };
        const auto atEnd = [&] {
            const qreal below = belowEnd();
            return below >= 0 && below <= 1 ? QString() : u"%1 px below the end"_s.arg(below);
        };
        QTRY_VERIFY2(atEnd().isEmpty(), qPrintable(atEnd()));

        int rows = 20;
        const auto arrives = [&](auto send) {
            send();
            ++rows;
            QTRY_COMPARE(list->property("count").toInt(), rows);
        };
        arrives([&] {
            benChat->sendMusic({{u"title"_s, u"Lantern"_s},
                                {u"artist"_s, u"Moths"_s},
                                {u"preview_url"_s, u"https://audio.example.test/7.m4a"_s}});
        });
        QVERIFY2(atEnd().isEmpty(), qPrintable(atEnd()));
        arrives([&] { benChat->sendText(QString(u"a long line of words "_s).repeated(30)); });
        QVERIFY2(atEnd().isEmpty(), qPrintable(atEnd()));

        // The reader drags back through older messages; an arrival does not move them.
        const QPoint start = scene.centre(list);
        QTest::mousePress(&scene.window(), Qt::LeftButton, {}, start);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(&scene.window(), start + QPoint(0, step * 40), 16);
        QTest::mouseRelease(&scene.window(), Qt::LeftButton, {}, start + QPoint(0, 400), 16);
        const qreal away = belowEnd();
        QVERIFY2(away > 300, qPrintable(QString::number(away)));
        const qreal readerAt = list->property("contentY").toReal();
        arrives([&] { benChat->sendText(u"while you read"_s); });
        QVERIFY(waitForRest(list));
        QCOMPARE(list->property("contentY").toReal(), readerAt);

        arrives([&] { state->sendText(u"back to the end"_s); });
        QVERIFY2(atEnd().isEmpty(), qPrintable(atEnd()));
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // A dropped socket: rows written meanwhile show once the channel has joined again.
    void reconnectionReloads()
    {
        const QString ava = m_backend->createProfileOrWarn();
        const QString ben = m_backend->createProfileOrWarn();
        auto state = open(m_first.get(), ava, ben);
        MiniChatScreenState::Timings slow;
        slow.reload = std::chrono::hours(1); // only the join reloads
        state->setTimings(slow);
        QTRY_VERIFY(state->channel() && state->channel()->isJoined());
        m_first->realtime().disconnectSocket();
        QTRY_VERIFY(!state->channel()->isJoined());
        m_backend->sqlOrWarn(u"INSERT INTO mini_chat_messages (chat_id, sender_id, receiver_id, "
                             "message_text, message_type) VALUES ('%1', '%2', '%3', 'missed', "
                             "'text')"_s.arg(state->chatId(), ben, ava));
        QCOMPARE(state->rows().size(), 0);
        m_first->realtime().connectSocket();
        QTRY_COMPARE(state->rows().size(), 1);
        QCOMPARE(state->rows().first().toMap().value(u"message_text"_s).toString(), u"missed"_s);
    }

    // Sends refused on the way (a text, a photo whose upload fails) stay marked not sent through
    // a reopening, for their author only; Delete forgets one, Retry stores one row under the
    // copy's id however often it is pressed, and a photo is uploaded again from its file once the
    // file is back.
    void refusedSendsStayUntilRetriedOrDeleted()
    {
        const QString ava = m_backend->createProfileOrWarn();
        const QString ben = m_backend->createProfileOrWarn();
        const ServicesContext services(m_proxied.get());
        auto state = open(services, ava, ben);
        QTRY_VERIFY(!state->loading());
        const QString chatId = state->chatId();
        QVERIFY(!chatId.isEmpty());
        QTemporaryDir dir;
        const QString photoPath = dir.filePath(u"lake.png"_s);
        const QUrl photo = writeFile(photoPath, smallPng());

        m_proxy->addRule(
            {"POST", MiniChatInserts, Fault::HoldThenFail, -1, std::chrono::milliseconds(50)});
        m_proxy->addRule({"POST", Uploads, Fault::HoldThenFail, -1, std::chrono::milliseconds(50)});
        const QString keep = u"keep "_s + uniqueSuffix();
        const QString drop = u"drop "_s + uniqueSuffix();
        QVERIFY(state->sendText(keep));
        QVERIFY(state->sendText(drop));
        state->sendFile(photo, u"photo"_s);
        QCOMPARE(state->rows().size(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(failedTexts(*state).size(), 3, 20000);
        const QString keepId = rowWithText(*state, keep).value(u"id"_s).toString();
        const QVariantMap photoCopy = rowWithText(*state, u"Photo"_s);
        QCOMPARE(photoCopy.value(u"media_url"_s).toString(), photo.toString());
        m_proxy->clearRules();

        // Closed and opened again: still there, with what they hold; ben's view of the pair
        // (another account) has none of them.
        state.reset();
        state = open(services, ava, ben, chatId);
        QTRY_VERIFY(!state->loading());
        QCOMPARE(failedTexts(*state), (QStringList{keep, drop, u"Photo"_s}));
        QCOMPARE(rowWithText(*state, keep).value(u"id"_s).toString(), keepId);
        auto benView = open(services, ben, ava, chatId);
        QTRY_VERIFY(!benView->loading());
        QCOMPARE(benView->rows().size(), 0);

        state->deleteUnsent(rowWithText(*state, drop).value(u"id"_s).toString());
        QCOMPARE(failedTexts(*state), (QStringList{keep, u"Photo"_s}));

        // Two presses of Retry: one send, one row under the copy's id.
        state->retryUnsent(keepId);
        state->retryUnsent(keepId);
        QTRY_VERIFY(!state->sending());
        QCOMPARE(failedTexts(*state), QStringList{u"Photo"_s});
        const QVariantMap kept = rowWithText(*state, keep);
        QCOMPARE(kept.value(u"id"_s).toString(), keepId);
        QVERIFY(!kept.contains(u"__pending"_s));
        QCOMPARE(count(u"SELECT string_agg(id::text, ',') FROM mini_chat_messages WHERE "
                       "chat_id = '%1' AND message_text = '%2'"_s.arg(chatId, keep)),
                 keepId);

        // The photo's file is gone: it stays, and the author is told why.
        const QString photoId = photoCopy.value(u"id"_s).toString();
        QVERIFY(QFile::remove(photoPath));
        QSignalSpy snacks(state.get(), &MiniChatScreenState::snackRequested);
        state->retryUnsent(photoId);
        QCOMPARE(snacks.size(), 1);
        QVERIFY(snacks.first().first().toString().contains(u"no longer"_s));
        QCOMPARE(failedTexts(*state), QStringList{u"Photo"_s});
        writeFile(photoPath, smallPng());
        state->retryUnsent(photoId);
        QTRY_VERIFY(!state->sending());
        QCOMPARE(failedTexts(*state), QStringList());
        QTRY_COMPARE(count(u"SELECT count(*) || '|' || bool_and(media_url ~ '^https?://') FROM "
                           "mini_chat_messages WHERE id = '%1'"_s.arg(photoId)),
                     u"1|true"_s);

        // Nothing of the deleted one, after another reopening too.
        state.reset();
        state = open(services, ava, ben, chatId);
        QTRY_VERIFY(!state->loading());
        QCOMPARE(state->rows().size(), 2);
        QCOMPARE(failedTexts(*state), QStringList());
        QCOMPARE(
            count(u"SELECT count(*) FROM mini_chat_messages WHERE message_text = '%1'"_s.arg(drop)),
            u"0"_s);
    }

    // On the screen a message not sent carries Retry and Delete, named for screen readers and
    // reached with Tab from the header; Space on Retry sends it.
    void failedMessageOnScreenByKeyboard()
    {
        ServicesContextHolder services{ServicesContext(m_proxied.get())};
        const QString ava = m_backend->createProfileOrWarn();
        const QString ben = m_backend->createProfileOrWarn();
        QmlScene scene(u"MiniChatScreen { anchors.fill: parent; services: sceneServices; "
                       "profileId: '%1'; otherUserId: '%2'; otherUsername: 'ben' }"_s.arg(ava, ben)
                           .toUtf8(),
                       {420, 800}, nullptr, &services);
        auto* state = scene.root()->property("chatState").value<MiniChatScreenState*>();
        QVERIFY(state);
        QTRY_VERIFY(!state->loading() && !state->chatId().isEmpty());
        // Every try refused: the network layer repeats a request whose connection closed.
        m_proxy->addRule(
            {"POST", MiniChatInserts, Fault::HoldThenFail, -1, std::chrono::milliseconds(50)});
        const QString text = u"by keyboard "_s + uniqueSuffix();
        QVERIFY(state->sendText(text));
        QTRY_COMPARE_WITH_TIMEOUT(failedTexts(*state), QStringList{text}, 20000);
        m_proxy->clearRules();
        QTRY_VERIFY(scene.item(u"miniSendRetry"_s) && scene.item(u"miniSendRetry"_s)->isVisible());

        scene.item(u"miniChatBack"_s)->forceActiveFocus(Qt::TabFocusReason);
        QStringList reached;
        for (int press = 0; press < 20 && !reached.contains(u"miniSendDelete"_s); ++press) {
            QTest::keyClick(&scene.window(), Qt::Key_Tab);
            if (QQuickItem* focused = scene.window().activeFocusItem())
                reached.append(focused->objectName());
        }
        const qsizetype retry = reached.indexOf(u"miniSendRetry"_s);
        QVERIFY2(retry >= 0 && reached.contains(u"miniSendDelete"_s),
                 qPrintable(reached.join(u',')));
        for (const auto& [name, label] :
             {std::pair(u"miniSendRetry"_s, u"Retry sending"_s),
              std::pair(u"miniSendDelete"_s, u"Delete unsent message"_s)}) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(scene.item(name));
            QVERIFY(face);
            QCOMPARE(face->role(), QAccessible::Button);
            QCOMPARE(face->text(QAccessible::Name), label);
        }

        QTest::keyClick(&scene.window(), Qt::Key_Backtab);
        QCOMPARE(scene.window().activeFocusItem()->objectName(), u"miniSendRetry"_s);
        QTest::keyClick(&scene.window(), Qt::Key_Space);
        QTRY_VERIFY(!state->sending() && failedTexts(*state).isEmpty());
        QCOMPARE(
            count(u"SELECT count(*) FROM mini_chat_messages WHERE message_text = '%1'"_s.arg(text)),
            u"1"_s);
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // The composer's text is kept per account and chat: the chat closed and opened again gives
    // it back; another chat and another account start empty; a cleared field keeps nothing.
    void draftIsKeptPerAccountAndChat()
    {
        const QString ava = m_backend->createProfileOrWarn();
        const QString ben = m_backend->createProfileOrWarn();
        const QString cleo = m_backend->createProfileOrWarn();
        const ServicesContext services(m_first.get());
        open(services, ava, ben)->composerChanged(u"half a thought"_s);
        QCOMPARE(open(services, ava, ben)->draft(), u"half a thought"_s);
        QCOMPARE(open(services, ava, cleo)->draft(), QString());
        QCOMPARE(open(services, ben, ava)->draft(), QString());
        open(services, ava, ben)->composerChanged({});
        QCOMPARE(open(services, ava, ben)->draft(), QString());
    }

    void signOutWaitsForTheSend_data()
    {
        QTest::addColumn<QString>("held");
        QTest::newRow("text insert") << MiniChatInserts;
        QTest::newRow("photo upload") << Uploads;
    }

    // Signing out while a mini chat send is on a slow way (its upload or its insert) waits for
    // it: the row is stored once before the session ends.
    void signOutWaitsForTheSend()
    {
        QFETCH(QString, held);
        FaultProxy proxy(m_backend->url());
        QVERIFY(proxy.listen());
        supabase::ClientOptions options = m_backend->options();
        options.url = proxy.url();
        supabase::Client client(options);
        const QString userId = m_backend->signInNewUser(client);
        QVERIFY(!userId.isEmpty());
        const QString ava = m_backend->sqlOrWarn(
            u"INSERT INTO public.profiles (id) VALUES ('%1') RETURNING id"_s.arg(userId));
        QVERIFY(!ava.isEmpty());
        const QString ben = m_backend->createProfileOrWarn();
        const ServicesContext services(&client);
        auto state = open(services, ava, ben);
        QTRY_VERIFY(!state->loading());
        QTemporaryDir dir;

        proxy.addRule({"POST", held, Fault::HoldThenForward, 1, std::chrono::milliseconds(1500)});
        if (held == Uploads)
            state->sendFile(writeFile(dir.filePath(u"lake.png"_s), smallPng()), u"photo"_s);
        else
            QVERIFY(state->sendText(u"before signing out"_s));
        QCOMPARE(chat::MessageSender::of(services)->inFlight(), 1);
        SettingsScreenState settings;
        settings.setServices(services);
        QCoro::waitFor(settings._signOut());
        QVERIFY(!client.auth().currentSession());
        QCOMPARE(chat::MessageSender::of(services)->inFlight(), 0);
        QCOMPARE(count(u"SELECT count(*) FROM mini_chat_messages WHERE chat_id = '%1'"_s.arg(
                     state->chatId())),
                 u"1"_s);
        QCOMPARE(proxy.requestsSeen("POST", held), 1);
        QCOMPARE(failedTexts(*state), QStringList());
    }
};

QTEST_MAIN(TestMiniChatLive)
#include "tst_mini_chat_live.moc"
