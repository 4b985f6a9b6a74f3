#pragma once

#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <optional>

namespace korvantis {

// The maker's identity-verification API (its host is the KYC_API_BASE_URL setting) and the
// identity SDK's start operation. Requests carry the backend session's access token when there
// is one. Session tokens are never logged.
namespace identity_api {

// One exchange's answer: the HTTP status and the body when it is a JSON object; `error` is set
// when no answer came (network failure, time-out) or the body is not an object.
struct Answer
{
    int status = 0;
    std::optional<QJsonObject> body;
    QString error;
};

struct SessionRequest
{
    QString creatorId;
    QString installationId;
    QString countryCode;
    QString currencyCode;
    QString country;
    bool isAdult = false;
};

// The verification state as read from a status answer.
struct Status
{
    QString state = QStringLiteral("NOT_STARTED");
    bool underReview = false;
    std::optional<QString> failureReason;
    bool verified = false;
};
Status readStatus(const QJsonObject& body);

// A refused create-session answer as the flow reports it: kind "already_verified",
// "already_active", "unavailable" or "failed" with its message.
struct SessionRefusal
{
    QString kind;
    QString message;
};
SessionRefusal readRefusal(const QJsonObject& body);
// The session token of a successful answer (status 200 with a token), none otherwise.
std::optional<QString> sessionToken(const Answer& answer);

// Whether the backend has a session whose token the requests would carry.
bool hasSession(const ServicesContext& services);

// POST /api/kyc/create-session; no time-out.
QCoro::Task<Answer> createSession(ServicesContext services, SessionRequest request);
// GET /api/kyc/status; no time-out when zero.
QCoro::Task<Answer> status(ServicesContext services, QString creatorId, QString installationId,
                           std::chrono::milliseconds timeout = {});
// The identity SDK's start operation: completes when the checks are done. Fails (an error
// text) where the host has no SDK or the SDK refuses the session.
QCoro::Task<std::optional<QString>> startVerification(ServicesContext services,
                                                      QString sessionToken);

} // namespace identity_api
} // namespace korvantis
