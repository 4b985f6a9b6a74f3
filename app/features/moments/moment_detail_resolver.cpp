#include "moment_detail_resolver.h"

#include "data/account_session.h"
#include "data/moment_repository.h"
#include "moment_details.h"
#include "moment_media.h"
#include "platform/app_config.h"
#include "utils/row_values.h"

#include <QPointer>
#include <supabase/client.h>

Q_LOGGING_CATEGORY(lcMoment, "korvantis.moment")

using namespace Qt::StringLiterals;

namespace korvantis::moment {

void logMomentDebug(const QString& stage, const QString& message, const QString& id,
                    const QString& details, const QString& error)
{
    QStringList parts{u"[MomentWatch]"_s, stage, message};
    if (!id.isEmpty())
        parts << u"momentId="_s + id;
    if (!details.isEmpty())
        parts << details;
    if (!error.isEmpty())
        parts << u"error="_s + error;
    qCDebug(lcMoment).noquote() << parts.join(u" | "_s);
}

MomentDetailResolver::MomentDetailResolver(ServicesContext services)
    : m_services(std::move(services))
{
}

QString MomentDetailResolver::cdnBase() const
{
    return m_services.setting(settings::CdnBaseUrl);
}

QCoro::Task<std::optional<QVariantMap>> MomentDetailResolver::fetchMomentRow(QString id)
{
    const MomentRepository moments(m_services);
    for (const QString& projection : MomentRepository::MomentProjections) {
        if (!moments.hasBackend())
            co_return std::nullopt;
        logMomentDebug(u"DB"_s, u"querying moments table"_s, id, u"projection="_s + projection);
        const auto row = co_await moments.moment(id, projection);
        if (!row.ok()) {
            logMomentDebug(u"DB"_s, u"moments query projection failed"_s, id,
                           u"projection="_s + projection, row.error().toString());
            continue;
        }
        if (!row.value()) {
            logMomentDebug(u"DB"_s, u"moments query returned no row"_s, id,
                           u"projection="_s + projection);
            co_return std::nullopt;
        }
        const QVariantMap found = *row.value();
        logMomentDebug(u"DB"_s, u"moments query returned a row"_s, id,
                       u"projection="_s + projection + u" mediaUrl="_s +
                           loggableUrl(textOf(found, u"media_url"_s)) + u" attachmentKeys="_s +
                           (found.contains(u"attachment_metadata"_s) ? u"yes"_s : u"no"_s));
        co_return found;
    }
    co_return std::nullopt;
}

QCoro::Task<QVariantList> MomentDetailResolver::fetchAssetRows(QString id)
{
    const MomentRepository moments(m_services);
    if (id.isEmpty() || !moments.hasBackend())
        co_return QVariantList();
    const auto rows = co_await moments.assets(id);
    if (!rows.ok()) {
        logMomentDebug(u"ASSETS"_s, u"moment_assets lookup failed"_s, id, {},
                       rows.error().toString());
        co_return QVariantList();
    }
    logMomentDebug(u"ASSETS"_s, u"moment_assets query returned rows"_s, id,
                   u"count="_s + QString::number(rows.value().size()));
    co_return rows.value();
}

QCoro::Task<ResolvedMomentData> MomentDetailResolver::resolve(MomentPlaybackEntry entry,
                                                              QString viewerId)
{
    const QString id = entry.trimmedMomentId();
    const QString entryUrl = loggableUrl(entry.mediaUrl);
    logMomentDebug(u"START"_s, u"Resolving moment details"_s, id,
                   u"entryUrl="_s + entryUrl + u" viewerId="_s + viewerId + u" senderId="_s +
                       entry.senderId.trimmed());
    const std::optional<QVariantMap> row = co_await fetchMomentRow(id);
    if (!row) {
        const bool locked = hasLockMarker(entry.mediaUrl);
        logMomentDebug(u"FETCH"_s, u"moments row missing or inaccessible"_s, id,
                       u"entryUrl="_s + entryUrl);
        logMomentDebug(u"FALLBACK"_s, u"storing fallback moment state"_s, id,
                       u"locked="_s + (locked ? u"true"_s : u"false"_s) +
                           u" reason=moments-row-missing"_s);
        co_return fallbackDetails(entry, locked);
    }
    logMomentDebug(u"FETCH"_s, u"moments row loaded"_s, id,
                   u"keys="_s + row->keys().join(u',') + u" baseLimit="_s +
                       textOf(*row, u"monetize_to_watch_limit"_s));
    DetailsInput input;
    input.row = *row;
    input.entry = entry;
    input.cdnBase = cdnBase();
    // One read of the assets gives both the fallback media URL and the item list.
    const QVariantList assets = co_await fetchAssetRows(id);
    input.assetMediaUrl = assetMediaUrl(assets, input.cdnBase);
    if (!input.assetMediaUrl.isEmpty())
        logMomentDebug(u"ASSETS"_s, u"using asset fallback URL"_s, id,
                       u"url="_s + loggableUrl(input.assetMediaUrl));
    for (const QVariant& asset : assets)
        input.items.append(assetItem(asset.toMap(), input.cdnBase));
    const DetailsOutcome outcome = buildDetails(input);
    if (!outcome.details) {
        logMomentDebug(u"FETCH"_s, u"moment detail resolution failed"_s, id,
                       u"entryUrl="_s + entryUrl, outcome.error);
        logMomentDebug(u"FALLBACK"_s, u"storing fallback moment state"_s, id,
                       u"locked=false reason=resolution-error"_s);
        co_return fallbackDetails(entry, false);
    }
    const ResolvedMomentData& details = *outcome.details;
    qCDebug(lcMoment).noquote() << u"[MomentWatch][DEBUG] Resolved momentId="_s + id +
                                       u" unlockRequiredCount="_s +
                                       QString::number(details.unlockRequiredCount) +
                                       u" unlockRemainingCount="_s +
                                       QString::number(details.unlockRemainingCount) +
                                       u" isLocked="_s +
                                       (details.isLocked ? u"true"_s : u"false"_s) + u" kind="_s +
                                       details.kind;
    co_return details;
}

QCoro::Task<std::optional<CreatorProfile>> MomentDetailResolver::creatorProfile(QString creatorId)
{
    if (creatorId.isEmpty())
        co_return std::nullopt;
    QPointer<AccountSession> session = AccountSession::of(m_services.backend());
    if (!session)
        co_return std::nullopt;
    const auto row = co_await session->profile(creatorId);
    if (!row.ok() || !row.value())
        co_return std::nullopt;
    const QVariantMap& profile = *row.value();
    CreatorProfile creator;
    creator.avatarUrl = textOf(profile, u"avatar_url"_s);
    creator.name = textOf(profile, u"display_name"_s);
    if (creator.name.isEmpty())
        creator.name = textOf(profile, u"username"_s);
    creator.verified =
        isTrue(profile.value(u"is_verified"_s)) || isTrue(profile.value(u"is_verified_max"_s));
    co_return creator;
}

} // namespace korvantis::moment
