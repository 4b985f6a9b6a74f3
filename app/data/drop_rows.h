#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// The rows a published drop is made of: the moments row (the bare upload row of each file, the
// completion of a file drop's main row, a text or link drop's whole row), its moment_assets
// rows, the announcing community message and the push request's body. Pure builders; the
// publisher decides the order and what happens when one write fails.
namespace korvantis::droprows {

// What the share form publishes, already trimmed and filtered.
struct PublishedValues
{
    QString externalTitle;
    QString inDropTitle;
    QString quote;            // written only when not empty
    bool pollEnabled = false; // the options are written whenever the poll is on
    QString pollQuestion;     // written only when the poll is on and this is not empty
    QStringList pollOptions;  // non-empty option texts in order
    QVariantList links;       // maps {title, url}; written only when not empty
    int unlockLimit = 0;      // the effective limit, 0..5
    bool downloadsAllowed = true;
    bool externalOpenAllowed = true;
    bool hasThread = true;
    bool threadAdminOnly = false;
    QString thumbnailUrl; // written only when not empty
};

// One uploaded file of a file drop, as the story-upload client answered for it.
struct UploadedFile
{
    QString momentId;
    QString url;
    QString fileName;
    QString mimeType;
    QString mediaKind; // "video" or "image"
    QString r2Key;
    std::optional<qint64> size;
    QString storageProvider;
    QString caption; // the file's own trimmed caption
};

// "video" for a video/ MIME type, else "image" (documents and audio included).
QString mediaKindOf(const QString& mimeType);

// The bare row the upload client writes for each stored file.
QJsonObject uploadRow(const QString& userId, const QString& caption, const QString& mediaUrl,
                      const QString& mediaKind);

// File drop: the main row's completion update, the asset rows (layer_index in list order),
// the announcing message.
QJsonObject fileDropCompletion(const PublishedValues& values, const QString& caption,
                               const QString& mediaUrl, const QString& mediaKind);
// The drop caption: the external title, else the first uploaded file's name.
QString fileDropCaption(const PublishedValues& values, const QList<UploadedFile>& files);
QJsonArray fileDropAssets(const QString& mainMomentId, const QString& userId,
                          const QList<UploadedFile>& files);
QVariantMap fileDropMessage(const QString& communityId, const QString& userId,
                            const PublishedValues& values, const QList<UploadedFile>& files,
                            const QString& createdAt);

// What a text or link drop takes from the editor's payload.
struct EditorDrop
{
    QString dropType;           // "text" or "link"
    QVariantMap editorMetadata; // the payload's, with the drop's type, colour and canvas set
    QVariantList overlays;
    QVariantMap canvas;
    int canvasBgColor = 1;
    QString bgType;
    // Null unless a link drop carries a link data map.
    QVariant linkData;

    static EditorDrop fromPayload(const QVariantMap& payload);
};

QString textDropCaption(const PublishedValues& values, const QString& dropType);
QJsonObject textDropAttachment(const PublishedValues& values, const EditorDrop& drop);
QJsonObject textDropMoment(const QString& userId, const PublishedValues& values,
                           const EditorDrop& drop);
QJsonObject textDropAsset(const QString& momentId, const QString& userId,
                          const PublishedValues& values, const EditorDrop& drop);
QVariantMap textDropMessage(const QString& communityId, const QString& userId,
                            const QString& momentId, const PublishedValues& values,
                            const EditorDrop& drop, const QString& createdAt);

// The body of the "push-notification" call announcing the inserted message row.
QJsonObject pushBody(const QString& senderId, const QString& communityId,
                     const QString& communityName, const QVariantMap& messageRow);

} // namespace korvantis::droprows
