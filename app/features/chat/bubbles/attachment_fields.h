#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QVariantMap>

Q_DECLARE_LOGGING_CATEGORY(lcAttachments) // korvantis.attachments: audio and file cards

namespace korvantis::attachment {

// The first of the keys present and not null in the row, as text ("" when none is). Presence
// alone decides: a present empty value ends the search.
QString firstPresentText(const QVariantMap& row, const QStringList& keys);
// The row's attachment_metadata, else its metadata, when that is a map (JSON text is not read).
QVariantMap metadataOf(const QVariantMap& row);
// The metadata's filename, else its name, as text.
QString metadataName(const QVariantMap& row);
// A card's ownership: the given flag, else the row's is_mine or is_me.
bool ownership(const QVariant& isMine, const QVariantMap& row);

} // namespace korvantis::attachment
