/*
 * Stores a community's timeline rows as compact JSON text under one preferences key and reads them
 * back as plain row maps. write() goes through encode() and read() through decode(), with UTF-8 as
 * the form between bytes and stored text.
 */
#include "features/chat/timeline/timeline_cache.h"

#include "platform/preferences_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

TimelineCache::TimelineCache(PreferencesStore& store) : m_store(store) {}

QString TimelineCache::cacheKey(const QString& communityId)
{
    return u"community_messages_cache_"_s + communityId;
}

QByteArray TimelineCache::encode(const TimelineRows& rows)
{
    QList<const QVariantMap*> newest;
    // Client-made rows are skipped without using up the limit: of 150 rows whose last two are
    // client-made, rows 48 to 147 are kept. The pointers refer into rows, which does not change
    // here.
    for (int i = rows.size() - 1; i >= 0 && newest.size() < MaxRows; --i) {
        if (!isClientMadeRow(rows.at(i).row))
            newest.append(&rows.at(i).row);
    }
    // Collected newest first, but stored oldest first.
    std::reverse(newest.begin(), newest.end());
    QJsonArray array;
    for (const QVariantMap* row : newest)
        array.append(QJsonObject::fromVariantMap(*row));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QList<QVariantMap> TimelineCache::decode(const QByteArray& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    QList<QVariantMap> rows;
    if (!doc.isArray())
        return rows;
    const QJsonArray array = doc.array();
    rows.reserve(array.size());
    for (const QJsonValue& value : array) {
        if (value.isObject())
            rows.append(value.toObject().toVariantMap());
    }
    return rows;
}

void TimelineCache::write(const QString& communityId, const TimelineRows& rows)
{
    m_store.setValue(cacheKey(communityId), QString::fromUtf8(encode(rows)));
}

QList<QVariantMap> TimelineCache::read(const QString& communityId) const
{
    const QString text = m_store.stringValue(cacheKey(communityId));
    if (text.isEmpty())
        return {};
    return decode(text.toUtf8());
}

} // namespace korvantis::chat
