#include "features/chat/composer/composer_drafts.h"

#include "features/chat/chat_logging.h"
#include "services_context.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

ComposerDrafts* ComposerDrafts::of(const ServicesContext& services)
{
    return services.shared<ComposerDrafts>([] {
        return std::make_unique<ComposerDrafts>(
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/drafts"_s);
    });
}

ComposerDrafts::ComposerDrafts(QString folder) : m_folder(std::move(folder))
{
    if (m_folder.isEmpty())
        return;
    QDir dir(m_folder);
    if (!dir.exists() && dir.mkpath(u"."_s))
        QFile::setPermissions(m_folder, OwnerOnly | QFile::ExeOwner);
    for (const QString& name : dir.entryList({u"*.json"_s}, QDir::Files))
        read(dir.filePath(name));
}

void ComposerDrafts::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonObject root = document.object();
    const QString account = root.value(u"account"_s).toString();
    // A file that is not what this store writes (or not the named account's) gives nothing.
    if (account.isEmpty() || fileOf(account) != path)
        return;
    for (const QJsonValue& value : root.value(u"drafts"_s).toArray()) {
        const QJsonObject entry = value.toObject();
        const DraftKey key{account, entry.value(u"conversation"_s).toString(),
                           entry.value(u"thread"_s).toString()};
        const ComposerDraft draft{entry.value(u"text"_s).toString(),
                                  entry.value(u"replyingTo"_s).toObject().toVariantMap()};
        if (key.isValid() && !draft.isEmpty())
            m_drafts.insert(key, draft);
    }
}

QString ComposerDrafts::fileOf(const QString& account) const
{
    // The account id never becomes a path of its own.
    const QByteArray name =
        QCryptographicHash::hash(account.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(m_folder).filePath(QString::fromLatin1(name) + u".json"_s);
}

void ComposerDrafts::keep(const DraftKey& key, const ComposerDraft& draft)
{
    if (draft.isEmpty() || !key.isValid()) {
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
    if (!m_folder.isEmpty() && !account.isEmpty())
        QFile::remove(fileOf(account));
}

void ComposerDrafts::write(const QString& account) const
{
    if (m_folder.isEmpty() || account.isEmpty())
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
    const QString path = fileOf(account);
    if (drafts.isEmpty()) {
        QFile::remove(path);
        return;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(OwnerOnly)) {
        qCWarning(lcChat).noquote() << "[Drafts] cannot write" << path << file.errorString();
        return;
    }
    file.write(QJsonDocument(QJsonObject{{u"account"_s, account}, {u"drafts"_s, drafts}})
                   .toJson(QJsonDocument::Compact));
    if (!file.commit())
        qCWarning(lcChat).noquote() << "[Drafts] cannot write" << path << file.errorString();
}

} // namespace korvantis::chat
