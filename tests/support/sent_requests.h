#pragma once

#include <QObject>
#include <QStringList>

class QNetworkAccessManager;

namespace korvantis::test {

// The URL paths of the requests a network manager sends from now on, whether or not they have
// been answered. A "does not ask" check reads them after a request of its own has been answered:
// what a live object would send on the same event is sent by then.
class SentRequests : public QObject
{
public:
    explicit SentRequests(QNetworkAccessManager* network);
    const QStringList& paths() const { return m_paths; }
    // Whether a sent request's path contains `part`.
    bool any(const QString& part) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList m_paths;
};

} // namespace korvantis::test
