#pragma once

#include "realtime_access.h"
#include "realtime_changes.h"
#include "realtime_channels.h"
#include "realtime_protocol.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QObject;

namespace realtime {

class PgListener;
class Presence;
class Sockets;

// Who may hold which channel: a join is checked against the socket's limits, its token's
// session and the topic's read access before the channel opens; a channel closes when its token
// expires, when a new token is refused, when its session ends and when a change takes the
// topic's access away. A refusal is final for the channel: a later token does not undo it, its
// subscriber may only join again. Each channel has at most one check in flight, so that however
// fast tokens are pushed, a channel costs the database one query at a time; the checks of one
// signed-in user (or of one address's anonymous sockets) share one turn at the database. A join
// past the socket's or the user's caps is refused without a query.
class Joins
{
public:
    struct Parts
    {
        QObject* owner; // the context of the channels' timers
        QByteArray jwtSecret;
        PgListener& pg;
        Sockets& sockets;
        ChannelIndex& channels;
        Presence& presence;
        // Takes a channel away (and its presence with it).
        std::function<void(Channel*)> remove;
        // A held channel passed its check: what waited goes out (Sockets::releaseHeld).
        std::function<void(Channel*)> release;
    };

    explicit Joins(Parts parts);

    void join(Connection* connection, const Frame& frame);
    // An access_token push: the channel goes on as the new token, or closes when it is refused.
    void accessToken(Channel* channel, const Frame& frame);
    // The subscribers of the topics a change may have taken from them are checked again; those
    // refused are told so and their channel closes, as when a new token is refused.
    // Until a check begun after the change passes, their frames wait (Channel::holding).
    void recheckAccess(const Change& change);
    // The same for every channel on a topic whose access can end, and for the joins being
    // checked now: for a change whose topics are not known.
    void recheckAll();
    // The channels of the sessions a change ended close at once.
    void closeEndedSessions(const Change& change);

private:
    void authorize(const Token& token, const QString& topic, const QString& lane,
                   const std::function<void(const QString&)>& done);
    Channel* openChannel(Connection* connection, const Frame& frame, const Token& token);
    void recheck(Channel* channel);
    void startCheck(Channel* channel);
    void armTokenExpiry(Channel* channel, qint64 expiresAt);
    void validateBindings(Channel* channel);
    void shutDown(Channel* channel, const QString& message);

    QObject* m_owner;
    QByteArray m_jwtSecret;
    PgListener& m_pg;
    Sockets& m_sockets;
    ChannelIndex& m_channels;
    Presence& m_presence;
    std::function<void(Channel*)> m_remove;
    std::function<void(Channel*)> m_release;
    quint64 m_recheckAllRounds = 0; // a join checked before the latest round is checked again
};

} // namespace realtime
