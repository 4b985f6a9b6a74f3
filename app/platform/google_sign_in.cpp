/*
 * Provides one process-wide sign-in object, made on first use and shared by reference, whose
 * coroutine ignores the scopes and client id given.
 */
#include "platform/google_sign_in.h"

namespace korvantis {

namespace {

class DesktopGoogleSignIn final : public GoogleSignIn
{
public:
    QCoro::Task<std::optional<GoogleAccountTokens>> signInSilently(QStringList, QString) override
    {
        co_return std::nullopt;
    }
};

} // namespace

GoogleSignIn& GoogleSignIn::desktop()
{
    static DesktopGoogleSignIn signIn;
    return signIn;
}

} // namespace korvantis
