#include "signup_draft.h"

namespace korvantis {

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
