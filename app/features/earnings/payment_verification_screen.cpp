/*
 * Drives the identity check a creator passes through, as a step from 0 to 5 together with the last
 * status read from the backend. Start-up reads that status and moves on to step 1 when nothing was
 * started. Starting a verification creates a session, runs the verification with its token and
 * then reads the status again, so the backend's answer decides the outcome. Each step that waits
 * can outlive the object, so a guarded pointer is checked after it before members are used.
 */
#include "features/earnings/payment_verification_screen.h"

#include "data/auth_service.h"
#include "data/identity_verification_api.h"
#include "data/saved_account_lookup.h"
#include "features/earnings/country_table.h"
#include "features/earnings/earnings_rules.h"
#include "utils/logging.h"

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// The payout country before the creator picks one.
constexpr auto DefaultCountry = "IN";

} // namespace

PaymentVerificationState::PaymentVerificationState(QObject* parent)
    : ServicesUser(parent), m_country(earnings::countryMap(earnings::countryTable().value(
                                earnings::countryIndex(QString::fromLatin1(DefaultCountry)))))
{
}

QVariantList PaymentVerificationState::countriesMatching(const QString& query)
{
    QVariantList list;
    for (const int index : earnings::searchCountries(query)) {
        QVariantMap row = earnings::countryMap(earnings::countryTable().at(index));
        // The index is the row's place in the whole country table, not in the search result,
        // because chooseCountry looks it up there. If only table row 7 matches, the list has one
        // row, with index 7.
        row.insert(u"index"_s, index);
        list.append(row);
    }
    return list;
}

void PaymentVerificationState::setAdult(const QVariant& adult)
{
    // Three states are kept: yes, no and not answered. An invalid or null value means not answered
    // and must not turn into "no" here.
    const QVariant value =
        adult.isValid() && !adult.isNull() ? QVariant(adult.toBool()) : QVariant();
    if (value == m_isAdult)
        return;
    m_isAdult = value;
    Q_EMIT changed();
}

// Takes the step as given; next and back are what keep it within 0 to 5.
void PaymentVerificationState::setStep(int step)
{
    if (step == m_step)
        return;
    m_step = step;
    Q_EMIT changed();
}

void PaymentVerificationState::next()
{
    if (m_step < 5)
        setStep(m_step + 1);
}

void PaymentVerificationState::back()
{
    // At step 0 this gives -1, held at 0, and setStep then emits nothing.
    setStep(std::clamp(m_step - 1, 0, 5));
}

void PaymentVerificationState::chooseCountry(int index)
{
    // An index outside the table leaves the chosen country as it is; at() must not be called with
    // one.
    if (index < 0 || index >= earnings::countryTable().size())
        return;
    m_country = earnings::countryMap(earnings::countryTable().at(index));
    Q_EMIT changed();
}

QCoro::Task<QString> PaymentVerificationState::creatorId()
{
    // A profile id that was set wins even when it is blank, with no fallback to the session or a
    // saved account. Callers therefore test the trimmed result before using it.
    if (m_profileId.isValid() && !m_profileId.isNull())
        co_return m_profileId.toString();
    const QString session = sessionUserId(m_services.backend());
    if (!session.isEmpty())
        co_return session;
    co_return co_await firstSavedAccountId(m_services);
}

// Reads the status into the members. It returns the error text, or nothing both when the read
// worked and when this object was destroyed meanwhile, so a caller must check its own guarded
// pointer before trusting an empty result.
QCoro::Task<std::optional<QString>> PaymentVerificationState::refresh(QString creatorId,
                                                                      bool fromAttempt)
{
    QPointer<PaymentVerificationState> self(this);
    const auto installation = co_await AuthService::getInstallationId(m_services);
    if (!self)
        co_return std::nullopt;
    // Named before the await: gcc 12 destroys a conditional's temporary twice across it.
    const QString installationId = installation.ok() ? installation.value() : QString();
    const identity_api::Answer answer =
        co_await identity_api::status(m_services, creatorId, installationId);
    if (!self)
        co_return std::nullopt;
    // Returns before any member changes, so a failed read keeps the last known status.
    if (!answer.body)
        co_return answer.error;
    const identity_api::Status status = identity_api::readStatus(*answer.body);
    m_status = status.state;
    m_isUnderReview = status.underReview;
    m_failureReason = status.failureReason.value_or(QString());
    Q_EMIT changed();
    // Verified goes straight to the last step. Otherwise a notice is given only when the body
    // really names a status, and not for the two states that merely mean the creator has yet to
    // start or finish.
    if (status.verified) {
        setStep(5);
    } else if (answer.body->contains(u"status"_s) && status.state != u"NOT_STARTED" &&
               status.state != u"IN_PROGRESS") {
        // A refusal (or a state this page does not know) is said, not just shown.
        Q_EMIT notice(status.failureReason.value_or(
            u"Verification submitted. Your status will update after review."_s));
    }
    Q_UNUSED(fromAttempt)
    co_return std::nullopt;
}

// The result says whether start-up may go on: true after a successful read and also when there is
// no creator to ask about, false when the read failed.
QCoro::Task<bool> PaymentVerificationState::_loadKycStatus()
{
    QPointer<PaymentVerificationState> self(this);
    const QString id = co_await creatorId();
    if (!self || id.trimmed().isEmpty())
        co_return true;
    const auto error = co_await refresh(id, false);
    if (!self)
        co_return false;
    if (error)
        qCInfo(lcBackend).noquote() << "[KYC] status notice:" << *error;
    Q_EMIT settled();
    co_return !error;
}

QCoro::Task<void> PaymentVerificationState::_startUp()
{
    QPointer<PaymentVerificationState> self(this);
    m_needsSignIn = lacksSession(m_services.backend());
    Q_EMIT changed();
    const bool read = co_await _loadKycStatus();
    // The pointer comes first because the read can answer true for a destroyed object. The step is
    // tested again since the creator may have moved on during the wait, or the read may have set
    // step 5.
    if (self && read && m_step == 0 && m_status == u"NOT_STARTED")
        setStep(1);
}

QCoro::Task<void> PaymentVerificationState::_startDiditVerification()
{
    if (m_isStarting)
        co_return;
    // Set before the first await, so a second call made while this one waits returns at once. Each
    // later exit with the object still alive must call finish, or no further attempt could start.
    m_isStarting = true;
    Q_EMIT changed();
    QPointer<PaymentVerificationState> self(this);
    // Both lambdas use members, so they may be called only after the guarded pointer was checked.
    // Their captured locals live in the coroutine's frame and stay valid across the awaits.
    const auto finish = [&] {
        m_isStarting = false;
        Q_EMIT changed();
        Q_EMIT settled();
    };
    // Only reports the failure; it does not end the attempt, so finish must still follow.
    const auto fail = [&](const QString& text) {
        qCInfo(lcBackend).noquote() << "[KYC] start verification failed:" << text;
        Q_EMIT notice(text.contains(u"insufficient_credits"_s)
                          ? u"Verification failed: not enough DIDIT credits. Please top up your "
                            "DIDIT account."_s
                          : u"Unable to start verification: "_s + text);
    };

    const QString id = co_await creatorId();
    if (!self)
        co_return;
    if (id.trimmed().isEmpty()) {
        Q_EMIT notice(u"No creator account is linked to this device."_s);
        finish();
        co_return;
    }
    // The API needs to know who asks: a verification without a backend session is not sent.
    if (!identity_api::hasSession(m_services)) {
        Q_EMIT notice(u"Identity verification needs an e-mail sign-in. Sign in with your e-mail "
                      "code and try again."_s);
        finish();
        co_return;
    }
    const auto installation = co_await AuthService::getInstallationId(m_services);
    if (!self)
        co_return;
    // Named before the await: gcc 12 mishandles braced temporaries across a suspension.
    identity_api::SessionRequest request;
    request.creatorId = id;
    request.installationId = installation.ok() ? installation.value() : QString();
    // The country is read after the awaits above, so a choice made during them is the one sent.
    request.countryCode = countryCode();
    request.currencyCode = currencyCode();
    request.country = countryName();
    // An unanswered age question is sent as false.
    request.isAdult = m_isAdult.isValid() && m_isAdult.toBool();
    const identity_api::Answer answer = co_await identity_api::createSession(m_services, request);
    if (!self)
        co_return;
    qCInfo(lcBackend).noquote() << "[KYC] create-session HTTP" << answer.status;
    if (!answer.body) {
        fail(answer.error);
        finish();
        co_return;
    }
    // A token means the session was created. It is kept in a named local because the verification
    // uses it across the await.
    if (const std::optional<QString> token = identity_api::sessionToken(answer)) {
        const std::optional<QString> sdkError =
            co_await identity_api::startVerification(m_services, *token);
        if (!self)
            co_return;
        // An error from the verification itself skips the status read; an error from that read is
        // reported the same way.
        std::optional<QString> error = sdkError;
        if (!error) {
            error = co_await refresh(id, true);
            if (!self)
                co_return;
        }
        if (error)
            fail(*error);
        finish();
        co_return;
    }
    // A body without a token is read as a refusal, and two kinds of refusal are not failures: the
    // creator is already verified, or a verification is already running.
    const identity_api::SessionRefusal refusal = identity_api::readRefusal(*answer.body);
    if (refusal.kind == u"already_verified") {
        setStep(5);
    } else if (refusal.kind == u"already_active") {
        const identity_api::Status status = identity_api::readStatus(*answer.body);
        // A body that names no status still means a running verification here, so "IN_PROGRESS" is
        // set.
        m_status = answer.body->contains(u"status"_s) ? status.state : u"IN_PROGRESS"_s;
        m_isUnderReview = status.underReview;
        m_failureReason = status.failureReason.value_or(QString());
        // Assigned directly, not through setStep, so that one signal announces the status fields
        // and the step together.
        m_step = 0;
        Q_EMIT changed();
    } else {
        fail(u"Exception: "_s + refusal.message);
    }
    finish();
}

QString PaymentVerificationState::amountText() const
{
    // Unlike the amounts from earnings::amountIn, this has no thousands separator: 1234.5 is
    // written as 1234.50 after the symbol.
    return currencySymbol() + QString::number(m_availableBalance, 'f', 2);
}

} // namespace korvantis
