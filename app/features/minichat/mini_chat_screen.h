#pragma once

#include "data/mini_chat_repository.h"
#include "features/chat/composer/typing_indicator.h"
#include "features/chat/timeline/chat_timeline_model.h"
#include "features/chat/timeline/timeline_merge.h"
#include "features/library/gif_search.h"
#include "features/minichat/mini_chat_sends.h"
#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <supabase/client.h>
#include <supabase/realtime.h>

namespace korvantis {

// The state of MiniChatScreen, one open one-to-one conversation: finding or making the chat row,
// the shown messages (reloaded every 5 s, merged by id, oldest first), the read mark, sending,
// and the live channel with the peer's typing and presence. Everything ends with close().
//
// One's own message shows at once as a pending copy under the row id it is inserted with, and the
// stored row takes its place by that id. A send that fails stays in the list, marked not sent,
// with Retry and Delete; the sends run in minichat::MiniChatSends and are kept, with their
// failures, in the send queue both chats share, so they show again when the chat is opened again
// by the same account.
//
// The messages go through the community chat's timeline merges into its list model, so a row that
// arrives is placed by binary search and reaches the view as one insert, update or move; typing
// both ways is the chat's typing indicator, attached to this chat's channel and counting only the
// peer.
class MiniChatScreenState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString profileId READ profileId WRITE setProfileId NOTIFY inputsChanged)
    Q_PROPERTY(QString otherUserId READ otherUserId WRITE setOtherUserId NOTIFY inputsChanged)
    Q_PROPERTY(
        QVariant initialChatId READ initialChatId WRITE setInitialChatId NOTIFY inputsChanged)
    Q_PROPERTY(QString chatId READ chatId NOTIFY chatIdChanged)
    // Oldest first. Roles of the chat's timeline model; the bubble reads row and senderId.
    Q_PROPERTY(korvantis::chat::ChatTimelineModel* messages READ messages CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // Whether the host has a camera: the composer offers its camera button only then.
    Q_PROPERTY(bool cameraAvailable READ cameraAvailable CONSTANT)
    // Whether one of this chat's sends is on its way.
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool otherTyping READ otherTyping NOTIFY peerChanged)
    Q_PROPERTY(bool otherActive READ otherActive NOTIFY peerChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY peerChanged)
    // The GIF search sheet's results.
    Q_PROPERTY(korvantis::GifSearch* gifs READ gifs CONSTANT)

public:
    static constexpr std::chrono::milliseconds ReloadInterval{5000};
    static constexpr std::chrono::milliseconds OwnTypingTimeout{2000};
    static constexpr std::chrono::milliseconds PeerTypingTimeout{4000};
    static constexpr std::chrono::milliseconds PresenceInterval{15000};
    static constexpr std::chrono::milliseconds PeerActiveTimeout{40000};

    explicit MiniChatScreenState(QObject* parent = nullptr);
    explicit MiniChatScreenState(ServicesContext services, QObject* parent = nullptr);
    ~MiniChatScreenState() override;

    const QString& profileId() const { return m_profileId; }

    // What a change of the rows does to the list's place: nothing, keep to the newest end when
    // the reader is at it, or go there (the opening, one's own send).
    enum class ToEnd { Stay, Follow, Go };
    void setProfileId(const QString& id);
    const QString& otherUserId() const { return m_otherUserId; }
    void setOtherUserId(const QString& id);
    QVariant initialChatId() const { return m_initialChatId; }
    void setInitialChatId(const QVariant& id);
    const QString& chatId() const { return m_chatId; }
    chat::ChatTimelineModel* messages() { return &m_model; }
    QVariantList rows() const;
    bool loading() const { return m_loading; }
    bool sending() const { return m_sending; }
    bool otherTyping() const { return m_otherTyping; }
    bool otherActive() const { return m_otherActive; }
    bool ownTyping() const { return m_typing.isTyping(); }
    QString statusText() const;
    GifSearch* gifs() { return &m_gifs; }
    bool isClosed() const { return m_closed; }
    supabase::RealtimeChannel* channel() const { return m_channel.get(); }

    // The view is shown: opens the chat (does not wait).
    static bool cameraAvailable();
    Q_INVOKABLE void start();
    // The view goes away: presence off, channel left, timers stopped; nothing lands afterwards.
    Q_INVOKABLE void close();
    // The Send button or Enter. True when the text was taken (the view clears its field); from
    // then on it is in the list, sent or marked not sent.
    Q_INVOKABLE bool sendText(const QString& text);
    // Every change of the composer's text; it is kept as the draft of this account's chat with
    // the other user.
    Q_INVOKABLE void composerChanged(const QString& text);
    // The text kept for this account's chat with the other user ("" for none).
    Q_INVOKABLE QString draft() const;
    // A GIF or sticker chosen in the search sheet.
    Q_INVOKABLE void sendGif(const QString& url, bool sticker);
    // A photo or an audio file (kind "photo" or "audio") chosen from the disk: uploaded, then sent.
    Q_INVOKABLE void sendFile(const QUrl& file, const QString& kind);
    // The GIF search sheet: trending for an empty query; the latest search wins.
    Q_INVOKABLE void searchGifs(const QString& query, bool stickers);
    // A song chosen in the music picker (id, title, artist, cover, preview_url).
    Q_INVOKABLE void sendMusic(const QVariantMap& song);
    // Retry and Delete of one's own message marked not sent (by its row id).
    Q_INVOKABLE void retryUnsent(const QString& id);
    Q_INVOKABLE void deleteUnsent(const QString& id);

    // Coroutine forms, awaited by tests.
    QCoro::Task<void> _bootstrap();
    QCoro::Task<void> _loadMessages(bool scroll = true);
    QCoro::Task<void> _markChatRead();
    // Starts one message of this chat's (chat, sender and receiver are filled in); its row id.
    QString _sendMessage(minichat::MiniSend send);
    void _upsertMessage(const QVariantMap& row, ToEnd toEnd = ToEnd::Follow);
    void _removeMessage(const QString& id);
    void _handleChange(const QString& event, const QVariantMap& newRow, const QVariantMap& oldRow);
    void _handleRealtimeTyping(const QVariantMap& message);
    void _handleRealtimePresence(const QVariantMap& message);
    // Shorter timers for tests.
    struct Timings
    {
        std::chrono::milliseconds reload = ReloadInterval;
        std::chrono::milliseconds ownTyping = OwnTypingTimeout;
        std::chrono::milliseconds peerTyping = PeerTypingTimeout;
        std::chrono::milliseconds presence = PresenceInterval;
        std::chrono::milliseconds peerActive = PeerActiveTimeout;
    };
    void setTimings(const Timings& timings);

Q_SIGNALS:
    void inputsChanged();
    void chatIdChanged();
    void loadingChanged();
    void sendingChanged();
    void peerChanged();
    // `always`: whatever the reader's place; else only when the reader is at the newest end.
    void scrollToEndRequested(bool always);
    void snackRequested(const QString& message);

private:
    chat::ChatClock clock() const;
    void apply(chat::MergeResult result, ToEnd toEnd);
    void setLoading(bool loading);
    void setSending(bool sending);
    void setOtherActive(bool active);
    void subscribe();
    void connectSends();
    void updateSending();
    bool isOwn(const QString& accountId, const QString& chatId) const;
    // The fetched rows with this chat's own unsent copies whose rows are not among them.
    QList<QVariantMap> withUnsent(QList<QVariantMap> rows);
    void sendBroadcast(const QString& event, const QJsonObject& data);
    void sendPresence(bool active);

    ServicesContext m_services;
    MiniChatRepository m_repository;
    QPointer<minichat::MiniChatSends> m_sends;
    chat::TimelineRows m_rows;
    chat::ChatTimelineModel m_model;
    chat::TypingIndicator m_typing;
    QString m_profileId;
    QString m_otherUserId;
    QVariant m_initialChatId;
    QString m_chatId;
    LiveChannel m_channel;
    QTimer m_reloadTimer;
    QTimer m_presenceTimer;
    QTimer m_otherActiveTimer;
    bool m_started = false;
    bool m_closed = false;
    bool m_loading = true;
    bool m_sending = false;
    bool m_otherTyping = false;
    bool m_otherActive = false;
    GifSearch m_gifs;

public:
    // Takes the context of the `services` holder.
    void setServices(ServicesContext services) override;
};

} // namespace korvantis
