#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <supabase/error.h>

namespace korvantis {

// One help-centre request, as the user sends it from the settings page.
struct HelpRequest
{
    QString userId;
    QString category;
    QString subject;
    QString problemText;
    bool requestedBackup = false;
    QString priority;
    QString email; // empty: the account has none (written as null)
};

// The help centre's requests: the client only ever writes them.
class HelpCentreRepository : public Repository
{
public:
    using Repository::Repository;

    // The e-mail address of the session's user; empty without one.
    QString sessionEmail() const;
    // Writes one open request from the settings page.
    QCoro::Task<supabase::Result<void>> submit(HelpRequest request) const;
};

} // namespace korvantis
