#include "data/auth_repository.h"

#include "data/backend_results.h"

#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

QCoro::Task<supabase::Result<supabase::Session>>
AuthRepository::signInWithGoogle(QString idToken, QString accessToken) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return co_await client->auth().signInWithIdToken(u"google"_s, idToken, accessToken);
}

QCoro::Task<supabase::Result<supabase::Session>> AuthRepository::verifyEmailCode(QString email,
                                                                                 QString code) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return co_await client->auth().verifyOtp(email, code, supabase::OtpType::Magiclink);
}

QCoro::Task<supabase::Result<void>> AuthRepository::signOut() const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return co_await client->auth().signOut();
}

} // namespace korvantis
