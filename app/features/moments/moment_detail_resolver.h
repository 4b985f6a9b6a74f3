#pragma once

#include "moment_entry.h"
#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcMoment) // korvantis.moment: the moment viewer

namespace korvantis::moment {

// The creator fields read from profiles.
struct CreatorProfile
{
    QString avatarUrl;
    QString name;
    bool verified = false;
};

// Reads a drop's details from the backend: the moments row (four column lists, widest first,
// so an older schema still answers), its moment_assets rows and the creator's profile. A row
// that cannot be read, or a payload that cannot be used, gives the fallback built from the
// entry, so no drop waits for ever.
class MomentDetailResolver
{
public:
    explicit MomentDetailResolver(ServicesContext services = {});

    // The details of the entry's drop (the entry must have a moment id).
    QCoro::Task<ResolvedMomentData> resolve(MomentPlaybackEntry entry, QString viewerId);
    // The creator's avatar, name and verified flag; none when the read fails or finds nothing.
    QCoro::Task<std::optional<CreatorProfile>> creatorProfile(QString creatorId);

    QCoro::Task<std::optional<QVariantMap>> fetchMomentRow(QString id);
    // The drop's asset rows in layer order (up to 20); empty when the read fails.
    QCoro::Task<QVariantList> fetchAssetRows(QString id);

    QString cdnBase() const;

private:
    ServicesContext m_services;
};

// The viewer's diagnostic line: "[MomentWatch]", the stage, the message, the moment id, the
// details and the error, joined with " | ".
void logMomentDebug(const QString& stage, const QString& message, const QString& id,
                    const QString& details = {}, const QString& error = {});

} // namespace korvantis::moment
