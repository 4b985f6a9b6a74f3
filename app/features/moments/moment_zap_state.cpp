#include "features/moments/moment_zap_state.h"

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// Absent texts stay absent (null) in the map.
QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

QVariantMap MomentZapState::toVariantMap() const
{
    return {
        {u"momentId"_s, textOrNull(momentId)},
        {u"source"_s, textOrNull(source)},
        {u"messageId"_s, textOrNull(messageId)},
        {u"viewerId"_s, textOrNull(viewerId)},
        {u"creatorId"_s, textOrNull(creatorId)},
        {u"chatUserId"_s, textOrNull(chatUserId)},
        {u"monetizeCount"_s, monetizeCount},
        {u"maxMonetizeCount"_s, maxMonetizeCount},
        {u"unlockRequiredCount"_s, unlockRequiredCount},
        {u"unlockRemainingCount"_s, unlockRemainingCount},
        {u"isLocked"_s, isLocked},
        {u"canMonetize"_s, canMonetize},
        {u"multiplierLabel"_s, multiplierLabel},
    };
}

} // namespace korvantis
