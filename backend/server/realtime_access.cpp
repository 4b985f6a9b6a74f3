#include "realtime_access.h"

#include "jwt.h"
#include "realtime_changes.h"

#include <QJsonDocument>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace realtime {

QString Token::identity() const
{
    QJsonObject user;
    for (const auto name : {"role"_L1, "sub"_L1, "email"_L1}) {
        if (claims.contains(name))
            user.insert(name, claims.value(name));
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"role"_L1, role}, {"claims"_L1, user}})
                                 .toJson(QJsonDocument::Compact));
}

QString Token::user() const
{
    return role == "authenticated"_L1 ? claims.value("sub"_L1).toString() : QString();
}

std::optional<Token> verifyToken(const QString& token, const QByteArray& secret, QString* error)
{
    QString reason;
    const QByteArray utf8 = token.toUtf8();
    const std::optional<QJsonObject> claims = jwt::verifyHs256(utf8, secret, &reason);
    if (!claims) {
        *error = u"Invalid token: "_s + reason;
        return std::nullopt;
    }
    Token result{claims->value("role"_L1).toString(u"anon"_s),
                 qint64(claims->value("exp"_L1).toDouble()), *claims};
    if (result.role != "anon"_L1 && result.role != "authenticated"_L1 &&
        result.role != "service_role"_L1) {
        *error = u"Invalid token: unknown role"_s;
        return std::nullopt;
    }
    return result;
}

QStringList topicsLosingAccess(const Change& change)
{
    if (change.schema != "public"_L1 || change.type == "INSERT"_L1)
        return {};
    const auto changed = [&change](std::initializer_list<QLatin1StringView> columns) {
        if (change.type == "DELETE"_L1)
            return true;
        for (const QLatin1StringView column : columns) {
            if (change.record.value(column) != change.oldRecord.value(column))
                return true;
        }
        return false;
    };
    const auto communityTopics = [](const QJsonValue& id) {
        const QString community = id.toString();
        return community.isEmpty()
                   ? QStringList()
                   : QStringList{kTopicPrefix + u"community_messages_"_s + community,
                                 kTopicPrefix + u"typing:community_"_s + community};
    };
    const QJsonObject& old = change.oldRecord;
    if (change.table == "community_members"_L1 &&
        changed({"status"_L1, "is_banned"_L1, "user_id"_L1, "community_id"_L1}))
        return communityTopics(old.value("community_id"_L1));
    if (change.table == "communities"_L1 && changed({"is_public"_L1, "owner_id"_L1}))
        return communityTopics(old.value("id"_L1));
    if (change.table == "mini_chats"_L1 && changed({"participant_low"_L1, "participant_high"_L1})) {
        const QString chat = old.value("id"_L1).toString();
        return chat.isEmpty() ? QStringList() : QStringList{kTopicPrefix + u"mini_chat_"_s + chat};
    }
    return {};
}

bool mayLoseAccess(const QString& topic)
{
    if (!topic.startsWith(kTopicPrefix))
        return false;
    const QStringView name = QStringView(topic).sliced(kTopicPrefix.size());
    return name.startsWith(u"community_messages_") || name.startsWith(u"typing:community_") ||
           name.startsWith(u"mini_chat_");
}

QStringList sessionsEnded(const Change& change)
{
    if (change.schema != "auth"_L1 || change.table != "sessions"_L1 || change.type == "INSERT"_L1)
        return {};
    const QString id = change.oldRecord.value("id"_L1).toString();
    return id.isEmpty() ? QStringList() : QStringList{id};
}

} // namespace realtime
