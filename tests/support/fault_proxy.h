#pragma once

// An HTTP proxy between a client and the local backend that breaks chosen exchanges the way a
// bad network does, after the backend has done its work:
//
//   FaultProxy proxy(m_backend->url());
//   QVERIFY(proxy.listen());
//   proxy.addRule({"POST", u"/community_messages"_s, FaultProxy::Fault::DropReply, 1});
//   supabase::ClientOptions options = m_backend->options();
//   options.url = proxy.url();
//
// Requests are relayed one at a time per connection, each on the client's own upstream
// connection. A WebSocket upgrade (or a chunked request) turns the connection into a plain
// tunnel; a rule matching it closes the connection after Rule::hold, whatever its fault.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <chrono>
#include <optional>

namespace korvantis::test {

class FaultProxy : public QObject
{
    Q_OBJECT

public:
    enum class Fault {
        DropReply,        // the request reaches the backend; its answer is dropped and the client's
                          // connection closed
        HoldThenFail,     // nothing is forwarded; the connection closes after Rule::hold
        CutBody,          // the answer's head and the first half of its body, then the close
        CorruptBody,      // the whole answer, its body bytes garbled (same length, connection kept)
        HoldThenForward,  // a slow way: the request reaches the backend after Rule::hold, and
                          // its answer comes back whole
        ServerErrorAfter, // the request reaches the backend; a 500 comes back in its answer's place
    };

    struct Rule
    {
        QByteArray method;    // "POST"; empty: any
        QString pathContains; // matched against the request's path and query
        Fault fault = Fault::DropReply;
        int times = -1; // how many matching requests it breaks; -1: all of them
        std::chrono::milliseconds hold{300};
    };

    explicit FaultProxy(QUrl upstream, QObject* parent = nullptr);
    ~FaultProxy() override;

    bool listen();
    // The upstream URL with this proxy's host and port.
    QUrl url() const;

    void addRule(Rule rule);
    void clearRules();

    // Requests seen (broken or not) whose method and path match.
    int requestsSeen(const QByteArray& method, const QString& pathContains) const;

    // The fault to apply to a request, consuming one use of its rule; none: relay it.
    std::optional<Rule> takeFault(const QByteArray& method, const QString& path);
    void record(const QByteArray& method, const QString& path);
    QUrl upstream() const { return m_upstream; }

private:
    struct Seen
    {
        QByteArray method;
        QString path;
    };

    QUrl m_upstream;
    QTcpServer m_server;
    QList<Rule> m_rules;
    QList<Seen> m_seen;
};

} // namespace korvantis::test
