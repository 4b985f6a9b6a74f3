#include "signup_draft.h"

#include "services_context.h"

namespace korvantis {

SignupDraft* SignupDraft::of(const ServicesContext& services)
{
    return services.shared<SignupDraft>([] { return std::make_unique<SignupDraft>(); });
}

void SignupDraft::seedEmailSignup(const QString& email, const QString& newUserId)
{
    Q_UNUSED(email);
    userId = newUserId;
}

void SignupDraft::reset()
{
    *this = SignupDraft();
}

} // namespace korvantis
