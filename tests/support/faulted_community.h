#pragma once

#include "fault_proxy.h"
#include "live_backend.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace korvantis::test {

// The set-up of the suites that fail sends: the local backend behind a fault proxy, a community
// of its owner (and one member, when asked), and a folder for the files a send picks.
struct FaultedCommunity
{
    std::unique_ptr<LiveBackend> backend; // loaded by the suite (KORVANTIS_LIVE_BACKEND)
    std::unique_ptr<FaultProxy> proxy;
    QTemporaryDir files;
    QString owner;
    QString member; // "" without one
    QString community;

    // The proxy listening, the people and the community made; false (with a warning) otherwise.
    bool start(const QString& communityName, bool withMember);
    // A small picture made in `files` under `name`; its path ("" when it could not be written).
    QString picture(const QString& name) const;
};

} // namespace korvantis::test
