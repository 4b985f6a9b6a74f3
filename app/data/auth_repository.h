#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <supabase/auth.h>
#include <supabase/client.h>
#include <supabase/error.h>

namespace korvantis {

// The backend session: signing in with a provider's token or an e-mailed code, and signing out.
// Screens reach the session only through here.
class AuthRepository
{
public:
    explicit AuthRepository(supabase::Client* client = nullptr) : m_client(client) {}

    // A session from Google's id and access tokens.
    QCoro::Task<supabase::Result<supabase::Session>> signInWithGoogle(QString idToken,
                                                                      QString accessToken) const;
    // A session from the code of a sign-in e-mail.
    QCoro::Task<supabase::Result<supabase::Session>> verifyEmailCode(QString email,
                                                                     QString code) const;
    QCoro::Task<supabase::Result<void>> signOut() const;

private:
    QPointer<supabase::Client> m_client;
};

} // namespace korvantis
