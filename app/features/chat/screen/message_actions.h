#pragma once

#include "features/chat/screen/message_action_rules.h"
#include "features/chat/timeline/chat_rows.h"

#include <QCoro/QCoroTask>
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

Q_MOC_INCLUDE("platform/clipboard.h")
Q_MOC_INCLUDE("features/chat/timeline/chat_realtime.h")
Q_MOC_INCLUDE("features/chat/timeline/chat_timeline.h")
Q_MOC_INCLUDE("data/chat_lookup_repository.h")
Q_MOC_INCLUDE("data/message_repository.h")

namespace korvantis {
class Clipboard;
}

namespace korvantis {
class ChatLookupRepository;
class MessageRepository;
} // namespace korvantis

namespace korvantis::chat {

class ChatRealtime;
class ChatTimeline;

// What one chat does with its messages besides sending them: the actions sheet's entries and
// answers, the selection of messages, deleting (for everyone, for me, in bulk), saving,
// forwarding, copying and the jump that pages back to a message and highlights it. Results are
// told through snackRequested; answers that arrive after close() are dropped.
class MessageActions : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool selectionMode READ selectionMode NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    // The selected ids in selection order (bind to it to redraw on any change).
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
    // The message drawn highlighted after a jump ("" for none).
    Q_PROPERTY(QString highlightedId READ highlightedId NOTIFY highlightChanged)

public:
    static constexpr std::chrono::milliseconds HighlightDuration{3000};

    struct Dependencies
    {
        std::shared_ptr<MessageRepository> repository;
        // The sender's account age (translation) and a deleted message's drop.
        std::shared_ptr<ChatLookupRepository> lookups;
        ChatTimeline* timeline = nullptr;
        ChatRealtime* realtime = nullptr;       // none: no broadcast
        std::function<QString()> me;            // the chat's current user ("" for none)
        std::function<QString()> sessionUserId; // the backend session's auth user ("" for none)
        std::function<QString()> role;          // "owner", "admin" or "member"
        std::function<CommunityFacts()> community;
        std::function<ChatClock()> clock; // none: the system's
        Clipboard* clipboard = nullptr;   // none: the system's
    };

    explicit MessageActions(Dependencies dependencies, QObject* parent = nullptr);
    ~MessageActions() override;

    // --- The sheet ----------------------------------------------------------------------------
    // {messageId, own, sections: [{label, entries: [{key, title, subtitle, danger}]}]}; an empty
    // map for a row without id (no sheet opens).
    Q_INVOKABLE QVariantMap sheet(const QVariantMap& row) const;
    Q_INVOKABLE QString headerName(const QVariantMap& row, const QString& profileName) const;
    Q_INVOKABLE QString headerLine(const QVariantMap& row) const;
    // [{label, value}] of the information drawer.
    Q_INVOKABLE QVariantList infoLines(const QVariantMap& row) const;
    Q_INVOKABLE QString linkLabel(const QVariantMap& link) const;
    // The answer of an entry whose flow this program does not have ("" for the others).
    Q_INVOKABLE QString unavailableText(const QString& key) const;
    // The row's text as stored goes to the clipboard.
    Q_INVOKABLE void copy(const QVariantMap& row);
    Q_INVOKABLE void translate(const QVariantMap& row) { translateMessage(row); }
    QCoro::Task<void> translateMessage(QVariantMap row);

    // --- Selection ----------------------------------------------------------------------------
    bool selectionMode() const { return m_selectionMode; }
    int selectedCount() const { return int(m_selected.size()); }
    QStringList selectedIds() const { return m_selected; }
    // "Select messages": selection mode on, the message selected (when it has an id).
    Q_INVOKABLE void startSelection(const QString& messageId);
    // A tap in selection mode; the last one removed ends the mode.
    Q_INVOKABLE void toggleSelection(const QString& messageId);
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE bool isSelected(const QString& messageId) const;

    // --- Deleting -----------------------------------------------------------------------------
    Q_INVOKABLE void deleteForEveryone(const QVariantMap& row) { deleteForEveryoneTask(row); }
    Q_INVOKABLE void deleteForMe(const QString& messageId) { deleteForMeTask(messageId); }
    QCoro::Task<bool> deleteForEveryoneTask(QVariantMap row, bool showFeedback = true);
    QCoro::Task<bool> deleteForMeTask(QString messageId, bool showFeedback = true);
    // The bulk chooser: {title, forEveryone}; an empty map when nothing is selected.
    Q_INVOKABLE QVariantMap bulkDeleteChoice() const;
    // The chooser's answer: "me" or "everyone".
    Q_INVOKABLE void bulkDelete(const QString& choice) { bulkDeleteTask(choice); }
    QCoro::Task<void> bulkDeleteTask(QString choice);

    // --- Saving, forwarding, copying ----------------------------------------------------------
    Q_INVOKABLE void save(const QVariantMap& row) { saveTask(row); }
    QCoro::Task<void> saveTask(QVariantMap row);
    // The forward screen's payload; empty when there is nothing to forward.
    Q_INVOKABLE QVariantMap forwardPayload(const QVariantMap& row) const;
    Q_INVOKABLE void bulkCopy();
    Q_INVOKABLE void bulkSave();
    // The payload of the selected messages; the selection ends.
    Q_INVOKABLE QVariantMap bulkForward();

    // --- Jumping ------------------------------------------------------------------------------
    Q_INVOKABLE void jumpTo(const QString& messageId) { jumpTask(messageId); }
    // Pages older history until the message is loaded, then asks the list to bring it into view
    // and highlights it; false when it never shows up.
    QCoro::Task<bool> jumpTask(QString messageId);
    QString highlightedId() const { return m_highlightedId; }

    // Ends the actions: later answers are dropped.
    void close();

Q_SIGNALS:
    void selectionChanged();
    void highlightChanged();
    void snackRequested(const QString& text, bool isError);
    // The list brings the loaded message into view.
    void scrollToMessage(const QString& messageId);
    // A message changed locally (deleted): the pinned list wants rebuilding.
    void pinsChanged();

private:
    QString me() const { return m_deps.me ? m_deps.me() : QString(); }
    QString role() const { return m_deps.role ? m_deps.role() : QStringLiteral("member"); }
    ChatClock clock() const { return m_deps.clock ? m_deps.clock() : ChatClock::system(); }
    QString nowIso() const;
    QList<QVariantMap> timelineRows() const;
    void setClipboardText(const QString& text);
    void snack(const QString& text, bool isError = false);
    void endSelection();

    Dependencies m_deps;
    QStringList m_selected;
    bool m_selectionMode = false;
    QString m_highlightedId;
    QTimer m_highlightTimer;
    bool m_closed = false;
};

} // namespace korvantis::chat
