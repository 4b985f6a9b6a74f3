/*
 * Keeps unsent composer text and reply targets in one hash in memory and mirrors each account's
 * share of it to that account's file. The constructor fills the hash from the files once; after
 * that the files are only written or removed. keep changes the hash first and then has write
 * rebuild the account's whole file from it.
 */
#include "features/chat/composer/composer_drafts.h"

#include "services_context.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

ComposerDrafts* ComposerDrafts::of(const ServicesContext& services)
{
    const QString folder = services.dataFolder();
    return services.shared<ComposerDrafts>([&folder] {
        return std::make_unique<ComposerDrafts>(folder.isEmpty() ? QString()
                                                                 : folder + u"/drafts"_s);
    });
}

ComposerDrafts::ComposerDrafts(QString folder) : m_files(std::move(folder))
{
    const QHash<QString, QJsonArray> kept = m_files.readAll();
    for (auto file = kept.cbegin(); file != kept.cend(); ++file) {
        for (const QJsonValue& value : file.value()) {
            const QJsonObject entry = value.toObject();
            const DraftKey key{file.key(), entry.value(u"conversation"_s).toString(),
                               entry.value(u"thread"_s).toString()};
            const ComposerDraft draft{entry.value(u"text"_s).toString(),
                                      entry.value(u"replyingTo"_s).toObject().toVariantMap()};
            // Entries without a conversation or with nothing worth restoring are left out of
            // memory, and so leave the file at the account's next write.
            if (key.isValid() && !draft.isEmpty())
                m_drafts.insert(key, draft);
        }
    }
}

void ComposerDrafts::keep(const DraftKey& key, const ComposerDraft& draft)
{
    if (draft.isEmpty() || !key.isValid()) {
        // Clearing a draft that was never kept returns here, so an empty composer costs no file
        // write.
        if (m_drafts.remove(key) == 0)
            return;
    } else {
        const auto kept = m_drafts.constFind(key);
        if (kept != m_drafts.cend() && kept->text == draft.text &&
            kept->replyingTo == draft.replyingTo)
            return;
        m_drafts.insert(key, draft);
    }
    write(key.account);
}

void ComposerDrafts::forgetAccount(const QString& account)
{
    m_drafts.removeIf([&](const auto& entry) { return entry.key().account == account; });
    m_files.remove(account);
}

void ComposerDrafts::write(const QString& account) const
{
    if (!m_files.onDisk())
        return;
    QJsonArray drafts;
    for (auto it = m_drafts.cbegin(); it != m_drafts.cend(); ++it) {
        if (it.key().account != account)
            continue;
        drafts.append(QJsonObject{
            {u"conversation"_s, it.key().conversation},
            {u"thread"_s, it.key().thread},
            {u"text"_s, it.value().text},
            {u"replyingTo"_s, QJsonObject::fromVariantMap(it.value().replyingTo)},
        });
    }
    // An account whose last draft was just removed gets an empty array, which replaces the old
    // drafts instead of leaving them to be read back.
    m_files.write(account, drafts);
}

} // namespace korvantis::chat
