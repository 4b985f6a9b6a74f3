#pragma once

#include "utils/community_mention_utils.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

Q_MOC_INCLUDE("data/chat_lookup_repository.h")

namespace korvantis {
class ChatLookupRepository;
}

namespace korvantis::chat {

// Member rows (user_id + joined profiles) as suggestion maps, kept when their username holds the
// query (all of them for an empty query).
QVariantList mentionSuggestionsFrom(const QVariantList& memberRows, const QString& query);
struct Splice
{
    QString text;
    int cursor = 0;
};
// The text with the mention replaced by "@", the username and a blank; the cursor after it.
Splice spliceMention(const QString& text, const CommunityMentionState& mention,
                     const QString& username);
// The text with "@name " appended (after a blank when it holds text); none for an empty name.
std::optional<QString> appendMention(const QString& text, const QString& name);

// The composer's writing state: text, the reply target, the mention suggestions and voice mode.
// QML's field reports each edit; a change made here (a suggestion applied, a send clearing the
// field, a failed send restoring it) comes back through textReplaced.
class ComposerState : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool hasText READ hasText NOTIFY hasTextChanged)
    Q_PROPERTY(QVariantMap replyingTo READ replyingTo NOTIFY replyChanged)
    Q_PROPERTY(QString replyLabel READ replyLabel NOTIFY replyChanged)
    Q_PROPERTY(QVariantList mentionSuggestions READ mentionSuggestions NOTIFY mentionsChanged)
    // "Search profiles" or "Search profiles for \"query\"".
    Q_PROPERTY(QString mentionHeader READ mentionHeader NOTIFY mentionsChanged)
    Q_PROPERTY(bool voiceActive READ voiceActive NOTIFY voiceActiveChanged)

public:
    static constexpr int SuggestionLimit = 6;
    static constexpr int VoiceModeMs = 30000;

    ComposerState(QString communityId, std::shared_ptr<ChatLookupRepository> repository,
                  QObject* parent = nullptr);

    QString text() const { return m_text; }
    bool hasText() const { return m_hasText; }
    QVariantMap replyingTo() const { return m_replyingTo; }
    QString replyLabel() const;
    QVariantList mentionSuggestions() const { return m_suggestions; }
    QString mentionHeader() const;
    bool voiceActive() const { return m_voiceActive; }

    // The field's text or cursor changed.
    Q_INVOKABLE void edit(const QString& text, int cursor);
    Q_INVOKABLE void setReplyingTo(const QVariantMap& row);
    Q_INVOKABLE void clearReply() { setReplyingTo({}); }
    Q_INVOKABLE void applySuggestion(int index);
    // Appends "@" and the row's sender_name (else sender); the field takes the focus.
    Q_INVOKABLE void mentionUser(const QVariantMap& row);
    // Puts the row's stored message_text in the field, cursor at its end, and the field takes the
    // focus. The message itself is not changed: a send posts a new one.
    Q_INVOKABLE void editStoredText(const QVariantMap& row);
    Q_INVOKABLE void activateVoice();

    // Empties the field and the reply target (a send took them).
    void clear();
    // Puts a failed send's text and reply target back, only into an empty composer.
    void restore(const QString& text, const QVariantMap& replyingTo);
    // Answers still on their way are dropped.
    void close() { m_closed = true; }

Q_SIGNALS:
    void textChanged();
    void hasTextChanged();
    void replyChanged();
    void mentionsChanged();
    void voiceActiveChanged();
    // The field shows `text` with the cursor at `cursor` and takes the focus.
    void textReplaced(const QString& text, int cursor);
    // Every report of the field (text or cursor), and every change made here.
    void edited(const QString& text);
    // A suggestion query answered (applied or not); for tests.
    void suggestionsAnswered();

private:
    QCoro::Task<void> querySuggestions(CommunityMentionState mention);
    void setMentions(std::optional<CommunityMentionState> mention, QVariantList suggestions);
    void replaceText(const QString& text, int cursor);

    QString m_communityId;
    std::shared_ptr<ChatLookupRepository> m_repository;
    QString m_text;
    int m_cursor = -1;
    bool m_hasText = false;
    QVariantMap m_replyingTo;
    std::optional<CommunityMentionState> m_mention;
    QVariantList m_suggestions;
    bool m_voiceActive = false;
    QTimer m_voiceTimer;
    bool m_closed = false;
    int m_generation = 0; // the latest suggestion query; older answers are dropped
};

} // namespace korvantis::chat
