#pragma once

#include "moment_detail_resolver.h"
#include "moment_entry.h"
#include "moment_media_window.h"
#include "moment_music.h"
#include "moment_playback.h"
#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace korvantis {
class ExoPlayerService;
}

namespace korvantis::moment {

class MomentWatchController;

// The one test every late answer passes before it touches the viewer: the screen is still
// shown, and (for what concerns one drop) that drop is still the current one.
class StillShown
{
public:
    StillShown(MomentWatchController* viewer, QString key);
    bool shown() const;
    bool current() const;

private:
    QPointer<MomentWatchController> m_viewer;
    QString m_key;
};

// The state of MomentWatchScreen: the entries, the current page, the resolved details, the
// pause and the reply bar, and the pieces that do the work (details, playback, music).
class MomentWatchController : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString mediaUrl MEMBER m_mediaUrl)
    Q_PROPERTY(int initialIndex MEMBER m_initialIndex)
    Q_PROPERTY(QVariant viewerProfileId MEMBER m_viewerProfileId)
    Q_PROPERTY(QVariant senderAvatarUrl MEMBER m_senderAvatarUrl)
    Q_PROPERTY(QString senderName MEMBER m_senderName)
    Q_PROPERTY(QVariantList entries MEMBER m_entryMaps)
    // A chat's drop message: the one entry when no entries are given.
    Q_PROPERTY(QVariantMap chatRow MEMBER m_chatRow)
    Q_PROPERTY(QString chatUserId MEMBER m_chatUserId)
    // Set true by the unlock service when it supplies the unlock states; until then a drop's
    // lock comes from its resolved details.
    Q_PROPERTY(bool unlockStatesSupplied MEMBER m_unlockStatesSupplied)

    Q_PROPERTY(int count READ count NOTIFY entriesChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY playbackChanged)
    Q_PROPERTY(bool closing READ closing NOTIFY closingChanged)
    Q_PROPERTY(bool replyOpen READ replyOpen NOTIFY replyOpenChanged)
    // One row per page, keyed by the entry's stable key; a change reaches only the pages it
    // touches, as the roles it changed.
    Q_PROPERTY(korvantis::KeyedRowModel* pages READ pages CONSTANT)
    Q_PROPERTY(QVariantMap current READ current NOTIFY currentChanged)
    Q_PROPERTY(bool videoShouldPlay READ videoShouldPlay NOTIFY playbackChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    // The pictures of the entries around the current one, for the screen to hold in its image
    // cache.
    Q_PROPERTY(QStringList warmImages READ warmImages NOTIFY warmImagesChanged)

public:
    static constexpr double RewindZone = 0.33;
    static constexpr double AdvanceZone = 0.67;
    static constexpr double FlingCloseVelocity = 520.0;

    explicit MomentWatchController(QObject* parent = nullptr);
    MomentWatchController(ServicesContext services, MusicOutput* music, MomentPlayback::Clock clock,
                          QObject* parent = nullptr);
    ~MomentWatchController() override;

    int count() const { return int(m_entries.size()); }
    int currentIndex() const { return m_currentIndex; }
    bool paused() const { return m_playback.paused(); }
    bool closing() const { return m_closing; }
    bool replyOpen() const { return m_replyOpen; }
    KeyedRowModel* pages() { return &m_pages; }
    QVariantMap current() const;
    bool videoShouldPlay() const { return m_playback.videoShouldPlay(); }
    double progress() const { return m_playback.progress(); }
    QStringList warmImages() const { return m_media.warmImages(); }

    const QList<MomentPlaybackEntry>& entryList() const { return m_entries; }
    const ResolvedMomentData* detailsFor(const MomentPlaybackEntry& entry) const;
    QString currentKey() const;
    bool isShown() const { return m_started && !m_closed; }
    MomentPlayback& playback() { return m_playback; }
    MomentMusic& music() { return m_music; }
    MomentMediaWindow& mediaWindow() { return m_media; }
    QString senderName() const { return m_senderName; }
    QString senderAvatar() const;
    // The viewer the screen was opened for, else the session's user; empty without both.
    QString effectiveViewerId() const { return viewerId(); }
    void setUnlockStatesSupplied(bool supplied) { m_unlockStatesSupplied = supplied; }
    // The player the pages' videos show in; the context's unless set before the screen opens.
    void setVideoPlayer(ExoPlayerService* player);

    // The screen opened: builds the entries and starts the opening sequence.
    Q_INVOKABLE void start();
    // The screen is gone: everything stops, late answers are dropped.
    Q_INVOKABLE void close();
    // What page i shows: the row of the pages model.
    QVariantMap pageAt(int index) const;
    // The pager settled on page i.
    Q_INVOKABLE void settle(int index);
    // A tap released at x of a player width wide: "rewind", "advance" or "pause".
    Q_INVOKABLE QString tapAt(double x, double width);
    Q_INVOKABLE void longPress(bool held);
    // A vertical drag on the sheet ended: closes on a downward fling fast enough.
    Q_INVOKABLE bool flingEnded(double velocity);
    Q_INVOKABLE void advance();
    Q_INVOKABLE void rewind();
    // "Next": the next item of a multi-item drop, else the next drop.
    Q_INVOKABLE void next();
    Q_INVOKABLE void requestClose();
    Q_INVOKABLE void setPaused(bool paused);
    Q_INVOKABLE void toggleReply();
    // The reply bar's send: replies to drops are not delivered yet; the text stays.
    Q_INVOKABLE void sendReply(const QString& text);
    // The item pager of a multi-item drop: built with count items, item k shown.
    Q_INVOKABLE void setItemCount(const QString& itemKey, int count);
    Q_INVOKABLE void setItemShown(const QString& itemKey, int index);
    Q_INVOKABLE void toggleMusic();
    Q_INVOKABLE void hideMusic();
    // The unlock state of a drop (by stable key): where the unlock service plugs in.
    Q_INVOKABLE void setUnlockState(const QString& key, bool locked);
    Q_INVOKABLE void setUnlockPending(const QString& key);
    // A state request ended without a state.
    void clearUnlockPending(const QString& key);
    // Strokes ready to paint at a stroke factor.
    Q_INVOKABLE QVariantList strokes(const QVariant& strokes, double factor) const;
    Q_INVOKABLE QString openableLink(const QString& target, bool addScheme) const;
    // "Open Anyway" of the link drawer: opens an http or https link as stored; false when the
    // link cannot be parsed or opened (a link the desktop has no handler for ends silently).
    Q_INVOKABLE bool openLink(const QString& url);
    // The host line of the link drawer: the URL's host when it parses, else the URL.
    Q_INVOKABLE QString linkHost(const QString& url) const;

    // The result handed back on close: stable key -> unlock state.
    QVariantMap result() const;

Q_SIGNALS:
    void entriesChanged();
    void currentIndexChanged();
    void playbackChanged();
    void progressChanged();
    void warmImagesChanged();
    void closingChanged();
    void replyOpenChanged();
    // Details, unlock states or the item shown changed.
    void viewChanged();
    // The current entry's view changed: with every view change, and alone when only its
    // music did (the pages show no music).
    void currentChanged();
    // The pager should animate to page index.
    void goToIndexRequested(int index);
    // The item pager of a drop should show item index.
    void itemIndexRequested(const QString& itemKey, int index);
    // The screen should pop itself with the result.
    void closeRequested(const QVariantMap& result);
    void snackRequested(const QString& text);

private:
    void buildEntries();
    void loadCurrentMedia();
    void primeWindow();
    QList<MomentMediaWindow::Entry> windowEntries() const;
    void primeDetails(int index);
    QCoro::Task<void> resolveEntry(MomentDetailResolver resolver, MomentPlaybackEntry entry,
                                   bool fetchCreator);
    void storeDetails(const QString& id, const ResolvedMomentData& details);
    bool waitsForState(const MomentPlaybackEntry& entry) const;
    bool isLocked(const MomentPlaybackEntry& entry) const;
    bool isPending(int index) const;
    void handOverVideo(const QString& key, const QString& url);
    void syncMusic();
    void bump();
    QString viewerId() const;

    ServicesContext m_services;
    MomentDetailResolver m_resolver;
    MomentPlayback m_playback;
    MomentMusic m_music;
    MomentMediaWindow m_media;
    QPointer<ExoPlayerService> m_videoPlayer;

    QString m_mediaUrl;
    int m_initialIndex = 0;
    QVariant m_viewerProfileId;
    QVariant m_senderAvatarUrl;
    QString m_senderName;
    QVariantList m_entryMaps;
    QVariantMap m_chatRow;
    QString m_chatUserId;
    bool m_unlockStatesSupplied = false;

    QList<MomentPlaybackEntry> m_entries;
    int m_currentIndex = 0;
    bool m_started = false;
    bool m_closed = false;
    bool m_closing = false;
    bool m_replyOpen = false;
    KeyedRowModel m_pages;
    QHash<QString, ResolvedMomentData> m_resolved;
    QSet<QString> m_resolving;
    QHash<QString, bool> m_unlockLocked; // stable key -> locked
    QSet<QString> m_pendingStateKeys;
    QHash<QString, int> m_itemCounts;
    QHash<QString, int> m_itemIndexes;

public:
    // Takes the context of the `services` holder.
    void setServices(ServicesContext services) override;
};

} // namespace korvantis::moment
