/*
 * Looks up an attachment's text fields, metadata map and ownership in a message row where the same
 * fact may sit under several keys; metadataName builds on metadataOf.
 */
#include "attachment_fields.h"

#include "utils/row_values.h"

Q_LOGGING_CATEGORY(lcAttachments, "korvantis.attachments")

using namespace Qt::StringLiterals;

namespace korvantis::attachment {

QString firstPresentText(const QVariantMap& row, const QStringList& keys)
{
    for (const QString& key : keys) {
        if (!isMissing(row.value(key)))
            return textOf(row, key);
    }
    return {};
}

QVariantMap metadataOf(const QVariantMap& row)
{
    // The first key that is not missing settles it, even when its value is no map: the result is
    // then empty and the second key is not tried.
    for (const QString& key : {u"attachment_metadata"_s, u"metadata"_s}) {
        const QVariant value = row.value(key);
        if (isMissing(value))
            continue;
        return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
    }
    return {};
}

QString metadataName(const QVariantMap& row)
{
    const QVariantMap metadata = metadataOf(row);
    const QString filename = textOf(metadata, u"filename"_s);
    return filename.isEmpty() ? textOf(metadata, u"name"_s) : filename;
}

bool ownership(const QVariant& isMine, const QVariantMap& row)
{
    // A given false is an answer too, so the row's flags cannot override it.
    if (!isMissing(isMine))
        return isMine.toBool();
    return isTrue(row.value(u"is_mine"_s)) || isTrue(row.value(u"is_me"_s));
}

} // namespace korvantis::attachment
