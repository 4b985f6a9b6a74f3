/*
 * Takes a creator from a password lock to a submitted bank withdrawal. componentComplete() looks
 * up whether a lock exists, continueFromLock() checks or creates it and moves to step 1, and
 * submitRequest() then validates the form, finds or stores the bank account and calls the
 * withdrawal RPC. Both halves get their user from resolveUserId(), so the lock and the request
 * follow the same order of preference. The work runs in coroutines that can outlive the object, so
 * they test a QPointer after a wait before touching members again.
 */
#include "features/earnings/withdraw_flow_screen.h"

#include "data/auth_service.h"
#include "data/earnings_repository.h"
#include "data/saved_account_lookup.h"
#include "features/earnings/withdraw_lock.h"
#include "platform/uuid.h"
#include "utils/logging.h"
#include "utils/row_values.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace korvantis {

WithdrawFlowScreenState::WithdrawFlowScreenState(QObject* parent) : ServicesUser(parent) {}

void WithdrawFlowScreenState::setServices(ServicesContext services)
{
    m_services = std::move(services);
}

void WithdrawFlowScreenState::componentComplete()
{
    // Started here rather than in the constructor because QML has set the declared properties by
    // now, and the profile id can decide whose lock is looked up.
    _loadLockState();
}

void WithdrawFlowScreenState::setProfileId(const QVariant& profileId)
{
    // Stored as text or as an invalid QVariant, so the number 42 and the text "42" count as the
    // same profile and the second one emits nothing. resolveUserId() relies on the invalid form to
    // mean that no profile was given.
    const QVariant value = isMissing(profileId) ? QVariant() : QVariant(profileId.toString());
    if (value == m_profileId)
        return;
    m_profileId = value;
    Q_EMIT profileIdChanged();
}

QString WithdrawFlowScreenState::balanceText() const
{
    return earnings::amountIn(currencyCode(), m_availableBalance);
}

void WithdrawFlowScreenState::setErrorText(const QString& text)
{
    if (text == m_errorText)
        return;
    m_errorText = text;
    Q_EMIT errorTextChanged();
}

void WithdrawFlowScreenState::setSubmitting(bool submitting)
{
    if (submitting == m_isSubmitting)
        return;
    m_isSubmitting = submitting;
    Q_EMIT isSubmittingChanged();
}

void WithdrawFlowScreenState::setStep(int step)
{
    if (step == m_step)
        return;
    m_step = step;
    Q_EMIT stepChanged();
}

QCoro::Task<QString> WithdrawFlowScreenState::resolveUserId()
{
    QPointer<WithdrawFlowScreenState> self(this);
    // The session's user comes before the profile id the opener passed, and the first saved
    // account is tried only when both are empty. An empty result means no user is known, and
    // callers have to handle it.
    const QString session = sessionUserId(m_services.backend());
    if (!session.isEmpty())
        co_return session;
    const QString opener = m_profileId.isValid() ? m_profileId.toString().trimmed() : QString();
    if (!opener.isEmpty())
        co_return opener;
    const QString linked = co_await firstSavedAccountId(m_services);
    co_return self ? linked : QString();
}

QCoro::Task<void> WithdrawFlowScreenState::_loadLockState()
{
    QPointer<WithdrawFlowScreenState> self(this);
    // The step does not move here; stepChanged is emitted because m_needsSignIn flipped. This runs
    // before the first wait, so the sign-in state does not depend on the lock lookup.
    if (lacksSession(m_services.backend()) != m_needsSignIn) {
        m_needsSignIn = !m_needsSignIn;
        Q_EMIT stepChanged();
    }
    const QString userId = co_await resolveUserId();
    if (!self)
        co_return;
    const bool exists = co_await withdraw_lock::exists(m_services.secureStore(), userId);
    if (!self || !exists)
        co_return;
    m_hasLock = true;
    Q_EMIT hasLockChanged();
}

void WithdrawFlowScreenState::continueFromLock(const QString& password, const QString& newPassword,
                                               const QString& confirmation)
{
    _continueFromLock(password, newPassword, confirmation);
}

QCoro::Task<void> WithdrawFlowScreenState::_continueFromLock(QString password, QString newPassword,
                                                             QString confirmation)
{
    // The flag is raised before the first wait, so a second press during a slow check is ignored.
    // Any new path added below that leaves the object alive must still reach the reset at the end,
    // or the lock step would stop responding.
    if (m_checkingLock)
        co_return;
    setErrorText({});
    QPointer<WithdrawFlowScreenState> self(this);
    m_checkingLock = true;
    const QString userId = co_await resolveUserId();
    if (!self)
        co_return;
    // With a lock, only the password argument counts; without one, only the new password and its
    // confirmation do.
    if (m_hasLock) {
        if (password.isEmpty()) {
            setErrorText(u"Enter your withdrawal password."_s);
        } else {
            const bool ok =
                co_await withdraw_lock::verify(m_services.secureStore(), userId, password);
            if (!self)
                co_return;
            if (ok)
                setStep(1);
            else
                setErrorText(u"Incorrect password."_s);
        }
    } else if (newPassword.size() < withdraw_lock::MinimumLength) {
        // Length is tested before the match, so a short password with a different confirmation
        // reports the length alone. The text is not trimmed, so spaces count toward it.
        setErrorText(u"Password must be at least 6 characters."_s);
    } else if (newPassword != confirmation) {
        setErrorText(u"Passwords do not match."_s);
    } else {
        const bool saved =
            co_await withdraw_lock::save(m_services.secureStore(), userId, newPassword);
        if (!self)
            co_return;
        // A lock that could not be stored protects nothing: stay on the lock step.
        if (saved) {
            m_hasLock = true;
            Q_EMIT hasLockChanged();
            setStep(1);
        } else {
            setErrorText(u"Could not save the withdrawal password."_s);
        }
    }
    m_checkingLock = false;
}

void WithdrawFlowScreenState::submitRequest(const QString& amount, const QString& holderName,
                                            const QString& bankName, const QString& accountNumber,
                                            const QString& bankIdentifier,
                                            const QString& bankAddress)
{
    // The step is tested here and not in _submitRequest(), so this is the entry that makes a
    // request wait for the lock step.
    if (m_step != 1)
        return;
    // The balance and currency are copied into the form now, so validation works on the values
    // held when the user submitted.
    _submitRequest({earnings::parseAmount(amount), m_availableBalance, holderName, bankName,
                    accountNumber, bankIdentifier, bankAddress, currencyCode()});
}

QCoro::Task<bool> WithdrawFlowScreenState::_submitRequest(earnings::PayoutForm form)
{
    if (m_isSubmitting)
        co_return false;
    setErrorText({});
    // Set before the first wait, so a second call made meanwhile returns false at the top. Each
    // later exit with the object alive has to clear it, either directly or through fail().
    setSubmitting(true);
    if (const auto error = earnings::payoutError(form)) {
        setErrorText(*error);
        setSubmitting(false);
        co_return false;
    }

    QPointer<WithdrawFlowScreenState> self(this);
    const QString userId = co_await resolveUserId();
    if (!self)
        co_return false;
    qCInfo(lcBackend).noquote() << "[WithdrawFlow] user: selectedUserId="
                                << (userId.isEmpty() ? u"null"_s : userId);
    if (userId.isEmpty()) {
        setErrorText(u"Please sign in or link your creator account before creating a withdrawal "
                     "request."_s);
        setSubmitting(false);
        co_return false;
    }

    // One key per request: the same request retried keeps it, a changed one gets a new one.
    const QString fingerprint = userId + u'\n' + earnings::payoutFingerprint(form);
    // The user id is part of the fingerprint, so the same form sent for another user also gets a
    // new key. The key is stored before any network call, which lets a retry after a lost answer
    // carry the key of the first attempt.
    if (m_idempotencyKey.isEmpty() || fingerprint != m_keyFingerprint) {
        m_idempotencyKey = makeUuidV4();
        m_keyFingerprint = fingerprint;
    }

    // Shows the error and ends the submitting state, but does not leave the coroutine: the caller
    // must co_return false itself. It writes to members, so it may only be called after the self
    // check that follows a wait.
    const auto fail = [&](const QString& text) {
        qCInfo(lcBackend).noquote() << "[WithdrawFlow] Submission failed | error=" << text;
        setErrorText(u"Submission failed. "_s + text);
        setSubmitting(false);
    };

    const auto installation = co_await AuthService::getInstallationId(m_services);
    const QString device = co_await AuthService::getDeviceName();
    if (!self)
        co_return false;

    // The trimmed copies are used for the lookup, the stored account and the RPC alike, so stray
    // spaces do not make the same account look different between them.
    const QString bankName = form.bankName.trimmed();
    const QString holder = form.holderName.trimmed();
    const QString account = form.accountNumber.trimmed();
    const QString identifier = form.bankIdentifier.trimmed();
    const QString address = form.bankAddress.trimmed();
    const QString last4 = earnings::last4(account);
    const QString currency = currencyCode();

    EarningsRepository repository(m_services);
    // An existing account is looked up first, so a retry after the account was stored but the
    // withdrawal failed can reuse it instead of adding another.
    const auto found = co_await repository.findBankAccount(userId, bankName, account, identifier);
    if (!self)
        co_return false;
    if (!found.ok()) {
        fail(found.error().message);
        co_return false;
    }
    QString accountId = found.value().value_or(QString());
    if (accountId.isEmpty()) {
        const QJsonObject details{{u"country_code"_s, m_countryCode},
                                  {u"currency_code"_s, currency},
                                  {u"bank_name"_s, bankName},
                                  {u"account_holder_name"_s, holder},
                                  {u"account_number_or_iban"_s, account},
                                  {u"bank_identifier"_s, identifier},
                                  {u"bank_address"_s, address}};
        // The bank fields are sent twice: as columns of the row and, unchanged, nested under
        // details. Inserting into the copy leaves details itself as it was.
        QJsonObject row = details;
        row.insert(u"user_id"_s, userId);
        row.insert(u"details"_s, details);
        row.insert(u"is_default"_s, true);
        row.insert(u"is_active"_s, true);
        row.insert(u"destination_last4"_s, last4);
        const auto inserted = co_await repository.insertBankAccount(row);
        if (!self)
            co_return false;
        if (!inserted.ok()) {
            fail(inserted.error().message);
            co_return false;
        }
        accountId = inserted.value();
    }
    // Also catches an insert that succeeded but returned an empty id, since the RPC needs an
    // account to refer to.
    if (accountId.isEmpty()) {
        fail(u"Exception: Unable to create or reuse saved bank account."_s);
        co_return false;
    }

    // The destination summary carries the masked number, while the destination meta carries the
    // full one. A failed installation lookup does not stop the request; the device id is then sent
    // empty.
    const QJsonObject params{
        {u"p_user_id"_s, userId},
        {u"p_amount_usd"_s, form.amount},
        {u"p_fee_amount"_s, 0},
        {u"p_tax_amount"_s, 0},
        {u"p_currency_requested"_s, currency},
        {u"p_currency_settlement"_s, currency},
        {u"p_method"_s, u"bank"_s},
        {u"p_payout_channel"_s, u"bank"_s},
        {u"p_destination_summary"_s,
         QString(bankName + u" • "_s + earnings::maskAccountNumber(account))},
        {u"p_destination_last4"_s, last4},
        {u"p_destination_country"_s, m_countryCode},
        {u"p_destination_meta"_s, QJsonObject{{u"method"_s, u"bank"_s},
                                              {u"country_code"_s, m_countryCode},
                                              {u"currency_code"_s, currency},
                                              {u"account_holder_name"_s, holder},
                                              {u"bank_name"_s, bankName},
                                              {u"account_number_or_iban"_s, account},
                                              {u"bank_identifier"_s, identifier},
                                              {u"bank_address"_s, address}}},
        {u"p_withdrawal_account_id"_s, accountId},
        {u"p_idempotency_key"_s, m_idempotencyKey},
        {u"p_requester_device_id"_s, installation.ok() ? installation.value() : QString()},
        {u"p_requester_user_agent"_s, device},
    };
    const auto answer = co_await repository.requestWithdrawal(params);
    if (!self)
        co_return false;
    // Three different failures are told apart from here on: the call itself failed, it returned
    // nothing, or it returned an object that does not say ok.
    if (!answer.ok()) {
        fail(answer.error().message);
        co_return false;
    }
    // The answer names no bank details; it is safe to log.
    qCInfo(lcBackend).noquote()
        << "[WithdrawFlow] request_withdrawal RPC result:"
        << (answer.value()
                ? QString::fromUtf8(QJsonDocument(*answer.value()).toJson(QJsonDocument::Compact))
                : u"null"_s);
    if (!answer.value()) {
        fail(u"Exception: Withdrawal RPC returned an empty response."_s);
        co_return false;
    }
    const QJsonObject result = *answer.value();
    // A missing or non-boolean ok reads as false, so an unexpected answer counts as a failure. The
    // text is taken from reason, then error, then the fixed unknown_error.
    if (!result.value(u"ok"_s).toBool()) {
        QString reason = result.value(u"reason"_s).toString();
        if (reason.isEmpty())
            reason = result.value(u"error"_s).toString();
        if (reason.isEmpty())
            reason = u"unknown_error"_s;
        // The amount shown is the balance in the RPC's answer, which can differ from the
        // m_availableBalance the form was checked against.
        if (reason == u"insufficient_balance") {
            fail(u"Exception: Insufficient balance. Available: "_s +
                 earnings::amountIn(
                     currency, earnings::number(result.value(u"current_balance"_s).toVariant())));
            co_return false;
        }
        // A replay means an earlier attempt with this key already created the withdrawal, so it
        // falls through to the success path instead of reporting an error.
        if (reason != u"idempotent_replay") {
            fail(u"Exception: Withdrawal failed: "_s + reason);
            co_return false;
        }
        qCInfo(lcBackend) << "[WithdrawFlow] Idempotent replay, withdrawal already exists.";
    }
    // Cleared before the signal, so a handler of submitted already sees the submission as ended.
    setSubmitting(false);
    Q_EMIT submitted(earnings::amountIn(currency, form.amount));
    co_return true;
}

} // namespace korvantis
