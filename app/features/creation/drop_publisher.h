#pragma once

#include "data/drop_rows.h"
#include "data/story_upload_client.h"
#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace korvantis {

// Publishes one drop: a file drop (uploads one file at a time, completes the first uploaded
// file's row into the drop, its asset rows, the announcing message) or a text or link drop from
// the editor's payload (the drop row, its one asset row, the message). A step that fails after
// something was written takes back every row this publish wrote before it ends, so a retry
// never leaves orphans; a drop the creator asked to lock is not published unlocked.
class DropPublisher
{
public:
    struct Target
    {
        QString communityId;
        QString communityName;
        std::optional<QString> profileId; // the opener's active profile
    };
    struct PickedFile
    {
        QString path;
        QString caption; // trimmed
    };
    struct Outcome
    {
        std::optional<QVariantMap> message; // the inserted message row on success
        QString userMessage;                // the snack bar text of a failure; may be empty
    };
    // File `index` of the picked list: how far its upload is, or that it failed.
    using FileProgress = std::function<void(int index, qint64 sent, qint64 total)>;
    using FileFailed = std::function<void(int index)>;

    static const QString NoUserMessage;
    static const QString NoUploadMessage;
    static const QString LockNotStoredMessage;
    static const QString PublishFailedMessage;

    explicit DropPublisher(ServicesContext services);

    // The profile id when not blank, else the session's user, else the first saved account.
    QCoro::Task<std::optional<QString>> resolveUserId(std::optional<QString> profileId) const;

    QCoro::Task<Outcome> publishFiles(Target target, droprows::PublishedValues values,
                                      QList<PickedFile> files, QString thumbnailFile,
                                      FileProgress progress = {}, FileFailed failed = {});
    QCoro::Task<Outcome> publishEditorDrop(Target target, droprows::PublishedValues values,
                                           QVariantMap payload, QString thumbnailFile);

private:
    QCoro::Task<QString> uploadThumbnail(QString path) const;
    // False when the limit could not be stored (no session, a refused write).
    QCoro::Task<bool> storeUnlockLimit(QString momentId, int limit, QString posterId) const;
    // Takes back the rows of a failed publish; logs when that fails too.
    QCoro::Task<void> withdraw(QStringList momentIds) const;
    void announce(const Target& target, const QVariantMap& row) const;

    ServicesContext m_services;
    StoryUploadClient m_uploads;
};

} // namespace korvantis
