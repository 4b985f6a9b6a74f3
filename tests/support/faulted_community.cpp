/*
 * Sets up the fixture in the order its parts need each other: the proxy, then the profiles, then
 * the community built from their ids. Those rows are made directly on the backend, so proxy rules
 * do not touch them.
 */
#include "faulted_community.h"

#include "live_chat.h"

#include <QImage>

using namespace Qt::StringLiterals;

namespace korvantis::test {

bool FaultedCommunity::start(const QString& communityName, bool withMember)
{
    if (!backend || !files.isValid())
        return false;
    proxy = std::make_unique<FaultProxy>(backend->url());
    if (!proxy->listen()) {
        qWarning("the fault proxy does not listen");
        return false;
    }
    owner = backend->createProfileOrWarn();
    if (withMember)
        member = backend->createProfileOrWarn();
    community = createCommunity(*backend, owner, withMember ? QStringList{member} : QStringList{},
                                communityName);
    return !owner.isEmpty() && !community.isEmpty() && (!withMember || !member.isEmpty());
}

QString FaultedCommunity::picture(const QString& name) const
{
    const QString path = files.filePath(name);
    // QImage picks the file format from the suffix of `name`, so a name without a supported image
    // suffix yields "".
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image.save(path) ? path : QString();
}

} // namespace korvantis::test
