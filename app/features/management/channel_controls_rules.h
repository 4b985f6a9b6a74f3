#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// The channel controls' pure rules: the settings keys with their defaults, how a patch merges
// into the settings and is taken back, the disappearing-messages choices, the lock sheet's
// values and the monetisation card's texts.
namespace korvantis::management {

// One switch of the channel-controls sheet. The first switch, "Public community", has no key:
// it shows and writes the community's visibility.
struct ControlSwitch
{
    QString key;
    QString title;
    bool fallback; // the value of an absent key
};

// The sheet's eight switches in their order.
const QList<ControlSwitch>& controlSwitches();

// A settings flag as the settings page reads it: only a JSON boolean counts (the texts "true"
// and "false" too are absent); absent gives the key's default, false for a key not in the table.
bool settingFlag(const QVariantMap& settings, const QString& key);

// `settings` with every entry of `patch` put in (the patch wins).
QVariantMap mergedSettings(const QVariantMap& settings, const QVariantMap& patch);

// The settings after an answer of the update procedure: the answer's `settings` when that is an
// object, else `merged`; none when the answer is no object (nothing changes further).
std::optional<QVariantMap> settingsFromAnswer(const QJsonValue& answer, const QVariantMap& merged);

// The stored settings column for a merge: an object as it is, JSON text holding an object
// parsed, anything else empty. Keys written by others must survive a write built from it.
QVariantMap storedSettingsObject(const QVariant& column);

// After a failed write: each patched key whose value in `current` is still the patched one goes
// back to its value in `before` (removed when it was absent); other keys stay as they are.
QVariantMap revertedSettings(const QVariantMap& current, const QVariantMap& before,
                             const QVariantMap& patch);

// The disappearing-messages choices in order: "Off" 0, "24 hours", "7 days", "30 days".
struct DisappearingChoice
{
    QString label;
    int seconds;
};
const QList<DisappearingChoice>& disappearingChoices();
// disappearing_seconds as a number cut to whole seconds; absent or not a number gives 0.
qint64 disappearingSeconds(const QVariantMap& settings);

// The lock sheet: whether the settings say locked (a JSON true only) and the lock type ("text"
// when absent or empty; any other text as it stands).
bool isLocked(const QVariantMap& settings);
QString lockTypeOf(const QVariantMap& settings);
QString lockExplanation(bool locked);

// The monetisation card: eligible with 500 members or more, or when it is already on.
bool monetizationEligible(int memberCount, bool enabled);
// The line under the card's title.
QString monetizationLine(bool enabled, int memberCount);

} // namespace korvantis::management
