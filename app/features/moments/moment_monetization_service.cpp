#include "features/moments/moment_monetization_service.h"

#include "data/auth_service.h"
#include "data/backend_results.h"
#include "utils/logging.h"
#include "utils/row_values.h"

#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
#include <QUrlQuery>
#include <limits>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString LogTag = u"[MomentMonetizationService]"_s;

// Log lines are written outside the coroutines: the logging macros' function names do not
// survive GCC's coroutine transform.
void logInfo(const QString& text)
{
    qCInfo(lcBackend).noquote() << text;
}

void logWarning(const QString& text)
{
    qCWarning(lcBackend).noquote() << text;
}

bool isMissingProcedure(const supabase::Error& error)
{
    return error.code == u"PGRST202"_s || error.code == u"42883"_s;
}

int intOf(const QVariant& value)
{
    if (isMissing(value))
        return 0;
    const qint64 number = value.toLongLong();
    return int(qBound(qint64(std::numeric_limits<int>::min()), number,
                      qint64(std::numeric_limits<int>::max())));
}

} // namespace

MomentViewerIdentity::MomentViewerIdentity(ServicesContext services,
                                           SavedAccountLookup savedAccount,
                                           InstallationIdLookup installation)
    : m_services(std::move(services)), m_savedAccount(std::move(savedAccount)),
      m_installation(std::move(installation))
{
    if (!m_savedAccount)
        m_savedAccount = [services = m_services] { return firstSavedAccountId(services); };
    if (!m_installation)
        m_installation = [services = m_services] {
            return AuthService::getInstallationId(services);
        };
}

QCoro::Task<supabase::Result<QString>> MomentViewerIdentity::resolve(QString preferredId) const
{
    if (!preferredId.isEmpty())
        co_return preferredId;
    const QString sessionUser = sessionUserId(m_services.backend());
    if (!sessionUser.isEmpty())
        co_return sessionUser;
    const QString saved = (co_await m_savedAccount()).trimmed();
    if (!saved.isEmpty())
        co_return saved;
    co_return co_await m_installation();
}

MomentMonetizationService* MomentMonetizationService::of(const ServicesContext& services)
{
    // The identity's context must not hold the shared instances: it would keep itself alive.
    return services.shared<MomentMonetizationService>([&services] {
        return std::make_unique<MomentMonetizationService>(
            MomentViewerIdentity(services.detachedFromShared()));
    });
}

MomentMonetizationService::MomentMonetizationService(MomentViewerIdentity identity,
                                                     QString procedure)
    : m_identity(std::move(identity)), m_procedure(std::move(procedure))
{
}

supabase::Result<int> MomentMonetizationService::urlLimit(const QString& mediaUrl)
{
    const QUrlQuery query(QUrl(mediaUrl.trimmed()));
    if (query.queryItemValue(u"mock_locked"_s) != u"true"_s)
        return 0;
    const QString digits = query.queryItemValue(u"limit"_s);
    static const QRegularExpression allDigits(u"^\\d+$"_s);
    if (!allDigits.match(digits).hasMatch())
        return 0;
    bool fits = false;
    const qint64 limit = digits.toLongLong(&fits);
    if (!fits)
        return supabase::Error::make(supabase::ErrorKind::Validation,
                                     u"limit in the media URL is out of range: "_s + digits);
    return int(qMin<qint64>(limit, std::numeric_limits<int>::max()));
}

MomentZapState MomentMonetizationService::zeroState()
{
    return MomentZapState{};
}

MomentZapState MomentMonetizationService::stateFrom(const QString& momentId,
                                                    const QString& viewerId,
                                                    const QString& creatorId,
                                                    const std::optional<QVariantMap>& settings,
                                                    const std::optional<QVariantMap>& viewerRow,
                                                    int urlLimit)
{
    int required = settings ? intOf(settings->value(u"required_count"_s)) : 0;
    int count = 0;
    bool unlocked = false;
    if (viewerRow) {
        count = intOf(viewerRow->value(u"monetize_count"_s));
        unlocked = !isMissing(viewerRow->value(u"unlocked_at"_s));
        required = qMax(required, intOf(viewerRow->value(u"unlock_required_count"_s)));
    }
    if (required == 0)
        required = urlLimit;

    MomentZapState state;
    state.momentId = momentId;
    state.viewerId = viewerId;
    state.creatorId = creatorId;
    state.monetizeCount = count;
    state.maxMonetizeCount = required >= 1 ? required : DefaultMaxCount;
    state.unlockRequiredCount = required;
    state.unlockRemainingCount = int(qBound(qint64(0), qint64(required) - count, qint64(5)));
    state.isLocked = !unlocked && required >= 1 && count < required;
    state.canMonetize = true;
    return state;
}

QString MomentMonetizationService::postgrestErrorLine(const QString& operation,
                                                      const QString& momentId,
                                                      const supabase::Error& error)
{
    const QString head = LogTag + u"["_s + operation + u"] moment="_s + momentId;
    if (error.status == 0)
        return head + u" error="_s + error.toString();
    const auto orNull = [](const QString& text) { return text.isEmpty() ? u"null"_s : text; };
    const QString details = error.details.isNull() || error.details.isUndefined()
                                ? u"null"_s
                                : error.details.toVariant().toString();
    return head + u" code="_s + orNull(error.code) + u" message="_s + orNull(error.message) +
           u" details="_s + details + u" hint="_s + (error.hint.isEmpty() ? u"-"_s : error.hint);
}

QCoro::Task<supabase::Result<MomentZapState>>
MomentMonetizationService::fetchState(MomentEntryRef entry) const
{
    const QString momentId = entry.momentId.trimmed();
    if (momentId.isEmpty())
        co_return zeroState();
    const auto viewer = co_await m_identity.resolve(entry.viewerId);
    if (!viewer)
        co_return viewer.error();
    const auto fail = [momentId](const supabase::Error& error) {
        logWarning(postgrestErrorLine(u"fetchState"_s, momentId, error));
        return supabase::Result<MomentZapState>(error);
    };

    const MomentRepository moments(m_identity.services());
    if (!moments.hasBackend())
        co_return fail(noBackendError());
    const auto settings = co_await moments.unlockSettings(momentId);
    if (!settings)
        co_return fail(settings.error());
    const auto row = co_await moments.viewerUnlock(momentId, viewer.value());
    if (!row)
        co_return fail(row.error());
    const auto limit = urlLimit(entry.mediaUrl);
    if (!limit)
        co_return fail(limit.error());
    co_return stateFrom(momentId, viewer.value(), entry.senderId, settings.value(), row.value(),
                        limit.value());
}

QCoro::Task<supabase::Result<MomentZapState>>
MomentMonetizationService::recordOpen(MomentEntryRef entry) const
{
    co_return co_await fetchState(std::move(entry));
}

QCoro::Task<supabase::Result<MomentZapState>>
MomentMonetizationService::recordMonetize(MomentEntryRef entry) const
{
    const QString momentId = entry.momentId.trimmed();
    if (momentId.isEmpty())
        co_return co_await fetchState(entry);
    const auto viewer = co_await m_identity.resolve(entry.viewerId);
    if (!viewer)
        co_return viewer.error();
    const auto state = co_await fetchState(entry);
    if (!state)
        co_return state.error();
    const auto fail = [momentId](const supabase::Error& error) {
        logWarning(postgrestErrorLine(u"recordMonetize"_s, momentId, error));
        return supabase::Result<MomentZapState>(error);
    };

    const MomentRepository moments(m_identity.services());
    if (!moments.hasBackend())
        co_return fail(noBackendError());
    const QString senderId = entry.senderId.isEmpty() ? viewer.value() : entry.senderId;
    const int required = state.value().unlockRequiredCount;
    const QJsonObject arguments{
        {u"p_moment_id"_s, momentId},
        {u"p_viewer_id"_s, viewer.value()},
        {u"p_sender_id"_s, senderId},
        {u"p_required_count"_s, required},
    };
    const auto counted = co_await moments.recordMonetize(m_procedure, arguments);
    if (!counted && !isMissingProcedure(counted.error()))
        co_return fail(counted.error());
    if (!counted) {
        // A backend without the procedure: the count read above plus one. The unlock stamp is
        // only ever written, never cleared.
        const int newCount = state.value().monetizeCount + 1;
        QJsonObject row{
            {u"moment_id"_s, momentId},
            {u"viewer_id"_s, viewer.value()},
            {u"sender_id"_s, senderId},
            {u"monetize_count"_s, newCount},
            {u"unlock_required_count"_s, required},
        };
        if (required >= 1 && newCount >= required)
            row.insert(u"unlocked_at"_s,
                       m_identity.services().now().toUTC().toString(Qt::ISODateWithMs));
        const auto written = co_await moments.upsertViewerUnlock(row);
        if (!written)
            co_return fail(written.error());
    }
    co_return co_await fetchState(entry);
}

QCoro::Task<bool> MomentMonetizationService::setMomentUnlockLimit(QString momentId, int limit,
                                                                  QString posterId) const
{
    const QString trimmed = momentId.trimmed();
    QString ownerId = sessionUserId(m_identity.services().backend());
    if (ownerId.isEmpty())
        ownerId = posterId.trimmed();
    if (trimmed.isEmpty() || limit < 1 || ownerId.isEmpty())
        co_return false;
    const QJsonObject row{
        {u"moment_id"_s, trimmed},         {u"owner_id"_s, ownerId},
        {u"required_count"_s, limit},      {u"max_required_count"_s, qMin(limit, 5)},
        {u"unlock_mode"_s, u"monetize"_s},
    };
    const auto stored = co_await MomentRepository(m_identity.services()).upsertUnlockSettings(row);
    if (!stored) {
        logWarning(LogTag + u" setMomentUnlockLimit failed: "_s + stored.error().toString());
        co_return false;
    }
    logInfo(LogTag + u" upsert unlock settings result for momentId="_s + momentId);
    co_return true;
}

} // namespace korvantis
