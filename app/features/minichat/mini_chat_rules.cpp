#include "features/minichat/mini_chat_rules.h"

#include "utils/row_values.h"

#include <QtMath>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvantis::minichat {

std::pair<QString, QString> orderedPair(const QString& first, const QString& second)
{
    // QString's ordering compares UTF-16 code units, not the locale.
    if (second < first)
        return {second, first};
    return {first, second};
}

bool isRemoved(const QVariantMap& row)
{
    return isTrue(row.value(u"is_deleted"_s)) || !isMissing(row.value(u"deleted_at"_s)) ||
           isTrue(row.value(u"deleted"_s));
}

QVariantList sortedByTime(QVariantList rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const QVariant& a, const QVariant& b) {
        const auto left = timeOf(a.toMap().value(u"created_at"_s));
        const auto right = timeOf(b.toMap().value(u"created_at"_s));
        if (!right)
            return false;
        if (!left)
            return true;
        return *left < *right;
    });
    return rows;
}

bool isNearEnd(std::optional<double> maxExtent, double offset)
{
    if (!maxExtent)
        return true;
    const double distance = *maxExtent - offset;
    return !qIsNaN(distance) && distance <= NearEndDistance;
}

QString statusText(bool typing, bool active)
{
    if (typing)
        return u"Typing…"_s;
    return active ? u"Active now"_s : u"Mini-chat"_s;
}

double dotOpacity(double t, int index)
{
    const double phase = std::fmod(t + index / 3.0, 1.0);
    const double distance = std::abs(phase - 0.5);
    return 0.35 + 0.65 * (1.0 - 2.0 * distance);
}

QJsonObject notificationBody(const QString& chatId, const QVariantMap& row, const QString& senderId,
                             const QString& receiverId)
{
    QJsonObject body;
    body.insert(u"chat_id"_s, chatId);
    const QString messageId = textOf(row, u"id"_s);
    body.insert(u"message_id"_s, messageId.isEmpty() ? QJsonValue() : QJsonValue(messageId));
    body.insert(u"sender_id"_s, senderId);
    body.insert(u"receiver_id"_s, receiverId);
    body.insert(u"preview"_s, textOf(row, u"message_text"_s));
    return body;
}

QVariantMap broadcastData(const QVariant& message)
{
    const QVariantMap whole = message.toMap();
    const QVariant payload = whole.value(u"payload"_s);
    const QVariant data = isMissing(payload) ? message : payload;
    if (data.typeId() != QMetaType::QVariantMap)
        return {};
    return data.toMap();
}

bool peerTyping(const QVariantMap& data)
{
    return isTrue(data.value(u"is_typing"_s));
}

bool peerActive(const QVariantMap& data)
{
    const QVariant active = data.value(u"active"_s);
    return !(active.typeId() == QMetaType::Bool && !active.toBool());
}

bool isAudioFile(const QString& path)
{
    const QString lower = path.toLower();
    for (const char* extension : {".mp3", ".m4a", ".aac", ".wav", ".ogg"}) {
        if (lower.endsWith(QLatin1StringView(extension)))
            return true;
    }
    return false;
}

bool isCaptionWord(const QString& text)
{
    return text == u"Photo"_s || text == u"GIF"_s || text == u"Sticker"_s || text == u"Meme"_s;
}

} // namespace korvantis::minichat
