#pragma once

#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <memory>

Q_MOC_INCLUDE("data/message_repository.h")
Q_MOC_INCLUDE("features/chat/timeline/chat_timeline.h")

namespace korvantis {
class MessageRepository;
}

namespace korvantis::chat {

class ChatTimeline;

// Who may pin or unpin a message: its sender (ids compared in lower case), an admin or the
// owner.
bool mayPin(const QVariantMap& row, const QString& me, const QString& myRole);
// Pinned when is_pinned is the boolean true.
bool isPinned(const QVariantMap& row);
// The pinned rows among the timeline's, latest pin first (pinned_at as text, descending; rows
// without it last, in timeline order); rows hidden for `me` are left out.
QList<QVariantMap> pinnedRows(const QList<QVariantMap>& timelineRows, const QString& me);
// The carousel card of a row: {heading, text, avatarUrl} from the row's own keys.
QVariantMap pinnedCardOf(const QVariantMap& row);
// A drawer line's preview: {text, media} ("Media attachment" when only a locator is there).
QVariantMap pinnedPreviewOf(const QVariantMap& row);

// The chat's pinned messages, taken from the timeline, and the carousel that shows one of them
// at a time. Pins are written on the message row itself; the timeline row follows at once, and
// the live channel brings other people's pins.
//
// The carousel turns only while it can be seen and someone uses the program (`carouselShown`,
// which the view keeps) and there is more than one pin to turn to: a chat left alone stays still.
class PinnedMessages : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

    // The pins, latest first, keyed by message id. Roles besides "row" and "key": "messageId",
    // "previewText", "previewMedia" (the drawer line's preview) and "canUnpin" (the pin rule).
    Q_PROPERTY(korvantis::KeyedRowModel* model READ model CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY messagesChanged)
    Q_PROPERTY(int carouselIndex READ carouselIndex NOTIFY carouselIndexChanged)
    // The row the carousel shows (empty while nothing is pinned).
    Q_PROPERTY(QVariantMap current READ current NOTIFY carouselIndexChanged)
    Q_PROPERTY(
        bool carouselShown READ carouselShown WRITE setCarouselShown NOTIFY carouselShownChanged)

public:
    static constexpr std::chrono::milliseconds CarouselInterval{4000};

    struct Dependencies
    {
        std::shared_ptr<MessageRepository> repository;
        ChatTimeline* timeline = nullptr;
        std::function<QString()> me;     // the chat's current user ("" for none)
        std::function<QString()> myRole; // "owner", "admin", "member", ...
        std::function<QDateTime()> now;  // none: the system's
        std::chrono::milliseconds carouselInterval = CarouselInterval;
    };

    explicit PinnedMessages(Dependencies dependencies, QObject* parent = nullptr);

    KeyedRowModel* model() { return &m_model; }
    QList<QVariantMap> rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    int carouselIndex() const { return m_index; }
    QVariantMap current() const;
    bool carouselRunning() const { return m_timer.isActive(); }
    bool carouselShown() const { return m_carouselShown; }
    void setCarouselShown(bool shown);
    // The pin rule's inputs changed (the role was read): the drawer's unpin buttons follow.
    void permissionChanged() { m_model.recompute(); }

    bool canPin(const QVariantMap& row) const;
    Q_INVOKABLE bool canPinId(const QString& messageId) const;
    Q_INVOKABLE bool isPinnedId(const QString& messageId) const;
    // The actions sheet and the drawer: pins an unpinned message, unpins a pinned one.
    Q_INVOKABLE void toggle(const QString& messageId) { togglePin(messageId); }
    // The media viewer: pins only (pinning again writes again).
    Q_INVOKABLE void pin(const QString& messageId) { pinOnly(messageId); }
    Q_INVOKABLE QVariantMap card(const QVariantMap& row) const { return pinnedCardOf(row); }

    QCoro::Task<void> togglePin(QString messageId);
    QCoro::Task<void> pinOnly(QString messageId);

    // Recomputes the list from the whole timeline. The carousel keeps its place and its timer
    // while the pinned set stays the same; otherwise it starts again at the first pin.
    void refresh();
    // The same at the end of this turn of the event loop, looking only at the rows listed
    // (those that entered or changed) and at the pinned ones (which may have left): a live
    // event costs no pass over a long timeline.
    void scheduleRefresh(const QStringList& changedIds = {});
    void close();

Q_SIGNALS:
    void messagesChanged();
    void carouselIndexChanged();
    void carouselShownChanged();
    // A text for the chat's snack bar.
    void snackRequested(const QString& text, bool isError);
    // A pin write finished (stored or not); for tests.
    void pinFinished(const QString& messageId, bool stored);

private:
    QString me() const { return m_deps.me ? m_deps.me() : QString(); }
    QString myRole() const { return m_deps.myRole ? m_deps.myRole() : QString(); }
    QString nowText() const;
    std::optional<QVariantMap> timelineRow(const QString& messageId) const;
    void advance();
    void refreshChanged();
    void apply(QList<QVariantMap> rows);
    void updateTimer();

    Dependencies m_deps;
    QList<QVariantMap> m_rows;
    QStringList m_ids;
    KeyedRowModel m_model;
    int m_index = 0;
    bool m_carouselShown = true;
    QTimer m_timer;
    QTimer m_refreshSoon;
    QSet<QString> m_changedIds;
    bool m_closed = false;
};

} // namespace korvantis::chat
