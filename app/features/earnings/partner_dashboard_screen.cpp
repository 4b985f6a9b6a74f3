/*
 * Loads a creator's requests into the row model the view lists, and sends new ones. Loading and
 * sending both resolve the creator first and stop when there is none. A successful send starts a
 * fresh load instead of adding a row locally, so the list and the airdrop count come from the
 * backend's rows alone. Both are coroutines that can outlive the object, so each checks a guarded
 * pointer after its await before touching a member.
 */
#include "features/earnings/partner_dashboard_screen.h"

#include "data/earnings_repository.h"
#include "data/saved_account_lookup.h"
#include "utils/logging.h"
#include "utils/row_values.h"

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString Airdrop = u"special_airdrop"_s;

// Reduces the stored type to the four values the view knows; a missing or unknown type becomes
// "other", which is labelled "Request".
QString typeOf(const QVariantMap& row)
{
    const QString type = textOf(row, u"request_type"_s);
    return type == u"developer_contact" || type == Airdrop || type == u"priority_support"
               ? type
               : u"other"_s;
}

QList<KeyedRowModel::Field> requestFields()
{
    return {
        {"label",
         [](const QVariantMap& row) {
             const QString type = typeOf(row);
             return type == u"developer_contact"  ? u"Direct Dev Contact"_s
                    : type == Airdrop             ? u"Special Airdrop"_s
                    : type == u"priority_support" ? u"Priority Support"_s
                                                  : u"Request"_s;
         }},
        {"tone", [](const QVariantMap& row) { return typeOf(row); }},
        {"message", [](const QVariantMap& row) { return textOf(row, u"message"_s); }},
        {"statusText",
         [](const QVariantMap& row) {
             // A row without a status reads as "PENDING", and the completed role below is false
             // for it.
             const QString status = textOf(row, u"status"_s);
             return (status.isEmpty() ? u"pending"_s : status).toUpper();
         }},
        {"completed",
         [](const QVariantMap& row) { return textOf(row, u"status"_s) == u"completed"; }},
    };
}

} // namespace

PartnerDashboardScreenState::PartnerDashboardScreenState(QObject* parent)
    : ServicesUser(parent), m_requests(requestFields())
{
}

QString PartnerDashboardScreenState::creatorId() const
{
    // A profile id that is only blanks counts as unset. It is resolved again at each load and
    // send, so a changed id takes effect at the next one.
    return m_profileId.trimmed().isEmpty() ? sessionUserId(m_services.backend()) : m_profileId;
}

void PartnerDashboardScreenState::setLoading(bool loading)
{
    // The state starts as loading, so the first load's setLoading(true) emits nothing.
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

QCoro::Task<void> PartnerDashboardScreenState::_loadPartnerData()
{
    setLoading(true);
    // Read again at each load and announced before the request, so the view can ask for a sign-in
    // without waiting for an answer.
    m_needsSignIn = lacksSession(m_services.backend());
    Q_EMIT requestsChanged();
    const QString id = creatorId();
    if (id.isEmpty()) {
        setLoading(false);
        Q_EMIT loadFinished();
        co_return;
    }
    // Must be taken before the await: the view may destroy this object while the request runs, and
    // then no member may be touched.
    QPointer<PartnerDashboardScreenState> self(this);
    EarningsRepository repository(m_services);
    const auto rows = co_await repository.connectRequests(id);
    if (!self)
        co_return;
    if (rows.ok()) {
        int airdrops = 0;
        // Counts airdrop requests whatever their status, completed ones included.
        for (const QVariant& row : rows.value())
            airdrops += textOf(row.toMap(), u"request_type"_s) == Airdrop ? 1 : 0;
        m_requests.setRows(rows.value());
        m_airdropCount = airdrops;
        Q_EMIT requestsChanged();
    } else {
        // A failed load keeps the earlier rows and count; only the loading flag and loadFinished
        // tell the view that it ended.
        qCInfo(lcBackend).noquote() << "[PartnerDashboard] load error:" << rows.error().toString();
    }
    setLoading(false);
    Q_EMIT loadFinished();
}

void PartnerDashboardScreenState::submitRequest(const QString& message, const QString& type,
                                                const QString& itemDetails)
{
    // The task is not awaited. The coroutine takes its arguments by value, because these
    // references may be gone by the time it resumes.
    _submitRequest(message, type,
                   itemDetails.isEmpty() ? std::nullopt : std::optional<QString>(itemDetails));
}

// True means the backend took the request. Without a creator the answer is false and no notice is
// given.
QCoro::Task<bool> PartnerDashboardScreenState::_submitRequest(QString message, QString type,
                                                              std::optional<QString> itemDetails)
{
    const QString id = creatorId();
    if (id.isEmpty())
        co_return false;
    QPointer<PartnerDashboardScreenState> self(this);
    EarningsRepository repository(m_services);
    const auto done = co_await repository.insertConnectRequest(id, type, message, itemDetails);
    if (!self)
        co_return false;
    if (!done.ok()) {
        qCInfo(lcBackend).noquote()
            << "[PartnerDashboard] submit error:" << done.error().toString();
        Q_EMIT notice(u"Failed to submit: "_s + done.error().message);
        co_return false;
    }
    Q_EMIT notice(u"Request submitted successfully!"_s);
    // Not awaited, so true is returned while the list may still be loading; the airdrop count
    // changes when that load succeeds.
    _loadPartnerData();
    co_return true;
}

} // namespace korvantis
