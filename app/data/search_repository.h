#pragma once

#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantList>
#include <supabase/error.h>

namespace korvantis {

// The tables and columns behind community and account search. Every answer is a
// supabase::Result: a failure is an error, never an empty list.
class SearchRepository
{
public:
    static constexpr int VerifiedLimit = 5;
    static constexpr int CommunityLimit = 20;
    static constexpr int AccountLimit = 30;

    static const QString CommunitySearchColumns;
    static const QString VerifiedColumns;
    static const QString AccountColumns;
    static const QString AccountFallbackColumns;

    explicit SearchRepository(ServicesContext services = {}) : m_services(std::move(services)) {}

    // Up to five verified communities.
    QCoro::Task<supabase::Result<QVariantList>> verifiedCommunities() const;
    // Communities whose name matches the ILIKE pattern.
    QCoro::Task<supabase::Result<QVariantList>> communitiesNamed(QString pattern) const;
    // Accounts whose username matches the pattern, of that platform unless it is "all". A
    // backend without the platform column answers the unfiltered search.
    QCoro::Task<supabase::Result<QVariantList>> accountsNamed(QString pattern,
                                                              QString platform) const;

private:
    ServicesContext m_services;
};

} // namespace korvantis
