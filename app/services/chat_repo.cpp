/*
 * Hands out one process-wide chat repository whose group-chat creation finishes at once with
 * nothing.
 */
#include "chat_repo.h"

namespace korvantis {

ChatRepo& ChatRepo::instance()
{
    static ChatRepo repo;
    return repo;
}

QCoro::Task<std::optional<QString>> ChatRepo::createGroupChat(QVariantMap request)
{
    Q_UNUSED(request)
    co_return std::nullopt;
}

} // namespace korvantis
