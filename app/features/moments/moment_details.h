#pragma once

#include "moment_entry.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// How a drop's details are put together from its rows: the moments row, its moment_assets rows
// and the entry the opener gave. Pure functions; the resolver does the reading.
namespace korvantis::moment {

// A list (or JSON text of one) as a list; anything else none.
std::optional<QVariantList> jsonListOrNull(const QVariant& value);
// A map (or JSON text of one) as a string-keyed map; anything else none.
std::optional<QVariantMap> jsonMapOrNull(const QVariant& value);

// The CDN address of a storage key: the CDN base, "/", the key without one leading "/".
QString cdnUrl(const QString& cdnBase, const QString& key);

// One item map of a moment_assets row (all columns).
QVariantMap assetItem(const QVariantMap& row, const QString& cdnBase);
// The first usable file of the narrow moment_assets rows: a key that is not a text-drop key and
// not JSON; "" when there is none.
QString assetMediaUrl(const QVariantList& rows, const QString& cdnBase);

// The overlays of a drop: its combined column, else the separate columns and the layers.
QVariantList overlaysFromRow(const QVariantMap& row, const std::optional<QVariantMap>& meta,
                             const std::optional<QVariantMap>& editor);

// The unlock limit of a row, else of the opener's lock marker; 0 when neither names one.
int unlockLimit(const QVariantMap& row, const QString& entryUrl);

struct KindAndEditor
{
    QString kind;
    std::optional<QVariantMap> editor;
};
// The drop's kind and, for text and link drops, the editor payload merged with the asset's.
KindAndEditor kindAndEditor(const QVariantMap& row, const std::optional<QVariantMap>& meta,
                            const std::optional<QVariantMap>& editor, const QVariantList& items);

struct DetailsInput
{
    QVariantMap row;
    MomentPlaybackEntry entry;
    QString assetMediaUrl; // from the narrow assets read
    QVariantList items;    // from the full assets read
    QString cdnBase;
};
struct DetailsOutcome
{
    std::optional<ResolvedMomentData> details;
    QString error; // set when the row's payload is unusable
};
DetailsOutcome buildDetails(const DetailsInput& input);

// The details built from the entry alone, for a drop whose row cannot be read.
ResolvedMomentData fallbackDetails(const MomentPlaybackEntry& entry, bool locked);

} // namespace korvantis::moment
