#pragma once

#include "features/chat/composer/composer_drafts.h"
#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvantis::chat {

// --- Rules of a message's thread (pure) --------------------------------------------------------

// Commenting is limited to admins: the row's thread_admin_only is the boolean true, or, when the
// row holds no value for it, the metadata's is.
bool threadAdminOnly(const QVariantMap& row);
// The owner and admins comment everywhere; others only where the thread is not admin-only.
bool canCommentInThread(bool adminOnly, const QString& myRole);
// The header's picture: the row's thumbnail_url, the metadata's, the row's media_url (the first
// present one, trimmed); "" when none.
QString threadHeaderPicture(const QVariantMap& row);
// The header's title: the row's message_text, the metadata's external_title, its filename
// (the first present one, trimmed), else "Moment Drop".
QString threadHeaderTitle(const QVariantMap& row);
// The embedded author's username of a thread row ("" when missing).
QString threadAuthorUsername(const QVariantMap& comment);
// The name shown for a comment's author and in the reply banner: the username, else "Member".
QString threadAuthorName(const QVariantMap& comment);
// A comment that is a web address shows as a picture (GIF or not).
bool isPictureComment(const QString& text);

// One open thread drawer: the parent message, who may comment, the comments (read anew after
// every post and every change of the reply target), the reply target and the posts. Comments
// are rows of message_threads; posting one marks the parent with has_thread. A re-read changes
// only the comments that differ, so the list keeps its delegates and its scroll place.
class ChatThread : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    // Set by the opener before open().
    Q_PROPERTY(QString communityId MEMBER m_communityId NOTIFY contextChanged)
    Q_PROPERTY(QString me MEMBER m_me NOTIFY contextChanged)
    Q_PROPERTY(QString myRole MEMBER m_myRole NOTIFY contextChanged)

    Q_PROPERTY(QString messageId READ messageId NOTIFY opened)
    Q_PROPERTY(bool adminOnly READ adminOnly NOTIFY opened)
    Q_PROPERTY(bool canComment READ canComment NOTIFY contextChanged)
    Q_PROPERTY(QString headerPicture READ headerPicture NOTIFY opened)
    // The title as shown: "Drop Moment" when the computed title is empty.
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY opened)
    // Oldest first. Roles: row (the thread row), key, authorName, avatarUrl, initial, replyTo,
    // isPicture, text.
    Q_PROPERTY(korvantis::KeyedRowModel* comments READ comments CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QVariantMap replyTarget READ replyTarget NOTIFY replyTargetChanged)
    // "Replying to @name" while a reply target is set.
    Q_PROPERTY(QString replyBanner READ replyBanner NOTIFY replyTargetChanged)
    // The text this account left unsent in the thread, for the field when it opens.
    Q_PROPERTY(QString draftText READ draftText NOTIFY opened)

public:
    explicit ChatThread(QObject* parent = nullptr);

    // The application's unless set (tests give a local backend).
    void setServices(ServicesContext services) override { m_services = std::move(services); }

    QString messageId() const { return m_messageId; }
    bool adminOnly() const { return m_adminOnly; }
    bool canComment() const { return canCommentInThread(m_adminOnly, m_myRole); }
    QString headerPicture() const { return m_headerPicture; }
    QString headerTitle() const;
    KeyedRowModel* comments() { return &m_comments; }
    bool loading() const { return m_loading; }
    QVariantMap replyTarget() const { return m_replyTarget; }
    QString replyBanner() const;
    QString draftText() const { return m_draftText; }

    // Takes the parent message row, the reply target this account left unsent in its thread,
    // and reads its comments; false (nothing changes) when the row has no id.
    Q_INVOKABLE bool open(const QVariantMap& row);
    // The field's text changed: it is kept, with the reply target, as the thread's draft.
    Q_INVOKABLE void keepText(const QString& text);
    Q_INVOKABLE void reload();
    Q_INVOKABLE void setReplyTarget(const QVariantMap& comment);
    Q_INVOKABLE void clearReplyTarget();
    // Posts the trimmed text; false when there is nothing to post (the field keeps its text).
    Q_INVOKABLE bool postText(const QString& text);
    Q_INVOKABLE void postGif(const QString& url);

    // The work behind the invokables, for tests to await.
    QCoro::Task<void> read();
    // True when the comment was stored.
    QCoro::Task<bool> post(QString commentText, QString typedText);

Q_SIGNALS:
    void contextChanged();
    void opened();
    void loadingChanged();
    void replyTargetChanged();
    // A post was not stored: the typed text ("" for a GIF) goes back to the field.
    void postFailed(const QString& typedText, const QString& message);

private:
    QJsonObject commentRow(const QString& commentText) const;
    void keepDraft();

    ServicesContext m_services;
    QString m_communityId;
    QString m_me;
    QString m_myRole;
    QString m_messageId;
    bool m_adminOnly = false;
    QString m_headerPicture;
    QString m_headerTitle;
    KeyedRowModel m_comments;
    bool m_loading = false;
    quint64 m_readGeneration = 0;
    QVariantMap m_replyTarget;
    // The last post that failed, with its row id: posted again unchanged, it keeps the id, so
    // that a try stored despite its lost answers is not stored twice.
    QJsonObject m_failedRow;
    DraftKey m_draftKey; // the open thread's, as the account that opened it
    QString m_draftText;
};

} // namespace korvantis::chat
