#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace realtime {

struct Change;

inline constexpr QLatin1StringView kTopicPrefix{"realtime:"};

// Who a socket or a channel acts as: the role of its key or access token, and the token's claims.
struct Token
{
    QString role;
    qint64 expiresAt = 0; // seconds since the epoch; 0 = never
    QJsonObject claims;

    // What row-level security sees of the subscriber: the role and the claims that name the
    // user. Claims of one token (expiry, session, issue time) are left out, so that every
    // socket of one user shares one row check.
    QString identity() const;
    // The signed-in user the token names; empty for the anon and service keys.
    QString user() const;
};

// A signed token of a known role (anon, authenticated or service_role); nullopt with a reason.
std::optional<Token> verifyToken(const QString& token, const QByteArray& secret, QString* error);

// The client's topics (with their prefix) whose subscribers may have lost access with a change:
// a membership that ends or moves, a community that closes, changes owner or goes, a mini chat
// that goes or changes hands. Nothing else takes access away.
QStringList topicsLosingAccess(const Change& change);

// Whether a change can take the topic (with its prefix) from a subscriber: the topics
// topicsLosingAccess names.
bool mayLoseAccess(const QString& topic);

// The auth sessions a change revokes or deletes; the outbox carries no other session changes.
QStringList sessionsEnded(const Change& change);

} // namespace realtime
