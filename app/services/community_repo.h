#pragma once

#include <QCoro/QCoroTask>
#include <QVariantMap>

namespace korvantis {

// Stand-in for the community repository: pinning through it is not offered, so callers pin
// with a direct table update.
class CommunityRepo
{
public:
    static CommunityRepo& instance();

    // Always false; the request is ignored.
    QCoro::Task<bool> pinCommunityMessage(QVariantMap request = {});

private:
    CommunityRepo() = default;
};

} // namespace korvantis
