#pragma once

#include "data/moment_repository.h"
#include "data/saved_account_lookup.h"
#include "features/moments/moment_zap_state.h"
#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <supabase/error.h>

namespace korvantis {

// The installation id (AuthService::getInstallationId), the last fallback for who a viewer is.
using InstallationIdLookup = std::function<QCoro::Task<supabase::Result<QString>>()>;

// Who the moment services count rewards for: the session's user, else the first saved account,
// else the installation id. Shared by the unlock rows and the reward events.
class MomentViewerIdentity
{
public:
    explicit MomentViewerIdentity(ServicesContext services = {},
                                  SavedAccountLookup savedAccount = {},
                                  InstallationIdLookup installation = {});

    // The given id when not empty, else the session's user, the first saved account or the
    // installation id; an error only when the installation id cannot be read.
    QCoro::Task<supabase::Result<QString>> resolve(QString preferredId = {}) const;

    const ServicesContext& services() const { return m_services; }

private:
    ServicesContext m_services;
    SavedAccountLookup m_savedAccount;
    InstallationIdLookup m_installation;
};

// The lock of one drop for the current viewer: reads the unlock state, adds one counted reward,
// and stores a drop's unlock limit for its creator.
//
// A counted reward is one call of the backend procedure record_moment_monetize, which increments
// the count in one statement; only a backend without it gets the read followed by an upsert.
// The backend keeps a viewer's unlock once stamped; the upsert also leaves it out when the count
// is not reached, so no write of this client clears it.
class MomentMonetizationService
{
public:
    // The cap of counted rewards shown when the drop requires none.
    static constexpr int DefaultMaxCount = 5;

    // `procedure` is the increment's backend procedure (tests name a missing one to take the
    // read-then-write road).
    explicit MomentMonetizationService(MomentViewerIdentity identity = MomentViewerIdentity(),
                                       QString procedure = MomentRepository::MonetizeProcedure);
    // The service the moment viewers of this context share, its viewer read through this
    // context; none for a detached context.
    static MomentMonetizationService* of(const ServicesContext& services);

    QCoro::Task<supabase::Result<MomentZapState>> fetchState(MomentEntryRef entry) const;
    // Writes nothing: the state as fetchState answers it.
    QCoro::Task<supabase::Result<MomentZapState>> recordOpen(MomentEntryRef entry) const;
    // Adds one counted reward; the state after it.
    QCoro::Task<supabase::Result<MomentZapState>> recordMonetize(MomentEntryRef entry) const;
    // Stores the drop's unlock limit for the session's user; without a session for the drop's
    // poster, which names itself as every other write of the drop does (an account approved
    // through the mobile app has none; the backend takes the name in trust mode only). Answers
    // whether it was stored, so that the publishing flow never believes a drop locked that is
    // not; a blank id, a limit below 1 and no owner store nothing and answer false.
    QCoro::Task<bool> setMomentUnlockLimit(QString momentId, int limit, QString posterId) const;

    // Rules on plain values.
    // The limit the chat put in the media URL: only the whole pair mock_locked=true and limit=N
    // counts. 0 without the pair; an error for a limit too long for a 64-bit integer.
    static supabase::Result<int> urlLimit(const QString& mediaUrl);
    // The state from the settings row and the viewer's row (none: no such row) and the URL's
    // limit (used only when the settings require nothing).
    static MomentZapState stateFrom(const QString& momentId, const QString& viewerId,
                                    const QString& creatorId,
                                    const std::optional<QVariantMap>& settings,
                                    const std::optional<QVariantMap>& viewerRow, int urlLimit);
    // The all-zero state of an entry without a drop.
    static MomentZapState zeroState();
    // The log line of a failed backend step.
    static QString postgrestErrorLine(const QString& operation, const QString& momentId,
                                      const supabase::Error& error);

private:
    MomentViewerIdentity m_identity;
    QString m_procedure;
};

} // namespace korvantis
