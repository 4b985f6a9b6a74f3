#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <optional>

// Compact HS256 JSON Web Tokens, as issued and checked by the local backend.
namespace jwt {

// Returns header.payload.signature (base64url, no padding) for the given claims.
QByteArray signHs256(const QJsonObject& claims, const QByteArray& secret);

// Checks the structure, the algorithm (HS256 only), the signature and, when present,
// the `exp` claim against the current time. Returns the claims, or nullopt with a
// short reason in *error (never containing the token or the secret).
std::optional<QJsonObject> verifyHs256(QByteArrayView token, const QByteArray& secret,
                                       QString* error = nullptr);

} // namespace jwt
