/*
 * Holds the text, reply target and voice mode of one chat's composer and finds the members an
 * @mention could mean. Typed text comes in through edit; changes made here (a chosen suggestion, a
 * mention, a restored draft) go through replaceText, which runs edit too and then tells the field.
 * edit starts querySuggestions, whose answer comes later and counts only if `m_generation` has not
 * moved since.
 */
#include "features/chat/composer/composer_state.h"

#include "data/chat_lookup_repository.h"
#include "features/chat/timeline/chat_rows.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

// Only the username is lowercased, so `query` must already be in lower case to match; an empty one
// takes every member row. A profile without an id gets the member's user_id.
QVariantList mentionSuggestionsFrom(const QVariantList& memberRows, const QString& query)
{
    QVariantList out;
    for (const QVariant& item : memberRows) {
        if (item.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap member = item.toMap();
        const QVariant joined = member.value(u"profile"_s);
        QVariantMap profile =
            joined.typeId() == QMetaType::QVariantMap ? joined.toMap() : QVariantMap();
        if (!profile.value(u"id"_s).isValid() || profile.value(u"id"_s).isNull())
            profile.insert(u"id"_s, member.value(u"user_id"_s));
        if (query.isEmpty() || textOf(profile.value(u"username"_s)).toLower().contains(query))
            out.append(profile);
    }
    return out;
}

// With "hi @an", a mention from 3 to 6 and the username "anna", the 6 characters "@anna " go in at
// 3: the text becomes "hi @anna " and the cursor lands at 9, behind the space.
Splice spliceMention(const QString& text, const CommunityMentionState& mention,
                     const QString& username)
{
    const QString inserted = u"@"_s + username + u" "_s;
    return {text.left(mention.start) + inserted + text.mid(mention.end),
            int(mention.start + inserted.size())};
}

std::optional<QString> appendMention(const QString& text, const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    const QString mention = u"@"_s + name + u" "_s;
    return text.isEmpty() ? mention : text + u" "_s + mention;
}

ComposerState::ComposerState(QString communityId, std::shared_ptr<ChatLookupRepository> repository,
                             QObject* parent)
    : QObject(parent), m_communityId(std::move(communityId)), m_repository(std::move(repository))
{
    m_voiceTimer.setSingleShot(true);
    m_voiceTimer.setInterval(VoiceModeMs);
    connect(&m_voiceTimer, &QTimer::timeout, this, [this] {
        m_voiceActive = false;
        Q_EMIT voiceActiveChanged();
    });
}

QString ComposerState::replyLabel() const
{
    if (m_replyingTo.isEmpty())
        return {};
    return messageReferenceLabel(m_replyingTo);
}

QString ComposerState::mentionHeader() const
{
    if (!m_mention || m_mention->query.isEmpty())
        return u"Search profiles"_s;
    return u"Search profiles for \"%1\""_s.arg(m_mention->query);
}

void ComposerState::edit(const QString& text, int cursor)
{
    // The field reports a keystroke twice (text, then cursor): one suggestion query is enough.
    const bool same = text == m_text && cursor == m_cursor;
    m_cursor = cursor;
    if (same) {
        Q_EMIT edited(text);
        return;
    }
    if (text != m_text) {
        m_text = text;
        Q_EMIT textChanged();
    }
    const bool hasText = !text.trimmed().isEmpty();
    if (hasText != m_hasText) {
        m_hasText = hasText;
        Q_EMIT hasTextChanged();
    }
    Q_EMIT edited(text);
    const auto mention =
        CommunityMentionUtils::parseMentionState(text, cursor < 0 ? text.size() : cursor);
    // Moves on also when the text holds no mention, so that an answer still on its way cannot
    // bring back suggestions for older text.
    ++m_generation;
    if (!mention) {
        setMentions(std::nullopt, {});
        return;
    }
    querySuggestions(*mention);
}

QCoro::Task<void> ComposerState::querySuggestions(CommunityMentionState mention)
{
    QPointer<ComposerState> self(this);
    const int generation = m_generation;
    std::shared_ptr<ChatLookupRepository> repository = m_repository;
    MemberQuery query;
    query.activeOnly = true;
    query.limit = SuggestionLimit;
    const auto rows = co_await repository->members(m_communityId, query);
    // All of this can change during the wait: the composer may be gone or closed, or a later edit
    // may have moved the generation. A stale answer leaves without suggestionsAnswered; a failed
    // query still sends it.
    if (!self || m_closed || generation != m_generation)
        co_return;
    // A failed query changes nothing.
    if (rows.ok())
        setMentions(mention, mentionSuggestionsFrom(rows.value(), mention.query));
    Q_EMIT suggestionsAnswered();
}

void ComposerState::setMentions(std::optional<CommunityMentionState> mention,
                                QVariantList suggestions)
{
    if (mention == m_mention && suggestions == m_suggestions)
        return;
    m_mention = mention;
    m_suggestions = std::move(suggestions);
    Q_EMIT mentionsChanged();
}

void ComposerState::setReplyingTo(const QVariantMap& row)
{
    if (row == m_replyingTo)
        return;
    m_replyingTo = row;
    Q_EMIT replyChanged();
}

void ComposerState::applySuggestion(int index)
{
    if (!m_mention || index < 0 || index >= m_suggestions.size())
        return;
    // Worked out first, because setMentions below resets `m_mention` and empties the suggestions
    // that this reads.
    const Splice splice = spliceMention(
        m_text, *m_mention, textOf(m_suggestions.at(index).toMap().value(u"username"_s)));
    ++m_generation;
    setMentions(std::nullopt, {});
    replaceText(splice.text, splice.cursor);
}

void ComposerState::mentionUser(const QVariantMap& row)
{
    QString name = textOf(row.value(u"sender_name"_s));
    if (name.isEmpty())
        name = textOf(row.value(u"sender"_s));
    if (const auto text = appendMention(m_text, name))
        replaceText(*text, int(text->size()));
}

void ComposerState::editStoredText(const QVariantMap& row)
{
    const QString text = textOf(row.value(u"message_text"_s));
    replaceText(text, int(text.size()));
}

void ComposerState::activateVoice()
{
    // Starting a running timer restarts it, so each call extends voice mode by the full interval,
    // while the signal goes out only on the change.
    m_voiceTimer.start();
    if (!m_voiceActive) {
        m_voiceActive = true;
        Q_EMIT voiceActiveChanged();
    }
}

void ComposerState::clear()
{
    replaceText({}, 0);
    clearReply();
}

void ComposerState::restore(const QString& text, const QVariantMap& replyingTo)
{
    // Text already in the composer wins and the draft is dropped whole, reply included; a reply
    // target chosen before is kept too.
    if (!m_text.isEmpty())
        return;
    replaceText(text, int(text.size()));
    if (m_replyingTo.isEmpty())
        setReplyingTo(replyingTo);
}

void ComposerState::replaceText(const QString& text, int cursor)
{
    // edit runs first so that `m_text` and `m_cursor` are current when the field hears of the
    // change; if the field reports them back, edit finds them the same and starts no second query.
    edit(text, cursor);
    Q_EMIT textReplaced(text, cursor);
}

} // namespace korvantis::chat
