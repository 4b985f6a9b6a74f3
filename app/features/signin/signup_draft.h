#pragma once

#include <QString>
#include <optional>

namespace korvantis {

class ServicesContext;

// The sign-up in progress after an e-mail code sign-in of a new user. The code screen seeds it,
// the username and photo screens fill it, and the completed sign-up clears it.
class SignupDraft
{
public:
    // The draft the sign-up screens of this context share; none for a detached context.
    static SignupDraft* of(const ServicesContext& services);

    std::optional<QString> userId;         // the auth user id; the new profiles row's id
    std::optional<QString> username;       // trimmed
    std::optional<QString> photoMimeType;  // of the picked photo
    std::optional<QString> photoExtension; // of the picked photo, lower case, without the dot

    // Sets the user id only; the e-mail address is not kept.
    void seedEmailSignup(const QString& email, const QString& userId);
    void reset();
};

} // namespace korvantis
