/*
 * Keeps chat sends from the moment they are tracked until they are stored, so that a failed one
 * can be shown, retried or thrown away, also after a restart. track() enters a send under its
 * local id, and the signals of MessageSender then erase the entry or mark it failed. Listing,
 * retrying and removing work on failed entries alone, while forgetAccount() clears an account's
 * entries in whatever state they are. After a change, save() rewrites the account's whole list,
 * and the constructor reads the lists back with their sends marked failed.
 */
#include "features/chat/composer/unsent_messages.h"

#include "features/chat/composer/message_sender.h"
#include "features/chat/timeline/timeline_merge.h"
#include "services_context.h"

#include <QFile>
#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

// A send as it is written to disk: its kind and its fields.
QVariantMap fieldsOf(const UnsentMessages::Send& send)
{
    // The kind tag written in each branch is what sendOf() chooses by, and the keys must match on
    // both sides: a key renamed here alone reads back as an empty value.
    return std::visit(
        [](const auto& kind) -> QVariantMap {
            using Kind = std::decay_t<decltype(kind)>;
            QVariantMap fields{{u"communityId"_s, kind.communityId},
                               {u"senderId"_s, kind.senderId}};
            if constexpr (std::is_same_v<Kind, TextSend>) {
                fields.insert({{u"kind"_s, u"text"_s},
                               {u"text"_s, kind.text},
                               {u"replyToId"_s, kind.replyToId},
                               {u"rowId"_s, kind.rowId}});
            } else if constexpr (std::is_same_v<Kind, AttachmentSend>) {
                fields.insert({{u"kind"_s, u"attachment"_s},
                               {u"mediaUrl"_s, kind.mediaUrl},
                               {u"type"_s, kind.type},
                               {u"text"_s, kind.text},
                               {u"metadata"_s, kind.metadata},
                               {u"replyToId"_s, kind.replyToId},
                               {u"rowId"_s, kind.rowId}});
            } else if constexpr (std::is_same_v<Kind, FileSend>) {
                // The upload answer is copied entry by entry into a map of variants, a form the
                // JSON conversion in save() can nest. sendOf() turns the values back into strings.
                QVariantMap uploaded;
                for (auto it = kind.uploaded.cbegin(); it != kind.uploaded.cend(); ++it)
                    uploaded.insert(it.key(), it.value());
                fields.insert({{u"kind"_s, u"file"_s},
                               {u"localPath"_s, kind.localPath},
                               {u"fileName"_s, kind.fileName},
                               {u"messageType"_s, kind.messageType},
                               {u"sizeBytes"_s, kind.sizeBytes},
                               {u"caption"_s, kind.caption},
                               {u"replyToId"_s, kind.replyToId},
                               {u"rowId"_s, kind.rowId},
                               {u"uploaded"_s, uploaded}});
            } else if constexpr (std::is_same_v<Kind, BundleSend>) {
                fields.insert({{u"kind"_s, u"bundle"_s},
                               {u"localPaths"_s, kind.localPaths},
                               {u"caption"_s, kind.caption},
                               {u"rowId"_s, kind.rowId},
                               {u"items"_s, kind.items}});
            } else if constexpr (std::is_same_v<Kind, VoiceSend>) {
                fields.insert({{u"kind"_s, u"voice"_s},
                               {u"url"_s, kind.url},
                               {u"durationSeconds"_s, kind.durationSeconds},
                               {u"sizeBytes"_s, kind.sizeBytes},
                               {u"replyToId"_s, kind.replyToId},
                               {u"rowId"_s, kind.rowId},
                               {u"localPath"_s, kind.localPath}});
            } else {
                // Takes whatever kind is not named above. A new kind of send needs its own branch
                // here and one in sendOf(), or its records are dropped on the next start. The row
                // id has no field of its own here because it lies inside the row, where rowIdOf()
                // looks for it.
                fields.insert({{u"kind"_s, u"structured"_s},
                               {u"row"_s, kind.row},
                               {u"eventRow"_s, kind.eventRow}});
            }
            return fields;
        },
        send);
}

// The send written as `fields`; none for what this does not write.
std::optional<UnsentMessages::Send> sendOf(const QVariantMap& fields)
{
    // A missing key gives an invalid variant and so an empty string, which means that absent and
    // empty text fields read alike.
    const auto text = [&](const QString& key) { return fields.value(key).toString(); };
    const QString kind = text(u"kind"_s);
    const QString community = text(u"communityId"_s);
    const QString sender = text(u"senderId"_s);
    // Both are required of every kind: restore() compares the sender with the account, and the
    // entry is filed by its community.
    if (community.isEmpty() || sender.isEmpty())
        return std::nullopt;
    // The values are given by position and are nearly all strings, so two swapped ones would still
    // compile. Keep them in the order of the struct's members.
    if (kind == u"text"_s)
        return TextSend{community, sender, text(u"text"_s), text(u"replyToId"_s), text(u"rowId"_s)};
    if (kind == u"attachment"_s)
        return AttachmentSend{community,
                              sender,
                              text(u"mediaUrl"_s),
                              text(u"type"_s),
                              text(u"text"_s),
                              fields.value(u"metadata"_s).toMap(),
                              text(u"replyToId"_s),
                              text(u"rowId"_s)};
    if (kind == u"file"_s) {
        UploadAnswer uploaded;
        const QVariantMap answer = fields.value(u"uploaded"_s).toMap();
        for (auto it = answer.cbegin(); it != answer.cend(); ++it)
            uploaded.insert(it.key(), it.value().toString());
        // The size is read as 64 bits because a file of 3,000,000,000 bytes is beyond the
        // 2,147,483,647 an int can hold.
        return FileSend{community,
                        sender,
                        text(u"localPath"_s),
                        text(u"fileName"_s),
                        text(u"messageType"_s),
                        fields.value(u"sizeBytes"_s).toLongLong(),
                        text(u"caption"_s),
                        text(u"replyToId"_s),
                        text(u"rowId"_s),
                        uploaded};
    }
    if (kind == u"bundle"_s)
        return BundleSend{
            community,          sender,           fields.value(u"localPaths"_s).toStringList(),
            text(u"caption"_s), text(u"rowId"_s), fields.value(u"items"_s).toList()};
    if (kind == u"voice"_s)
        return VoiceSend{community,
                         sender,
                         text(u"url"_s),
                         fields.value(u"durationSeconds"_s).toInt(),
                         fields.value(u"sizeBytes"_s).toLongLong(),
                         text(u"replyToId"_s),
                         text(u"rowId"_s),
                         text(u"localPath"_s)};
    if (kind == u"structured"_s)
        return StructuredSend{community, sender, fields.value(u"row"_s).toMap(),
                              fields.value(u"eventRow"_s).toMap()};
    // An unknown or missing kind gives no send, and restore() then skips that record while the
    // others still load.
    return std::nullopt;
}

} // namespace

// Gives the instance shared through the services, or null when there is no MessageSender, since
// without its signals no entry would ever be settled.
UnsentMessages* UnsentMessages::of(const ServicesContext& services)
{
    MessageSender* sender = MessageSender::of(services);
    if (!sender)
        return nullptr;
    // Without a data folder the path stays empty; adding the suffix regardless would point to
    // "/unsent" at the root of the file system.
    const QString folder = services.dataFolder();
    return services.shared<UnsentMessages>([sender, &folder] {
        return std::make_unique<UnsentMessages>(sender, folder.isEmpty() ? QString()
                                                                         : folder + u"/unsent"_s);
    });
}

// Restores first and connects afterwards, so the entries of the last run are in place before a
// signal can look for them.
UnsentMessages::UnsentMessages(MessageSender* sender, QString folder) : m_files(std::move(folder))
{
    const QHash<QString, QJsonArray> kept = m_files.readAll();
    for (auto file = kept.cbegin(); file != kept.cend(); ++file) {
        for (const QJsonValue& record : file.value())
            restore(file.key(), record.toObject());
    }
    const auto stored = [this](const QString&, const QString& localId) { markStored(localId); };
    // Signals are matched by local id alone, across accounts, so an id must be unique among all
    // entries. A failure of a send that was not tracked finds no entry and is ignored.
    const auto failed = [this](const QString&, const QString& localId) {
        // Passes a copy of the send, because markFailed() writes to the same entry and its
        // argument should not refer to what is being overwritten.
        if (const auto it = m_entries.constFind(localId); it != m_entries.cend())
            markFailed(localId, Send(it->send));
    };
    connect(sender, &MessageSender::textStored, this, stored);
    connect(sender, &MessageSender::attachmentStored, this, stored);
    connect(sender, &MessageSender::structuredStored, this, stored);
    connect(sender, &MessageSender::textFailed, this, failed);
    connect(sender, &MessageSender::attachmentFailed, this, failed);
    connect(sender, &MessageSender::structuredFailed, this, failed);
}

void UnsentMessages::markStored(const QString& localId)
{
    const auto it = m_entries.constFind(localId);
    if (it == m_entries.cend())
        return;
    // Copied before the erase, which destroys the entry that holds it; save() still needs the
    // account afterwards.
    const QString accountId = it->accountId;
    m_entries.erase(it);
    save(accountId);
}

// Drops entries whose rows are known to be stored, even if they were marked failed. With rowIds
// {"r1"}, a failed text with row id "r1" goes, and one without a row id stays.
void UnsentMessages::forgetStored(const QString& accountId, const QSet<QString>& rowIds)
{
    const qsizetype before = m_entries.size();
    m_entries.removeIf([&](const auto& entry) {
        return entry.value().accountId == accountId && rowIds.contains(rowIdOf(entry.value().send));
    });
    // Entries only ever leave here, so an equal size means nothing changed and the write can be
    // skipped.
    if (m_entries.size() != before)
        save(accountId);
}

QString UnsentMessages::rowIdOf(const Send& send)
{
    // Every branch must return the same type for std::visit to compile, so the structured row's id
    // is turned into a string like the others.
    return std::visit(
        [](const auto& kind) {
            if constexpr (std::is_same_v<std::decay_t<decltype(kind)>, StructuredSend>)
                return kind.row.value(u"id"_s).toString();
            else
                return kind.rowId;
        },
        send);
}

void UnsentMessages::markFailed(const QString& localId, const Send& send)
{
    const auto it = m_entries.find(localId);
    // A second failure of the same send ends here, so failed() goes out once per attempt; retry()
    // clears the flag and opens the way for the next.
    if (it == m_entries.end() || it->failed)
        return;
    it->send = send;
    it->failed = true;
    it->copy = markedFailed(it->copy, true);
    save(it->accountId);
    // Comes after the save, so that listeners hear of a failure once it has been recorded.
    Q_EMIT failed(it->accountId, it->communityId, it->copy);
}

// Enters the send as running, replacing an entry with the same local id. It is saved at once,
// before the outcome is known: if the process ends in the middle, restore() finds the record and
// offers it as failed.
void UnsentMessages::track(const QString& accountId, const QString& localId, const Send& send,
                           const QVariantMap& copy)
{
    const QString communityId = std::visit([](const auto& kind) { return kind.communityId; }, send);
    // The copy knows its row: when that arrives stored, it takes the copy's place.
    QVariantMap kept = markedFailed(copy, false);
    if (const QString rowId = rowIdOf(send); !rowId.isEmpty())
        kept.insert(CopyRowIdKey, rowId);
    m_entries.insert(localId, {accountId, communityId, send, kept, false});
    save(accountId);
}

// Returns the copies in the hash's order, which is unspecified and can differ between runs; a
// caller that needs them by time has to sort.
QList<QVariantMap> UnsentMessages::failedCopies(const QString& accountId,
                                                const QString& communityId) const
{
    QList<QVariantMap> copies;
    for (const Entry& entry : m_entries) {
        if (entry.failed && entry.accountId == accountId && entry.communityId == communityId)
            copies.append(entry.copy);
    }
    return copies;
}

// Hands back the send and its copy without starting anything. The entry stays under the same local
// id, so the new attempt has to use that id for the sender's signals to reach it. A send still
// running gives none, which prevents a second attempt alongside the first.
std::optional<UnsentMessages::Unsent> UnsentMessages::retry(const QString& accountId,
                                                            const QString& localId)
{
    const auto it = m_entries.find(localId);
    if (it == m_entries.end() || !it->failed || it->accountId != accountId)
        return std::nullopt;
    it->failed = false;
    it->copy = markedFailed(it->copy, false);
    save(accountId);
    return Unsent{it->send, it->copy};
}

// Refuses a send that is still running, because its recording may yet be needed. The file is
// deleted before the entry is erased, since the entry holds its path.
bool UnsentMessages::remove(const QString& accountId, const QString& localId)
{
    const auto it = m_entries.constFind(localId);
    if (it == m_entries.cend() || !it->failed || it->accountId != accountId)
        return false;
    // The recording is ours; picked files are the user's and stay.
    if (const auto* voice = std::get_if<VoiceSend>(&it->send); voice && !voice->localPath.isEmpty())
        QFile::remove(voice->localPath);
    m_entries.erase(it);
    save(accountId);
    return true;
}

void UnsentMessages::forgetAccount(const QString& accountId)
{
    m_entries.removeIf([&](const auto& entry) {
        if (entry.value().accountId != accountId)
            return false;
        // The recordings are ours, as in remove().
        if (const auto* voice = std::get_if<VoiceSend>(&entry.value().send);
            voice && !voice->localPath.isEmpty())
            QFile::remove(voice->localPath);
        return true;
    });
    // Removes the account's stored list as a whole instead of saving an empty one.
    m_files.remove(accountId);
}

// Rebuilds one entry from its record and neither saves nor signals. The first record with a given
// local id wins, and later ones are skipped.
void UnsentMessages::restore(const QString& accountId, const QJsonObject& record)
{
    const QString localId = record.value(u"localId"_s).toString();
    const std::optional<Send> send = sendOf(record.value(u"send"_s).toObject().toVariantMap());
    // Another account's send, or one written wrong, stays out.
    if (localId.isEmpty() || !send ||
        std::visit([](const auto& kind) { return kind.senderId; }, *send) != accountId ||
        m_entries.contains(localId))
        return;
    const QString communityId =
        std::visit([](const auto& kind) { return kind.communityId; }, *send);
    // Whatever it was doing when the process ended, it is not running now.
    const QVariantMap copy = markedFailed(record.value(u"copy"_s).toObject().toVariantMap(), true);
    m_entries.insert(localId, {accountId, communityId, *send, copy, true});
}

// Writes all of the account's entries, running ones included, so an entry missing from the list is
// thereby gone from disk.
void UnsentMessages::save(const QString& accountId) const
{
    if (!m_files.onDisk())
        return;
    QJsonArray records;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it->accountId != accountId)
            continue;
        // The failed state has no key of its own, because restore() sets it for every record
        // whatever it was.
        records.append(QJsonObject{{u"localId"_s, it.key()},
                                   {u"send"_s, QJsonObject::fromVariantMap(fieldsOf(it->send))},
                                   {u"copy"_s, QJsonObject::fromVariantMap(it->copy)}});
    }
    m_files.write(accountId, records);
}

// Works on its own copy of the map and returns it. Clearing removes the key instead of storing
// false, so a copy that has not failed carries no trace of the mark.
QVariantMap UnsentMessages::markedFailed(QVariantMap copy, bool failed)
{
    if (failed)
        copy.insert(u"__send_failed"_s, true);
    else
        copy.remove(u"__send_failed"_s);
    return copy;
}

} // namespace korvantis::chat
