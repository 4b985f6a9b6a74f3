#pragma once

#include <QCoro/QCoroTask>
#include <QVariantMap>

namespace korvantis {

// Stand-in for home-screen shortcuts of communities: none can be added and none exists.
class CommunityLiteService
{
public:
    CommunityLiteService() = delete;

    // Always an empty map (no "ok" key); the request is ignored.
    static QCoro::Task<QVariantMap> requestAddToHome(QVariantMap request = {});
    // Always false; the request is ignored.
    static QCoro::Task<bool> isAdded(QVariantMap request = {});
};

} // namespace korvantis
