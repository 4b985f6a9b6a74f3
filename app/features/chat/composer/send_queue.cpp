/*
 * Keeps a record of unsent messages in m_entries, keyed by local id, and mirrors it into one file
 * per account. track() adds a running entry; markStored() or forgetStored() ends it, and
 * markFailed() turns it into a failed one, which retry() sets running again and remove() deletes.
 * The sender's signals, connected in the constructor, drive some of these steps. A change is
 * written to the account's file before listeners are told. eachField() and KindName define the
 * file format for both directions, and the constructor reads the files back through restore().
 */
#include "features/chat/composer/send_queue.h"

#include "features/chat/composer/message_sender.h"
#include "features/chat/timeline/timeline_merge.h"
#include "services_context.h"

#include <QFile>
#include <QJsonArray>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

using Send = SendQueue::Send;

// The fields of each kind of send, as it is written to disk and read back: `each(key, member)`
// for every member, so that writing and reading cannot drift apart.
template <typename Each> void eachField(TextSend& send, Each&& each)
{
    // The keys are the file format. After a rename, records already on disk have no value under
    // the new key, and read() gives that member a default one.
    each(u"communityId"_s, send.communityId);
    each(u"senderId"_s, send.senderId);
    each(u"text"_s, send.text);
    each(u"replyToId"_s, send.replyToId);
    each(u"rowId"_s, send.rowId);
}

template <typename Each> void eachField(AttachmentSend& send, Each&& each)
{
    each(u"communityId"_s, send.communityId);
    each(u"senderId"_s, send.senderId);
    each(u"mediaUrl"_s, send.mediaUrl);
    each(u"type"_s, send.type);
    each(u"text"_s, send.text);
    each(u"metadata"_s, send.metadata);
    each(u"replyToId"_s, send.replyToId);
    each(u"rowId"_s, send.rowId);
}

template <typename Each> void eachField(FileSend& send, Each&& each)
{
    each(u"communityId"_s, send.communityId);
    each(u"senderId"_s, send.senderId);
    each(u"localPath"_s, send.localPath);
    each(u"fileName"_s, send.fileName);
    each(u"messageType"_s, send.messageType);
    each(u"sizeBytes"_s, send.sizeBytes);
    each(u"caption"_s, send.caption);
    each(u"replyToId"_s, send.replyToId);
    each(u"rowId"_s, send.rowId);
    each(u"uploaded"_s, send.uploaded);
}

template <typename Each> void eachField(BundleSend& send, Each&& each)
{
    each(u"communityId"_s, send.communityId);
    each(u"senderId"_s, send.senderId);
    each(u"localPaths"_s, send.localPaths);
    each(u"caption"_s, send.caption);
    each(u"rowId"_s, send.rowId);
    each(u"items"_s, send.items);
}

template <typename Each> void eachField(VoiceSend& send, Each&& each)
{
    each(u"communityId"_s, send.communityId);
    each(u"senderId"_s, send.senderId);
    each(u"url"_s, send.url);
    each(u"durationSeconds"_s, send.durationSeconds);
    each(u"sizeBytes"_s, send.sizeBytes);
    each(u"replyToId"_s, send.replyToId);
    each(u"rowId"_s, send.rowId);
    each(u"localPath"_s, send.localPath);
}

template <typename Each> void eachField(StructuredSend& send, Each&& each)
{
    each(u"communityId"_s, send.communityId);
    each(u"senderId"_s, send.senderId);
    each(u"row"_s, send.row);
    each(u"eventRow"_s, send.eventRow);
}

template <typename Each> void eachField(MiniSend& send, Each&& each)
{
    each(u"id"_s, send.id);
    each(u"accountId"_s, send.accountId);
    each(u"chatId"_s, send.chatId);
    each(u"receiverId"_s, send.receiverId);
    each(u"text"_s, send.text);
    each(u"type"_s, send.type);
    each(u"mediaUrl"_s, send.mediaUrl);
    each(u"localFile"_s, send.localFile);
    each(u"metadata"_s, send.metadata);
}

// The name a kind is written under.
template <typename Kind> constexpr char16_t KindName[] = u"";
// These names stay in files between runs. If one changes, sendOf() no longer recognises the older
// records, restore() leaves them out, and the next save() for that account writes the file without
// them.
template <> constexpr char16_t KindName<TextSend>[] = u"text";
template <> constexpr char16_t KindName<AttachmentSend>[] = u"attachment";
template <> constexpr char16_t KindName<FileSend>[] = u"file";
template <> constexpr char16_t KindName<BundleSend>[] = u"bundle";
template <> constexpr char16_t KindName<VoiceSend>[] = u"voice";
template <> constexpr char16_t KindName<StructuredSend>[] = u"structured";
template <> constexpr char16_t KindName<MiniSend>[] = u"mini";

// Turns the answer into a QVariantMap, which QJsonObject::fromVariantMap() can store as an object.
// As a non-template overload it wins over the general written() for this type.
QVariant written(const UploadAnswer& answer)
{
    QVariantMap map;
    for (auto it = answer.cbegin(); it != answer.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

template <typename Value> QVariant written(const Value& value)
{
    return QVariant::fromValue(value);
}

// Each value comes back as text. Entries are added without clearing, which is enough because
// sendOf() passes a freshly made send.
void read(const QVariant& value, UploadAnswer& answer)
{
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        answer.insert(it.key(), it.value().toString());
}

// A missing or unconvertible value gives a default-constructed member and no error, so a record
// with gaps still loads. A new field needs a type that survives the way through QVariant and JSON
// and back.
template <typename Value> void read(const QVariant& value, Value& member)
{
    member = value.value<Value>();
}

// A send as it is written to disk: its kind and its fields.
QVariantMap fieldsOf(Send send)
{
    // Works on a by-value copy of the send because eachField() wants a changeable reference.
    return std::visit(
        [](auto& kind) {
            QVariantMap fields{
                {u"kind"_s, QString::fromUtf16(KindName<std::decay_t<decltype(kind)>>)}};
            eachField(kind, [&](const QString& key, const auto& member) {
                fields.insert(key, written(member));
            });
            return fields;
        },
        send);
}

// The send written as `fields`; none for a kind this does not know.
template <std::size_t Index = 0> std::optional<Send> sendOf(const QVariantMap& fields)
{
    // Tries the alternatives of Send by index: for "voice", indices 0 to 3 do not match and index
    // 4, VoiceSend, is filled. Running past the last alternative ends the recursion with no send.
    // A type added to the variant is tried without a change here, but needs its own KindName and
    // eachField().
    if constexpr (Index == std::variant_size_v<Send>) {
        return std::nullopt;
    } else {
        using Kind = std::variant_alternative_t<Index, Send>;
        if (fields.value(u"kind"_s).toString() != QString::fromUtf16(KindName<Kind>))
            return sendOf<Index + 1>(fields);
        Kind send{};
        eachField(send, [&](const QString& key, auto& member) { read(fields.value(key), member); });
        return Send(std::move(send));
    }
}

// Whose send it is and in which conversation: a mini chat's send names them its own way.
std::pair<QString, QString> ownerOf(const Send& send)
{
    return std::visit(
        [](const auto& kind) -> std::pair<QString, QString> {
            if constexpr (std::is_same_v<std::decay_t<decltype(kind)>, MiniSend>)
                return {kind.accountId, kind.chatId};
            else
                return {kind.senderId, kind.communityId};
        },
        send);
}

QString accountOf(const Send& send)
{
    return ownerOf(send).first;
}

QString conversationOf(const Send& send)
{
    return ownerOf(send).second;
}

} // namespace

SendQueue* SendQueue::of(const ServicesContext& services)
{
    MessageSender* sender = MessageSender::of(services);
    if (!sender)
        return nullptr;
    const QString folder = services.dataFolder();
    // The factory borrows `folder` by reference, so it must run before this function returns. An
    // empty data folder is passed on as an empty path, since appending to it would give "/unsent"
    // at the root of the file system.
    return services.shared<SendQueue>([sender, &folder] {
        return std::make_unique<SendQueue>(sender,
                                           folder.isEmpty() ? QString() : folder + u"/unsent"_s);
    });
}

SendQueue::SendQueue(MessageSender* sender, QString folder) : m_files(std::move(folder))
{
    // Kept sends are restored before the early return, so they load without a sender too, and
    // before any new send is tracked, so m_lastOrder is already as high as their orders.
    const QHash<QString, QJsonArray> kept = m_files.readAll();
    for (auto file = kept.cbegin(); file != kept.cend(); ++file) {
        for (const QJsonValue& record : file.value())
            restore(file.key(), record.toObject());
    }
    if (!sender)
        return;
    const auto stored = [this](const QString&, const QString& localId) { markStored(localId); };
    // The handler gets no send with the signal, so it takes the one in the entry. It passes a copy
    // because markFailed() assigns to that same entry, and a reference into it would be source and
    // target at once.
    const auto failed = [this](const QString&, const QString& localId) {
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

void SendQueue::track(const QString& accountId, const QString& localId, const Send& send,
                      const QVariantMap& copy)
{
    // The copy knows its row: when that arrives stored, it takes the copy's place.
    QVariantMap kept = markedFailed(copy, false);
    if (const QString rowId = rowIdOf(send); !rowId.isEmpty() && rowId != localId)
        kept.insert(CopyRowIdKey, rowId);
    // A local id that is already present is overwritten, failed flag and order included, since
    // QHash::insert() replaces the value.
    m_entries.insert(localId, {accountId, send, kept, false, ++m_lastOrder});
    save(accountId);
    Q_EMIT runningChanged();
}

void SendQueue::update(const QString& localId, const Send& send, const QVariantMap& copy)
{
    // A failed send is not touched, so a late update cannot take the mark off its copy. No signal
    // follows, as the number of running sends stays the same.
    const auto it = m_entries.find(localId);
    if (it == m_entries.end() || it->failed)
        return;
    it->send = send;
    it->copy = markedFailed(copy, false);
    save(it->accountId);
}

// Also ends an entry already marked failed, so a success that arrives late still clears it.
void SendQueue::markStored(const QString& localId)
{
    const auto it = m_entries.constFind(localId);
    if (it == m_entries.cend())
        return;
    // Copied out first, because erase() destroys the entry it lives in.
    const QString accountId = it->accountId;
    m_entries.erase(it);
    save(accountId);
    Q_EMIT runningChanged();
}

void SendQueue::forgetStored(const QString& accountId, const QSet<QString>& rowIds)
{
    // Matches by row id, not by local id, and takes running and failed sends alike.
    const qsizetype removed = m_entries.removeIf([&](const auto& entry) {
        return entry.value().accountId == accountId && rowIds.contains(rowIdOf(entry.value().send));
    });
    if (removed == 0)
        return;
    save(accountId);
    Q_EMIT runningChanged();
}

QString SendQueue::rowIdOf(const Send& send)
{
    return std::visit(
        [](const auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, StructuredSend>)
                return kind.row.value(u"id"_s).toString();
            else if constexpr (std::is_same_v<Kind, MiniSend>)
                return kind.id;
            else
                return kind.rowId;
        },
        send);
}

bool SendQueue::holdsFailed(const QString& localId) const
{
    const auto it = m_entries.constFind(localId);
    return it != m_entries.cend() && it->failed;
}

bool SendQueue::markFailed(const QString& localId, const Send& send)
{
    // Only a running send can fail: a second failure report finds the flag set and returns false,
    // so failed() goes out once per attempt.
    const auto it = m_entries.find(localId);
    if (it == m_entries.end() || it->failed)
        return false;
    it->send = send;
    it->failed = true;
    it->copy = markedFailed(it->copy, true);
    save(it->accountId);
    // Account and copy are taken out before the signals, because a listener may call retry(),
    // remove() or another changing method, after which `it` may no longer be valid.
    const QString accountId = it->accountId;
    const QVariantMap copy = it->copy;
    Q_EMIT failed(accountId, conversationOf(send), copy);
    Q_EMIT runningChanged();
    return true;
}

QList<const SendQueue::Entry*> SendQueue::entriesOf(const QString& accountId,
                                                    const QString& conversationId) const
{
    // The pointers lead into m_entries and hold only until it is next changed, so callers use them
    // up at once. QHash iterates in no set order, hence the sort by `order`.
    QList<const Entry*> kept;
    for (const Entry& entry : m_entries) {
        if (entry.accountId == accountId && conversationOf(entry.send) == conversationId)
            kept.append(&entry);
    }
    std::sort(kept.begin(), kept.end(),
              [](const Entry* a, const Entry* b) { return a->order < b->order; });
    return kept;
}

std::optional<SendQueue::Unsent> SendQueue::find(const QString& accountId,
                                                 const QString& localId) const
{
    const auto it = m_entries.constFind(localId);
    if (it == m_entries.cend() || it->accountId != accountId)
        return std::nullopt;
    return Unsent{it->send, it->copy, it->failed};
}

QList<SendQueue::Unsent> SendQueue::sends(const QString& accountId,
                                          const QString& conversationId) const
{
    QList<Unsent> result;
    for (const Entry* entry : entriesOf(accountId, conversationId))
        result.append({entry->send, entry->copy, entry->failed});
    return result;
}

QList<QVariantMap> SendQueue::failedCopies(const QString& accountId,
                                           const QString& conversationId) const
{
    QList<QVariantMap> copies;
    for (const Entry* entry : entriesOf(accountId, conversationId)) {
        if (entry->failed)
            copies.append(entry->copy);
    }
    return copies;
}

int SendQueue::running(const QString& accountId, const QString& conversationId) const
{
    const QList<const Entry*> kept = entriesOf(accountId, conversationId);
    return int(std::count_if(kept.cbegin(), kept.cend(),
                             [](const Entry* entry) { return !entry->failed; }));
}

std::optional<SendQueue::Unsent> SendQueue::retry(const QString& accountId, const QString& localId)
{
    // Only sets the entry back to running; nothing is sent from here, so the caller has to send
    // the returned payload again.
    const auto it = m_entries.find(localId);
    if (it == m_entries.end() || !it->failed || it->accountId != accountId)
        return std::nullopt;
    it->failed = false;
    // A fresh number moves it behind the others: with orders 3, 4 and 5 kept and m_lastOrder at 5,
    // retrying the send with 3 gives it 6.
    it->order = ++m_lastOrder;
    it->copy = markedFailed(it->copy, false);
    save(accountId);
    Q_EMIT runningChanged();
    return Unsent{it->send, it->copy, false};
}

bool SendQueue::remove(const QString& accountId, const QString& localId)
{
    const auto it = m_entries.constFind(localId);
    if (it == m_entries.cend() || !it->failed || it->accountId != accountId)
        return false;
    // The recording is ours; picked files are the user's and stay.
    if (const auto* voice = std::get_if<VoiceSend>(&it->send); voice && !voice->localPath.isEmpty())
        QFile::remove(voice->localPath);
    // Erased after the recording is deleted, because the path was read through a pointer into this
    // entry.
    m_entries.erase(it);
    save(accountId);
    return true;
}

void SendQueue::forgetAccount(const QString& accountId)
{
    // Running sends go too. When an answer for one of them arrives later, markStored() and
    // markFailed() find no entry and do nothing.
    m_entries.removeIf([&](const auto& entry) {
        if (entry.value().accountId != accountId)
            return false;
        // The recordings are ours, as in remove().
        if (const auto* voice = std::get_if<VoiceSend>(&entry.value().send);
            voice && !voice->localPath.isEmpty())
            QFile::remove(voice->localPath);
        return true;
    });
    m_files.remove(accountId);
    Q_EMIT runningChanged();
}

void SendQueue::restore(const QString& accountId, const QJsonObject& record)
{
    // Runs once per record, from the constructor. Of two records with the same local id, the first
    // one read wins.
    const QString localId = record.value(u"localId"_s).toString();
    const std::optional<Send> send = sendOf(record.value(u"send"_s).toObject().toVariantMap());
    // Another account's send, or one written wrong, stays out.
    if (localId.isEmpty() || !send || accountOf(*send) != accountId ||
        conversationOf(*send).isEmpty() || m_entries.contains(localId))
        return;
    // Whatever it was doing when the process ended, it is not running now; its place among the
    // others is its order when written.
    const QVariantMap copy = markedFailed(record.value(u"copy"_s).toObject().toVariantMap(), true);
    const quint64 order = record.value(u"order"_s).toInteger();
    // Records with orders 7 and 3 leave m_lastOrder at 7 whichever is read first, so the next send
    // gets 8 and sorts behind both.
    m_lastOrder = std::max(m_lastOrder, order);
    m_entries.insert(localId, {accountId, *send, copy, true, order});
}

void SendQueue::save(const QString& accountId) const
{
    if (!m_files.onDisk())
        return;
    // Builds the account's whole list anew from m_entries. The failed flag is not written as a
    // field, as restore() marks each record failed anyway.
    QJsonArray records;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it->accountId != accountId)
            continue;
        records.append(QJsonObject{{u"localId"_s, it.key()},
                                   {u"send"_s, QJsonObject::fromVariantMap(fieldsOf(it->send))},
                                   {u"copy"_s, QJsonObject::fromVariantMap(it->copy)},
                                   {u"order"_s, qint64(it->order)}});
    }
    m_files.write(accountId, records);
}

QVariantMap SendQueue::markedFailed(QVariantMap copy, bool failed)
{
    // The key is removed, not set to false, so an unmarked copy looks the same as one that was
    // never marked.
    if (failed)
        copy.insert(u"__send_failed"_s, true);
    else
        copy.remove(u"__send_failed"_s);
    return copy;
}

} // namespace korvantis::chat
