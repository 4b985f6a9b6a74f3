/*
 * Holds the state of one message report and sends it to the backend. open() takes the ids from a
 * row and resets the reason; submit() passes the details to send(), which inserts the row and
 * announces the outcome through finished(). The current user and community must be set beforehand,
 * and a flag held during the insert keeps a second one from starting.
 */
#include "features/chat/screen/message_report.h"

#include "data/keyed_insert.h"
#include "data/message_repository.h"
#include "features/chat/chat_logging.h"
#include "features/chat/timeline/chat_rows.h"

#include <QJsonObject>
#include <QPointer>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

QString reportReasonLabel(const QString& code)
{
    // Works on a copy, as replace() changes the string in place: hate_speech becomes HATE SPEECH.
    return QString(code).replace(u'_', u' ').toUpper();
}

MessageReport::MessageReport(QObject* parent) : ServicesUser(parent), m_reason(reasons().first()) {}

QStringList MessageReport::reasons()
{
    // The order matters: the first code is the default reason.
    return {u"harassment"_s, u"spam"_s, u"hate_speech"_s, u"misinformation"_s, u"other"_s};
}

void MessageReport::setReason(const QString& code)
{
    // Unknown codes are ignored, so the stored category is one of reasons().
    if (code == m_reason || !reasons().contains(code))
        return;
    m_reason = code;
    Q_EMIT reasonChanged();
}

void MessageReport::open(const QVariantMap& row)
{
    m_messageId = textOf(row.value(u"id"_s));
    m_senderId = textOf(row.value(u"sender_id"_s));
    m_reason = reasons().first();
    m_rowId = newRowId();
    // Sent after the fields are set, since it is the notify signal of both ids.
    Q_EMIT opened();
    Q_EMIT reasonChanged();
}

void MessageReport::submit(const QString& details)
{
    if (!m_submitting)
        send(details);
}

QJsonObject MessageReport::reportRow(const QString& details) const
{
    return {{u"id"_s, m_rowId},
            {u"reporter_id"_s, m_me},
            {u"reported_user_id"_s, m_senderId},
            {u"content_type"_s, u"community_message"_s},
            {u"content_id"_s, m_messageId},
            {u"community_id"_s, m_communityId},
            {u"category"_s, m_reason},
            {u"custom_note"_s, details.trimmed()}};
}

QCoro::Task<bool> MessageReport::send(QString details)
{
    if (m_submitting)
        co_return false;
    // Set before the first wait, so a second call already sees it.
    m_submitting = true;
    Q_EMIT submittingChanged();

    QPointer<MessageReport> self(this);
    // Without a current user nothing is inserted, and nothing is claimed to be sent.
    supabase::Result<void> stored =
        supabase::Error::make(supabase::ErrorKind::Validation, u"no current user"_s);
    if (!m_me.isEmpty()) {
        const QJsonObject row = reportRow(details);
        // The temporary repository lives until the whole awaited expression is done.
        stored = co_await MessageRepository(m_services).insertReport(row);
    }
    // Uses only local values, so it may precede the check that this object still exists.
    if (!stored.ok())
        qCWarning(lcChat).noquote() << "[Report] insert error:" << stored.error().toString();
    if (!self)
        co_return stored.ok();
    // Reset before finished(), so that a handler can submit again at once.
    m_submitting = false;
    Q_EMIT submittingChanged();
    Q_EMIT finished(stored.ok(), stored.ok() ? ThanksText : FailedText);
    co_return stored.ok();
}

} // namespace korvantis::chat
