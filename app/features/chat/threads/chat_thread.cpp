#include "features/chat/threads/chat_thread.h"

#include "data/keyed_insert.h"
#include "data/thread_repository.h"
#include "features/chat/chat_logging.h"
#include "features/chat/timeline/chat_rows.h"
#include "utils/row_values.h"

#include <QJsonObject>
#include <QPointer>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

// The first of the values that is present (neither absent nor null), as trimmed text.
QString firstPresent(std::initializer_list<QVariant> values, const QString& fallback)
{
    for (const QVariant& value : values) {
        if (!isMissing(value))
            return textValue(value).trimmed();
    }
    return fallback;
}

QVariantMap authorOf(const QVariantMap& comment)
{
    return objectOf(comment.value(u"profiles"_s));
}

QList<KeyedRowModel::Field> commentFields()
{
    const auto text = [](const QVariantMap& row) { return textOf(row.value(u"comment_text"_s)); };
    return {
        {"authorName", [](const QVariantMap& row) { return threadAuthorName(row); }},
        {"avatarUrl",
         [](const QVariantMap& row) {
             return textOf(authorOf(row).value(u"avatar_url"_s)).trimmed();
         }},
        {"initial",
         [](const QVariantMap& row) {
             const QString username = threadAuthorUsername(row);
             return username.isEmpty() ? QString() : username.left(1).toUpper();
         }},
        {"replyTo",
         [](const QVariantMap& row) { return textOf(row.value(u"reply_to_username"_s)); }},
        {"isPicture", [text](const QVariantMap& row) { return isPictureComment(text(row)); }},
        {"text", text},
    };
}

} // namespace

bool threadAdminOnly(const QVariantMap& row)
{
    const QVariant own = row.value(u"thread_admin_only"_s);
    if (!isMissing(own))
        return isTrueFlag(own);
    return isTrueFlag(metadataFor(row).value(u"thread_admin_only"_s));
}

bool canCommentInThread(bool adminOnly, const QString& myRole)
{
    return !adminOnly || myRole == u"owner"_s || myRole == u"admin"_s;
}

QString threadHeaderPicture(const QVariantMap& row)
{
    const QVariantMap meta = metadataFor(row);
    return firstPresent(
        {row.value(u"thumbnail_url"_s), meta.value(u"thumbnail_url"_s), row.value(u"media_url"_s)},
        {});
}

QString threadHeaderTitle(const QVariantMap& row)
{
    const QVariantMap meta = metadataFor(row);
    return firstPresent(
        {row.value(u"message_text"_s), meta.value(u"external_title"_s), meta.value(u"filename"_s)},
        u"Moment Drop"_s);
}

QString threadAuthorUsername(const QVariantMap& comment)
{
    return textOf(authorOf(comment).value(u"username"_s));
}

QString threadAuthorName(const QVariantMap& comment)
{
    const QString username = threadAuthorUsername(comment);
    return username.isEmpty() ? u"Member"_s : username;
}

bool isPictureComment(const QString& text)
{
    return text.startsWith(u"http://"_s) || text.startsWith(u"https://"_s);
}

ChatThread::ChatThread(QObject* parent) : ServicesUser(parent), m_comments(commentFields()) {}

QString ChatThread::headerTitle() const
{
    return m_headerTitle.isEmpty() ? u"Drop Moment"_s : m_headerTitle;
}

QString ChatThread::replyBanner() const
{
    return m_replyTarget.isEmpty() ? QString()
                                   : u"Replying to @"_s + threadAuthorName(m_replyTarget);
}

bool ChatThread::open(const QVariantMap& row)
{
    const QString id = textOf(row.value(u"id"_s));
    if (id.isEmpty())
        return false;
    m_messageId = id;
    m_adminOnly = threadAdminOnly(row);
    m_headerPicture = threadHeaderPicture(row);
    m_headerTitle = threadHeaderTitle(row);
    m_draftKey = {m_me, m_communityId, id};
    const ComposerDrafts* drafts = ComposerDrafts::of(m_services);
    const ComposerDraft draft = drafts ? drafts->draft(m_draftKey) : ComposerDraft{};
    m_draftText = draft.text;
    m_replyTarget = draft.replyingTo;
    m_comments.setRows({});
    Q_EMIT opened();
    Q_EMIT contextChanged();
    Q_EMIT replyTargetChanged();
    reload();
    return true;
}

void ChatThread::reload()
{
    read();
}

void ChatThread::setReplyTarget(const QVariantMap& comment)
{
    m_replyTarget = comment;
    keepDraft();
    Q_EMIT replyTargetChanged();
    reload();
}

void ChatThread::clearReplyTarget()
{
    if (m_replyTarget.isEmpty())
        return;
    m_replyTarget.clear();
    keepDraft();
    Q_EMIT replyTargetChanged();
    reload();
}

void ChatThread::keepText(const QString& text)
{
    m_draftText = text;
    keepDraft();
}

void ChatThread::keepDraft()
{
    if (ComposerDrafts* drafts = ComposerDrafts::of(m_services))
        drafts->keep(m_draftKey, {m_draftText, m_replyTarget});
}

bool ChatThread::postText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    post(trimmed, text);
    return true;
}

void ChatThread::postGif(const QString& url)
{
    if (!url.trimmed().isEmpty())
        post(url, {});
}

QJsonObject ChatThread::commentRow(const QString& commentText) const
{
    QJsonObject row{{u"message_id"_s, m_messageId},
                    {u"community_id"_s, m_communityId},
                    {u"sender_id"_s, m_me.isEmpty() ? QJsonValue() : QJsonValue(m_me)},
                    {u"comment_text"_s, commentText}};
    // Only an answer names the answered comment's author.
    if (!m_replyTarget.isEmpty())
        row.insert(u"reply_to_username"_s, threadAuthorUsername(m_replyTarget));
    return row;
}

QCoro::Task<void> ChatThread::read()
{
    const quint64 generation = ++m_readGeneration;
    const QString messageId = m_messageId;
    if (messageId.isEmpty())
        co_return;
    m_loading = true;
    Q_EMIT loadingChanged();
    QPointer<ChatThread> self(this);
    const auto answer = co_await ThreadRepository(m_services).threadComments(messageId);
    if (!self || generation != m_readGeneration)
        co_return;
    m_loading = false;
    Q_EMIT loadingChanged();
    if (!answer.ok())
        qCWarning(lcChat).noquote()
            << "[Thread] comments read failed:" << answer.error().toString();
    // A failed read shows the empty list.
    m_comments.setRows(answer.ok() ? answer.value() : QVariantList());
}

QCoro::Task<bool> ChatThread::post(QString commentText, QString typedText)
{
    // A copy: the mark below is made also when the drawer closed meanwhile.
    const ServicesContext services = m_services;
    const QString messageId = m_messageId;
    const bool gif = typedText.isEmpty();
    const QString logPrefix =
        gif ? u"Failed to post GIF comment: "_s : u"Failed to post comment: "_s;
    QJsonObject row = commentRow(commentText);
    QJsonObject failedWithoutId = m_failedRow;
    const QJsonValue failedId = failedWithoutId.take(u"id"_s);
    row.insert(u"id"_s, failedWithoutId == row ? failedId : QJsonValue(newRowId()));
    QPointer<ChatThread> self(this);
    const auto stored = co_await ThreadRepository(services).insertThreadComment(row);
    if (self)
        m_failedRow = stored.ok() ? QJsonObject() : row;
    if (!stored.ok()) {
        qCWarning(lcChat).noquote() << logPrefix + stored.error().toString();
        // The reply target stays; the text goes back to the field.
        if (self && messageId == m_messageId)
            Q_EMIT postFailed(typedText, u"Could not post the comment."_s);
        co_return false;
    }

    // The comment is stored: a failed mark is logged, and the comment shows all the same.
    const auto marked = co_await ThreadRepository(services).markThread(messageId);
    if (!marked.ok())
        qCWarning(lcChat).noquote() << logPrefix + marked.error().toString();
    else if (marked.value().isEmpty())
        qCWarning(lcChat).noquote() << logPrefix + u"has_thread was not set on "_s + messageId;
    if (!self || messageId != m_messageId)
        co_return true;
    m_replyTarget.clear();
    keepDraft();
    Q_EMIT replyTargetChanged();
    reload();
    co_return true;
}

} // namespace korvantis::chat
