#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace korvantis {

// The tokens of a Google account signed in on this device.
struct GoogleAccountTokens
{
    QString idToken;
    QString accessToken;
};

// Google sign-in without user interface (restoring the account already signed in here).
class GoogleSignIn
{
public:
    virtual ~GoogleSignIn() = default;

    // The signed-in account's tokens; nothing when no account is signed in on this device.
    virtual QCoro::Task<std::optional<GoogleAccountTokens>>
    signInSilently(QStringList scopes, QString serverClientId) = 0;

    // The host's sign-in: this desktop keeps no Google account, so it always answers nothing.
    static GoogleSignIn& desktop();
};

} // namespace korvantis
