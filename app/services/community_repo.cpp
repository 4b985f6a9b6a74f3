/*
 * Hands out one process-wide community repository whose pin request finishes at once with false.
 */
#include "community_repo.h"

namespace korvantis {

CommunityRepo& CommunityRepo::instance()
{
    static CommunityRepo repo;
    return repo;
}

QCoro::Task<bool> CommunityRepo::pinCommunityMessage(QVariantMap request)
{
    Q_UNUSED(request)
    co_return false;
}

} // namespace korvantis
