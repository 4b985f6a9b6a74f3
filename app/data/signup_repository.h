#pragma once

#include "data/storage_repository.h"
#include "services_context.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <supabase/error.h>

namespace korvantis {

// The tables and storage behind the sign-up of a new profile: username availability, the
// profile's picture and its row. Every answer is a supabase::Result (no backend client: an
// error), so a failure differs from "no row".
class SignupRepository
{
public:
    static constexpr const char* Bucket = buckets::PublicFiles;

    explicit SignupRepository(ServicesContext services = {}) : m_services(std::move(services)) {}

    // Whether a profile has this username, case aside.
    QCoro::Task<supabase::Result<bool>> usernameTaken(QString name);

    // The profile_platform column of the user's profile row; none when there is no row.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> profilePlatform(QString userId);

    // Stores the picture as profile_pics/<user id>.<extension> (replacing an earlier one); its
    // public address.
    QCoro::Task<supabase::Result<QString>> uploadProfilePhoto(QString userId, QString extension,
                                                              QString mimeType, QByteArray bytes);

    // Writes the user's profile row; the picture columns only with a photo, so a profile that has
    // one keeps it otherwise. updatedAt is written as given.
    QCoro::Task<supabase::Result<void>> saveProfile(QString userId, std::optional<QString> username,
                                                    QString platform, QString updatedAt,
                                                    std::optional<QString> photoUrl);

private:
    ServicesContext m_services;
};

} // namespace korvantis
