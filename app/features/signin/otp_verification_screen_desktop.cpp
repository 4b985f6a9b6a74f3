#include "otp_verification_screen_desktop.h"

#include "data/account_session.h"
#include "data/auth_repository.h"
#include "data/auth_service.h"
#include "data/profile_repository.h"
#include "features/signin/signup_draft.h"
#include "utils/logging.h"

#include <QPointer>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// A failure of the verification flow: the text the snack bar shows.
struct Failure
{
    QString text;
};

QString errorText(const supabase::Error& error)
{
    return error.message.isEmpty() ? error.toString() : error.message;
}

} // namespace

OtpVerificationScreenDesktopState::OtpVerificationScreenDesktopState(QObject* parent)
    : OtpVerificationScreenDesktopState(ServicesContext(), parent)
{
}

OtpVerificationScreenDesktopState::OtpVerificationScreenDesktopState(ServicesContext services,
                                                                     QObject* parent)
    : ServicesUser(parent), m_services(std::move(services))
{
}

void OtpVerificationScreenDesktopState::setEmail(const QString& email)
{
    const QString trimmed = email.trimmed();
    if (trimmed == m_email)
        return;
    m_email = trimmed;
    Q_EMIT emailChanged();
}

QString OtpVerificationScreenDesktopState::filterCode(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
        if (digits.size() == CodeLength)
            break;
    }
    return digits;
}

void OtpVerificationScreenDesktopState::setCode(const QString& text)
{
    const QString digits = filterCode(text);
    const bool changed = digits != m_code;
    m_code = digits;
    // Also when the digits stayed the same: the field must drop what it showed beyond them.
    if (changed || text != digits)
        Q_EMIT codeChanged();
    if (changed && m_code.size() == CodeLength)
        verifyOtp();
}

void OtpVerificationScreenDesktopState::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void OtpVerificationScreenDesktopState::verifyOtp()
{
    _verifyOtp();
}

QCoro::Task<void> OtpVerificationScreenDesktopState::_verifyOtp()
{
    // One verification at a time; a sixth digit typed meanwhile waits for its outcome.
    if (m_code.size() != CodeLength || m_isLoading)
        co_return;
    setLoading(true);

    QPointer<OtpVerificationScreenDesktopState> self(this);
    const QString email = m_email;
    const QString code = m_code;
    // Copies: the flow's later steps run on after the screen is gone.
    const ServicesContext services = m_services;
    const bool heldAccountOnly = m_heldAccountOnly;
    std::optional<Failure> failure;

    // Every await is followed by a check: the rest of the flow changes nothing once the screen
    // is gone (the profile read has no effect of its own). A destroyed client never resumes;
    // one verifying apart does, and then finds the account's session object gone with it.
    do {
        supabase::Client* client = services.backend();
        if (!client) {
            failure = Failure{u"The backend is not available."_s};
            break;
        }
        // The held account keeps its place: a code of another address (another profile's, or
        // none's) must not switch the window to that account or start its sign-up. Such a code
        // is verified on a client of its own, so that its session never reaches the account's
        // client or its live channels; only the held profile's own session is taken over.
        QPointer<AccountSession> profiles = AccountSession::of(client);
        if (!profiles)
            co_return;
        const QString held = heldAccountOnly ? profiles->heldProfileId() : QString();
        std::unique_ptr<supabase::Client> apart;
        if (!held.isEmpty())
            apart = std::make_unique<supabase::Client>(client->options());
        supabase::Client* verifier = apart ? apart.get() : client;
        const auto verified = co_await AuthRepository(verifier).verifyEmailCode(email, code);
        if (!self || !profiles) // the account's client is gone with its session
            co_return;
        if (!verified.ok()) {
            failure = Failure{errorText(verified.error())};
            break;
        }
        const supabase::Session& session = verified.value();
        if (session.accessToken.isEmpty() || session.user.id.isEmpty()) {
            failure = Failure{u"Exception: Verification failed. Please check your code."_s};
            break;
        }
        const QString userId = session.user.id;

        // The sign-in's session: the account's profiles are read and written through it. (Each
        // await stands alone: a conditional around awaits miscompiles its temporaries.)
        supabase::Result<std::optional<QVariantMap>> read = noBackendError();
        if (apart)
            read = co_await ProfileRepository(verifier).profile(userId,
                                                                ProfileRepository::SignInColumns);
        else
            read = co_await profiles->profileColumns(userId, ProfileRepository::SignInColumns);
        if (!self || !profiles)
            co_return;
        if (!read.ok()) {
            failure = Failure{errorText(read.error())};
            break;
        }
        const QVariantMap row = read.value().value_or(QVariantMap());
        const QVariant username = row.value(u"username"_s);
        const bool profileExists = !row.isEmpty() && username.typeId() == QMetaType::QString &&
                                   !username.toString().trimmed().isEmpty();

        if (!held.isEmpty() && (!profileExists || row.value(u"id"_s).toString().compare(
                                                      held, Qt::CaseInsensitive) != 0)) {
            const auto ended =
                co_await AuthRepository(verifier).signOut(supabase::SignOutScope::Local);
            if (!ended.ok()) {
                qCWarning(lcLogin).noquote()
                    << u"[OTP Login] another account's session not ended: "_s +
                           ended.error().toString();
            }
            if (!self)
                co_return;
            failure = Failure{u"That address is not this profile's. Go back and enter the e-mail "
                              "address of this profile."_s};
            break;
        }

        if (apart) {
            const auto taken = co_await AuthRepository(client).holdSession(session);
            if (!self)
                co_return;
            if (!taken.ok()) {
                failure = Failure{errorText(taken.error())};
                break;
            }
        }

        if (!profileExists) {
            const QString userEmail = session.user.email.isEmpty() ? email : session.user.email;
            SignupDraft::of(m_services)->seedEmailSignup(userEmail, userId);
            Q_EMIT chooseUsernameRequested();
            co_return;
        }

        const QString profileId = row.value(u"id"_s).toString();
        supabase::Result<void> update = noBackendError();
        if (profiles)
            update = co_await profiles->markUsedOnBothPlatforms(profileId);
        if (!update.ok()) {
            qCWarning(lcLogin).noquote()
                << u"[OTP Login] profile platform update skipped: "_s + update.error().toString();
        }
        if (!self)
            co_return;

        const auto bound = co_await AuthService::registerGoogleAccount(services, userId, profileId);
        if (!self)
            co_return;
        if (!bound.ok()) {
            failure = Failure{errorText(bound.error())};
            break;
        }
        Q_EMIT homeShellRequested(profileId);
        co_return;
    } while (false);

    Q_EMIT snackBarRequested(failure->text);
    if (!self)
        co_return;
    setLoading(false);
    m_code.clear();
    Q_EMIT codeChanged();
    Q_EMIT focusRequested();
}

void OtpVerificationScreenDesktopState::setServices(ServicesContext services)
{
    m_services = std::move(services);
}

} // namespace korvantis
