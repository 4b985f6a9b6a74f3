#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantList>
#include <supabase/error.h>

namespace korvantis {

// The links a profile shows (profile_links), highest sort_order first.
class ProfileLinksRepository : public Repository
{
public:
    static constexpr int LinkLimit = 12;
    static const QString Columns;

    using Repository::Repository;

    // Up to LinkLimit links (id, title, url, sort_order) of the profile, highest sort_order first,
    // rows without one last.
    QCoro::Task<supabase::Result<QVariantList>> links(QString profileId) const;
    QCoro::Task<supabase::Result<void>> addLink(QString profileId, QString title, QString url,
                                                int sortOrder) const;
    // Renames a link; an error when no row changed (a link of another profile, or gone).
    QCoro::Task<supabase::Result<void>> updateLink(QString id, QString title, QString url) const;
    QCoro::Task<supabase::Result<void>> removeLink(QString id) const;
};

} // namespace korvantis
