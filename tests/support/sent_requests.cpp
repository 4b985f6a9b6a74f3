#include "sent_requests.h"

#include <QChildEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace korvantis::test {

SentRequests::SentRequests(QNetworkAccessManager* network)
{
    network->installEventFilter(this);
}

bool SentRequests::any(const QString& part) const
{
    for (const QString& path : m_paths) {
        if (path.contains(part))
            return true;
    }
    return false;
}

// Each reply is made as the manager's child; at ChildAdded it is not whole yet, so it is told
// apart a moment later.
bool SentRequests::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded) {
        QPointer<QObject> child = static_cast<QChildEvent*>(event)->child();
        QMetaObject::invokeMethod(
            this,
            [this, child] {
                if (auto* reply = qobject_cast<QNetworkReply*>(child))
                    m_paths.append(reply->url().path());
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvantis::test
