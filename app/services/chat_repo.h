#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace korvantis {

// Stand-in for the chat repository: no group chat is made for a new community.
class ChatRepo
{
public:
    static ChatRepo& instance();

    // Always nothing; the request is ignored.
    QCoro::Task<std::optional<QString>> createGroupChat(QVariantMap request = {});

private:
    ChatRepo() = default;
};

} // namespace korvantis
