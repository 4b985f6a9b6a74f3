#include "features/management/channel_controls_rules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

using namespace Qt::StringLiterals;

namespace korvantis::management {

namespace {

constexpr int MonetizationMembers = 500;

} // namespace

const QList<ControlSwitch>& controlSwitches()
{
    static const QList<ControlSwitch> switches{
        {QString(), u"Public community"_s, true},
        {u"members_can_edit_settings"_s, u"Edit group settings for members"_s, false},
        {u"only_admins_can_send"_s, u"Only admins can send messages"_s, false},
        {u"members_can_send_drops"_s, u"Members can send drops"_s, true},
        {u"members_can_add_members"_s, u"Add other members"_s, true},
        {u"approve_new_members"_s, u"Approve new members"_s, false},
        {u"members_can_edit_members"_s, u"Members can edit group members"_s, false},
        {u"admins_can_edit_admins"_s, u"Edit group admins"_s, true},
    };
    return switches;
}

bool settingFlag(const QVariantMap& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    for (const ControlSwitch& control : controlSwitches()) {
        if (!key.isEmpty() && control.key == key)
            return control.fallback;
    }
    return false;
}

QVariantMap mergedSettings(const QVariantMap& settings, const QVariantMap& patch)
{
    QVariantMap merged = settings;
    for (auto it = patch.cbegin(); it != patch.cend(); ++it)
        merged.insert(it.key(), it.value());
    return merged;
}

std::optional<QVariantMap> settingsFromAnswer(const QJsonValue& answer, const QVariantMap& merged)
{
    if (!answer.isObject())
        return std::nullopt;
    const QJsonValue settings = answer.toObject().value(u"settings"_s);
    return settings.isObject() ? settings.toObject().toVariantMap() : merged;
}

QVariantMap storedSettingsObject(const QVariant& column)
{
    if (column.typeId() == QMetaType::QVariantMap)
        return column.toMap();
    if (column.typeId() == QMetaType::QString) {
        const QJsonDocument document = QJsonDocument::fromJson(column.toString().toUtf8());
        if (document.isObject())
            return document.object().toVariantMap();
    }
    return {};
}

QVariantMap revertedSettings(const QVariantMap& current, const QVariantMap& before,
                             const QVariantMap& patch)
{
    QVariantMap reverted = current;
    for (auto it = patch.cbegin(); it != patch.cend(); ++it) {
        // A later change of the same key is not undone by this one's failure.
        if (reverted.value(it.key()) != it.value())
            continue;
        if (before.contains(it.key()))
            reverted.insert(it.key(), before.value(it.key()));
        else
            reverted.remove(it.key());
    }
    return reverted;
}

const QList<DisappearingChoice>& disappearingChoices()
{
    static const QList<DisappearingChoice> choices{
        {u"Off"_s, 0},
        {u"24 hours"_s, 86400},
        {u"7 days"_s, 604800},
        {u"30 days"_s, 2592000},
    };
    return choices;
}

qint64 disappearingSeconds(const QVariantMap& settings)
{
    const QVariant value = settings.value(u"disappearing_seconds"_s);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double seconds = value.toDouble();
        return std::isfinite(seconds) ? qint64(std::trunc(seconds)) : 0;
    }
    default:
        return 0;
    }
}

bool isLocked(const QVariantMap& settings)
{
    const QVariant value = settings.value(u"community_lock"_s);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

QString lockTypeOf(const QVariantMap& settings)
{
    const QVariant value = settings.value(u"community_lock_type"_s);
    const QString type = value.typeId() == QMetaType::QString ? value.toString() : QString();
    return type.isEmpty() ? u"text"_s : type;
}

QString lockExplanation(bool locked)
{
    return locked ? u"This community requires a joining password for new members. Update the "
                    "secret or remove it below."_s
                  : u"Protect your community with a joining PIN or password."_s;
}

bool monetizationEligible(int memberCount, bool enabled)
{
    return enabled || memberCount >= MonetizationMembers;
}

QString monetizationLine(bool enabled, int memberCount)
{
    if (enabled)
        return u"Native In-Community Ads & Creator Earnings"_s;
    if (monetizationEligible(memberCount, enabled))
        return u"Eligible to enable monetization."_s;
    return u"Reach 500 members to unlock monetization (%1/500)"_s.arg(memberCount);
}

} // namespace korvantis::management
