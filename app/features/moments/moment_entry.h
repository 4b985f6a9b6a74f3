#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace korvantis::moment {

// One drop to play, as the opener describes it. The key is fixed when the viewer builds its
// entries, so an entry without moment id and without locator keeps one key for its life.
struct MomentPlaybackEntry
{
    QString mediaUrl;
    QString momentId;
    QString viewerId;
    QString messageId;
    QString senderId;
    QString chatUserId;
    QString caption;
    QString externalTitle;
    QString inDropTitle;
    QString source;
    QVariantMap metadata;
    QString key;

    // The opener's map ({mediaUrl, momentId, messageId, senderId, chatUserId, caption, ...}).
    static MomentPlaybackEntry fromMap(const QVariantMap& map);
    // The entry the chat makes of a drop message: its locator (with the lock marker when the
    // row names an unlock limit), ids, caption, titles and attachment metadata.
    static MomentPlaybackEntry fromChatRow(const QVariantMap& row, const QString& chatUserId);
    QString trimmedMomentId() const { return momentId.trimmed(); }
};

// The key of an entry: its trimmed moment id, else its trimmed locator, else the fallback
// (made once by the caller, unique within the viewer).
QString stableKeyFor(const MomentPlaybackEntry& entry, const QString& fallback);

// The resolved details of one drop.
struct ResolvedMomentData
{
    QString creatorId;
    QString mediaUrl;
    int unlockRequiredCount = 0;
    int unlockRemainingCount = 0;
    int monetizeCount = 0;
    bool isLocked = false;
    QVariant music; // a map or null
    QVariantList overlays;
    QString kind;
    QString caption;
    bool downloadsAllowed = true;
    QString externalTitle;
    QString inDropTitle;
    QString creatorAvatarUrl;
    QString creatorName;
    bool creatorVerified = false;
    QVariant editorMetadata; // a map or null
    QVariant metadata;       // a map or null
    int canvasBgColor = 1;

    QVariantMap toMap() const;
    bool isTextOrLink() const { return kind == u"text" || kind == u"link"; }
    bool usesSimpleChrome() const { return isTextOrLink() || kind == u"browse"; }
};

} // namespace korvantis::moment
