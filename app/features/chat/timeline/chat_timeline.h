#pragma once

#include "data/message_repository.h"
#include "features/chat/timeline/chat_rows.h"
#include "features/chat/timeline/chat_timeline_model.h"
#include "features/chat/timeline/timeline_merge.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <memory>

Q_MOC_INCLUDE("platform/preferences_store.h")

namespace korvantis {
class PreferencesStore;
}

namespace korvantis::chat {

// The paging state of one chat's timeline: the cached rows painted at once, the first page of the
// newest rows, older pages on demand and the periodic sync of the newest page. Every change goes
// through one merge and then to the list model as incremental edits. A failed read keeps the rows
// shown; an answer that arrives after close() is dropped.
class ChatTimeline : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    // No rows have arrived yet from the cache or the first page (the skeleton shows).
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool loadingOlder READ loadingOlder NOTIFY pagingChanged)
    Q_PROPERTY(bool hasMoreOlder READ hasMoreOlder NOTIFY pagingChanged)
    Q_PROPERTY(korvantis::chat::ChatTimelineModel* model READ model CONSTANT)

public:
    static constexpr std::chrono::milliseconds SyncInterval{5000};

    struct Dependencies
    {
        std::shared_ptr<MessageRepository> repository;
        PreferencesStore* preferences = nullptr; // the cache; none: nothing is cached
        std::function<QString()> me;             // the chat's current user ("" for none)
        std::function<ChatClock()> clock;        // none: the system's
    };

    ChatTimeline(QString communityId, Dependencies dependencies, QObject* parent = nullptr);

    bool loading() const { return m_loading; }
    // The last first-page read failed (the chat shows its cache, if any, until one succeeds).
    bool firstPageFailed() const { return m_firstPageFailed; }
    bool loadingOlder() const { return m_loadingOlder; }
    // The last sync got no rows (no answer, or an error).
    bool lastSyncFailed() const { return m_lastSyncFailed; }
    bool hasMoreOlder() const { return m_hasMoreOlder; }
    // The created_at text bounding the next older page ("" for none).
    QString olderCursor() const { return m_olderCursor; }
    ChatTimelineModel* model() { return &m_model; }
    const TimelineRows& rows() const { return m_rows; }

    // Paints the cached rows, only into an empty timeline (a first page that came first wins).
    void paintCached();
    QCoro::Task<void> loadFirstPage();
    // The next older page; at most one runs at a time.
    QCoro::Task<void> loadOlder();
    Q_INVOKABLE void requestOlder() { loadOlder(); }
    // Unites the newest page with the timeline by id.
    QCoro::Task<void> syncLatest();
    // One row from the realtime channel, a send or a drop flow.
    void appendOrReplace(const QVariantMap& row, const QString& replaceLocalId = {});
    // One's own send just went out: its pending copy (under its own id as `replaceLocalId`
    // when it must not take a stored row's place) is shown and the list goes to it.
    void showOwnCopy(const QVariantMap& copy, const QString& replaceLocalId = {});
    // Takes every row with this id out (a failed send's copy, a deleted row); true when one was.
    bool removeMessage(const QString& id);

    // Syncs every SyncInterval while `allowed` says so.
    void startSync(std::function<bool()> allowed,
                   std::chrono::milliseconds interval = SyncInterval);
    // Stops the sync; every answer still on its way is dropped.
    void close();

Q_SIGNALS:
    void loadingChanged();
    void pagingChanged();
    // Rows that entered the timeline and want their senders' profiles (and later reactions).
    void rowsShown(const QList<QVariantMap>& rows);
    // The cache paint or the first page filled the list: show its newest end.
    void positionAtNewestEnd();
    // A sync or a merge added rows at the newest end: follow them when the list is there.
    void newestRowsAdded();
    // One's own message was added at the newest end: the list goes there wherever it was.
    void ownCopyShown();
    // A read finished (ok or not); for tests and diagnostics.
    void firstPageFinished();
    void olderPageFinished();
    void syncFinished();

private:
    ChatClock clock() const;
    QString me() const { return m_deps.me ? m_deps.me() : QString(); }
    void apply(MergeResult result);
    void writeCache();
    void setLoading(bool loading);
    void setPaging(bool loadingOlder, bool hasMoreOlder, const QString& cursor);

    QString m_communityId;
    Dependencies m_deps;
    TimelineRows m_rows;
    ChatTimelineModel m_model;
    bool m_loading = true;
    bool m_firstPageFailed = false;
    bool m_loadingOlder = false;
    bool m_hasMoreOlder = true;
    QString m_olderCursor;
    bool m_closed = false;
    bool m_syncRunning = false;
    bool m_lastSyncFailed = false;
    QTimer m_syncTimer;
    std::function<bool()> m_syncAllowed;
};

} // namespace korvantis::chat
