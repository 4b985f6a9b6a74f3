/*
 * Both coroutines finish without suspending and give fixed answers, so awaiting them depends on
 * nothing outside.
 */
#include "community_lite_service.h"

namespace korvantis {

QCoro::Task<QVariantMap> CommunityLiteService::requestAddToHome(QVariantMap request)
{
    Q_UNUSED(request)
    co_return QVariantMap{};
}

QCoro::Task<bool> CommunityLiteService::isAdded(QVariantMap request)
{
    Q_UNUSED(request)
    co_return false;
}

} // namespace korvantis
