#pragma once

#include "features/chat/timeline/timeline_merge.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace korvantis {
class PreferencesStore;
}

namespace korvantis::chat {

// The newest timeline rows of each community, kept in the preferences store as JSON text so that
// a chat paints at once when it opens again. Pending copies (client-made ids) are never written:
// a cached copy that can never be confirmed would show for ever.
class TimelineCache
{
public:
    static constexpr int MaxRows = 100;

    explicit TimelineCache(PreferencesStore& store);

    static QString cacheKey(const QString& communityId);

    // The newest MaxRows confirmed rows, oldest first, as a JSON array.
    static QByteArray encode(const TimelineRows& rows);
    // The objects of a JSON array, in order; nothing for text that is not a JSON array.
    static QList<QVariantMap> decode(const QByteArray& json);

    void write(const QString& communityId, const TimelineRows& rows);
    // The cached rows as stored (the caller applies the visibility rules); empty when there is
    // no entry or it is not a JSON array.
    QList<QVariantMap> read(const QString& communityId) const;

private:
    PreferencesStore& m_store;
};

} // namespace korvantis::chat
