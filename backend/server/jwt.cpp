/*
 * Builds and checks HS256 tokens whose three dot-separated parts are base64url text. Signing
 * encodes a fixed header and the claims, then computes the HMAC over that encoded text.
 * Verification runs in a fixed order: dot layout, header algorithm, signature, payload, expiry.
 * The payload is decoded only once the signature has matched, and a failed step ends the check
 * with its reason.
 */
#include "jwt.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

using namespace Qt::Literals::StringLiterals;

namespace jwt {
namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray hmac(QByteArrayView data, const QByteArray& secret)
{
    return QMessageAuthenticationCode::hash(data.toByteArray(), secret, QCryptographicHash::Sha256);
}

// Malformed base64 fails here instead of having its stray characters skipped, which is what Qt
// does without the abort flag. JSON that parses but is not an object, such as an array, also gives
// nullopt.
std::optional<QJsonObject> decodeObject(QByteArrayView part)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        part.toByteArray(),
        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QJsonParseError parseError;
    const auto doc = QJsonDocument::fromJson(*decoded, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

std::optional<QJsonObject> fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

// Equal-time comparison so the signature check does not leak how many bytes matched.
bool constantTimeEquals(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // Differences are gathered with OR and the loop has no early exit, so its length depends on
    // the size alone.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QByteArray signHs256(const QJsonObject& claims, const QByteArray& secret)
{
    const QJsonObject header{{u"alg"_s, u"HS256"_s}, {u"typ"_s, u"JWT"_s}};
    const QByteArray signingInput =
        QJsonDocument(header).toJson(QJsonDocument::Compact).toBase64(kBase64Url) + '.' +
        QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(kBase64Url);
    return signingInput + '.' + hmac(signingInput, secret).toBase64(kBase64Url);
}

std::optional<QJsonObject> verifyHs256(QByteArrayView token, const QByteArray& secret,
                                       QString* error)
{
    const qsizetype firstDot = token.indexOf('.');
    const qsizetype lastDot = token.lastIndexOf('.');
    // For "a.b.c" the dots are at 1 and 3 and the middle slice is "b". Without a dot both indexes
    // are -1, and the first test stops before any slicing.
    if (firstDot <= 0 || lastDot == firstDot || lastDot == token.size() - 1 ||
        token.sliced(firstDot + 1, lastDot - firstDot - 1).contains('.'))
        return fail(error, u"malformed token"_s);

    const auto header = decodeObject(token.first(firstDot));
    if (!header)
        return fail(error, u"malformed token header"_s);
    // A missing or non-string alg reads as an empty string and is refused here too.
    if (header->value(u"alg"_s).toString() != u"HS256"_s)
        return fail(error, u"unsupported signing algorithm"_s);

    const auto signature = QByteArray::fromBase64Encoding(
        token.sliced(lastDot + 1).toByteArray(),
        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // The HMAC covers the header and payload exactly as received, since re-encoding the JSON could
    // change its bytes.
    if (!signature || !constantTimeEquals(*signature, hmac(token.first(lastDot), secret)))
        return fail(error, u"invalid signature"_s);

    const auto claims = decodeObject(token.sliced(firstDot + 1, lastDot - firstDot - 1));
    if (!claims)
        return fail(error, u"malformed token payload"_s);

    // A token without exp has no expiry, while an exp of null counts as present and is refused.
    // With exp 1000 the token is already expired at second 1000.
    const auto exp = claims->value(u"exp"_s);
    if (!exp.isUndefined()) {
        if (!exp.isDouble())
            return fail(error, u"invalid exp claim"_s);
        if (exp.toDouble() <= static_cast<double>(QDateTime::currentSecsSinceEpoch()))
            return fail(error, u"token is expired"_s);
    }
    return claims;
}

} // namespace jwt
