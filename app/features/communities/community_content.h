#pragma once

#include "data/community_repository.h"
#include "data/mini_chat_repository.h"
#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>

namespace supabase {
class Client;
}

namespace korvantis {

// The data of the home communities page: the profile's communities, the public ones and the
// mini chats, kept current by two realtime channels and a periodic mini-chat refresh, with the
// filter and "new" rules and the writes behind the cards and the management sheets.
//
// The page's identity is the profile id of `account` (never the auth user id); every query,
// remote procedure and channel name uses it. The visible lists are keyed models, so a card
// follows its community when the list re-orders. A load that fails keeps the lists shown (only
// the same profile's) and asks for a snack bar; a realtime re-join after a lost connection
// reloads.
class CommunityContentState : public korvantis::ServicesUser, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    // The active saved-account map, or null. A different profile id reloads and resubscribes.
    Q_PROPERTY(QVariant account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(QString profileId READ profileId NOTIFY accountChanged)
    // A full load runs (the page shows its skeleton).
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // Key of the selected chip: all, public, unread, important, mini, games.
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    // Text of the section search; filters the community list by name and description.
    Q_PROPERTY(
        QString sectionQuery READ sectionQuery WRITE setSectionQuery NOTIFY sectionQueryChanged)
    // Visible communities. Roles: row, key, communityId, opensPreview.
    Q_PROPERTY(korvantis::KeyedRowModel* communities READ communities CONSTANT)
    // Visible mini chats. Roles: row, key, chatId, username, avatarUrl, preview, hasUnread,
    // tappable, drawerArgs (profileId, avatarUrl, otherUserId, username, initialChatId).
    Q_PROPERTY(korvantis::KeyedRowModel* miniChats READ miniChats CONSTANT)
    // Whether any mini chat is held, hidden ones included (the strip's heading stays).
    Q_PROPERTY(bool hasMiniChats READ hasMiniChats NOTIFY listsChanged)
    // Chip key -> whether the chip shows the new dot.
    Q_PROPERTY(QVariantMap newDots READ newDots NOTIFY listsChanged)
    // The community whose chat is in front (a shell tab or a page over the home), empty for
    // none: its live messages are read as they arrive, not counted as unread.
    Q_PROPERTY(QString readingCommunityId READ readingCommunityId WRITE setReadingCommunityId NOTIFY
                   readingCommunityIdChanged)

public:
    static constexpr std::chrono::milliseconds MiniChatRefreshInterval{4000};

    // What became of an Important confirmation.
    enum class ImportantResult { Written, Skipped, Refused, Failed };

    explicit CommunityContentState(QObject* parent = nullptr);
    ~CommunityContentState() override;

    // What the page reaches the backend and the clock through; the application's unless set.
    // The page's reads and writes go through `repository` and `miniChats`, by default ones on
    // `services`.
    void setServices(ServicesContext services) override;
    // Null repositories: ones over the context.
    void setServices(ServicesContext services, std::unique_ptr<CommunityRepository> repository,
                     std::unique_ptr<MiniChatRepository> miniChats);
    void setMiniChatRefreshInterval(std::chrono::milliseconds interval);

    void classBegin() override {}
    void componentComplete() override { start(); }

    QVariant account() const { return m_account; }
    void setAccount(const QVariant& account);
    QString profileId() const { return m_profileId; }
    bool loading() const { return m_loading; }
    QString filter() const { return m_filter; }
    void setFilter(const QString& filter);
    QString sectionQuery() const { return m_sectionQuery; }
    void setSectionQuery(const QString& query);
    KeyedRowModel* communities() { return &m_visibleCommunities; }
    KeyedRowModel* miniChats() { return &m_visibleMiniChats; }
    bool hasMiniChats() const { return !m_miniChats.isEmpty(); }
    QVariantMap newDots() const;
    QString readingCommunityId() const { return m_readingCommunityId; }
    void setReadingCommunityId(const QString& id);

    QVariantList myCommunities() const { return m_myCommunities; }
    QVariantList publicCommunities() const { return m_publicCommunities; }
    QVariantList allMiniChats() const { return m_miniChats; }

    // The page's start: the full load, both channels and the refresh timer (once).
    Q_INVOKABLE void start();
    // Pull-to-refresh and the close of a mini-chat drawer: a full load with the skeleton.
    Q_INVOKABLE void reload();
    // Card actions. toggleSave answers through saveAnswered(id, saved).
    Q_INVOKABLE void markRead(const QVariantMap& community);
    Q_INVOKABLE void toggleSave(const QVariantMap& community);
    // The Important sheet was confirmed for the row.
    Q_INVOKABLE void confirmImportant(const QVariantMap& community);
    // "Remove from home" / "Remove": hidden until the next message of that community or chat.
    Q_INVOKABLE void hideCommunity(const QVariantMap& community);
    Q_INVOKABLE void hideMiniChat(const QVariantMap& miniChat);

    // Rules on plain values.
    static QString communityMessagePreview(const QVariantMap& message);
    static QString miniChatPreview(const QVariantMap& miniChat);
    // Rows of `filter` from the two community lists.
    static QVariantList filteredCommunities(const QString& filter, const QVariantList& mine,
                                            const QVariantList& publicRows);
    static bool hasNewFor(const QString& filter, const QVariantList& mine,
                          const QVariantList& miniChats);
    // A card under the filter opens the community's preview instead of the community.
    static bool opensPreview(const QString& filter, const QVariantMap& community);

    // The operations behind the above; public so that tests can await them.
    // A full load; with showSkeleton false it runs in the background. Loads are coalesced: one
    // runs, at most one waits; loadFinished() follows the last.
    void _loadCommunities(bool showSkeleton = true);
    QCoro::Task<std::optional<QVariantList>> _loadMiniChats(QString profileId);
    QCoro::Task<void> _refreshMiniChats();
    void _subscribeToCommunityMessages();
    void _subscribeToMiniChats();
    void _applyIncomingCommunityMessage(const QVariantMap& message);
    // A changed community_messages row: one deleted for everyone reloads the list, whose
    // previews the backend computes from the messages still shown.
    void _applyCommunityMessageChange(const QVariantMap& message);
    void _applyIncomingMiniChatMessage(const QVariantMap& message);
    // A mini_chats change: its new record, or the old one for a delete (which may hold only the
    // id).
    void _applyMiniChatChange(const QVariantMap& record);
    QCoro::Task<void> _markRead(QVariantMap community);
    QCoro::Task<bool> _toggleSave(QVariantMap community);
    QCoro::Task<ImportantResult> _writeImportant(QVariantMap community);

    bool refreshingMiniChats() const { return m_refreshingMiniChats; }
    // A full load (shown or in the background) is on its way.
    bool loadRunning() const { return m_loadRunning; }
    bool isCommunityHidden(const QString& id) const { return m_hiddenCommunityIds.contains(id); }
    bool isMiniChatHidden(const QString& id) const { return m_hiddenMiniChatIds.contains(id); }

Q_SIGNALS:
    void accountChanged();
    void readingCommunityIdChanged();
    void loadingChanged();
    void filterChanged();
    void sectionQueryChanged();
    void listsChanged();
    void loadFinished();
    void miniChatsRefreshed();
    // The answer of a toggleSave for the community with that id.
    void saveAnswered(const QString& communityId, bool saved);
    // A message for the page's snack bar (also: a load failed and the lists shown are older).
    void snackRequested(const QString& text);
    // A message from someone else arrived in a listed community (a light haptic tick).
    void incomingMessageFeedback();
    // A listed community's name or picture changed (snake_case row of the new values).
    void communityRowChanged(const QVariantMap& row);

private:
    supabase::Client* backend() const { return m_services.backend(); }
    QDateTime now() const { return m_services.now(); }
    void rereadAfterWrite();
    QCoro::Task<void> runLoads();
    void setLoading(bool loading);
    void setLists(std::optional<QVariantList> mine, std::optional<QVariantList> publicRows,
                  std::optional<QVariantList> miniChats);
    void rebuildVisible();
    void applyCommunityRowChange(const QVariantMap& row);
    QVariantMap miniChatFields(const QVariantMap& row) const;
    QCoro::Task<void> answerSave(QVariantMap community);
    QCoro::Task<void> reportImportant(QVariantMap community);

    ServicesContext m_services;
    std::shared_ptr<CommunityRepository> m_repository;
    std::shared_ptr<MiniChatRepository> m_miniChatRepository;
    QVariant m_account;
    QString m_profileId;
    bool m_started = false;

    QVariantList m_myCommunities;
    QVariantList m_publicCommunities;
    QVariantList m_miniChats;
    // Whose communities m_myCommunities holds: a failed load keeps only the same profile's list.
    QString m_listsProfileId;
    // Whose mini chats m_miniChats holds: a failed load keeps only the same profile's list.
    QString m_miniChatsProfileId;
    QSet<QString> m_hiddenCommunityIds;
    QSet<QString> m_hiddenMiniChatIds;
    QString m_filter = QStringLiteral("all");
    QString m_sectionQuery;
    QString m_readingCommunityId;

    bool m_loading = true;
    bool m_loadRunning = false;
    bool m_loadQueued = false;
    bool m_refreshingMiniChats = false;

    KeyedRowModel m_visibleCommunities;
    KeyedRowModel m_visibleMiniChats;

    LiveChannel m_communityChannel;
    LiveChannel m_miniChatChannel;
    QTimer m_miniChatRefreshTimer;
};

} // namespace korvantis
