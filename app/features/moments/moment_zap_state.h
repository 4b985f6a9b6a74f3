#pragma once

#include <QString>
#include <QVariantMap>

namespace korvantis {

// What the monetisation services read of one viewer entry (the viewer's playback entry).
struct MomentEntryRef
{
    QString momentId;  // the drop's `moments` id, untrimmed
    QString viewerId;  // the profile the viewer was opened for; may be empty
    QString senderId;  // the creator; may be empty
    QString mediaUrl;  // may carry the chat's lock marker "mock_locked=true&limit=N"
    QString stableKey; // keys every per-drop state of the viewer
};

// The unlock state of one drop for one viewer; an immutable value.
struct MomentZapState
{
    QString momentId;
    QString source;
    QString messageId;
    QString viewerId;
    QString creatorId;
    QString chatUserId;
    int monetizeCount = 0;
    int maxMonetizeCount = 0;
    int unlockRequiredCount = 0;
    int unlockRemainingCount = 0;
    bool isLocked = false;
    bool canMonetize = true;
    QString multiplierLabel = QStringLiteral("1x");

    // The field names of the value, for QML and the viewer's result map.
    QVariantMap toVariantMap() const;
    bool operator==(const MomentZapState&) const = default;
};

} // namespace korvantis
