#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The rules the chat's bubbles draw by: text cuts and caption folds, own or others' layout,
// media locators, file names and sizes, and which locators and links a bubble may load or open.
namespace korvantis::chat {

struct ChatClock;

// A message text longer than `limit` UTF-16 units shows its first `limit` units (one fewer when
// the cut would split a surrogate pair) and "...".
struct TextCut
{
    QString shown;
    bool cut = false;
};
inline constexpr int TextCutLimit = 280;
TextCut cutMessageText(const QString& text, int limit = TextCutLimit);

// A caption folds when it is longer than 220 units or has more than 5 lines; folded it shows
// the first 5 lines, or the first 220 units, and "...".
struct CaptionFold
{
    QString shown;
    bool foldable = false;
};
CaptionFold foldCaption(const QString& text, bool expanded);

// The sender is the user (both lower-cased, missing as "").
bool isMineSender(const QString& senderId, const QString& me);
// Own rows are laid out as own, except voice notes and audio, which stand with the others.
bool showAsMine(const QString& senderId, const QString& me, const QString& messageType);

// The message's locator: for file-like types the file URL, else the media URL, else the file
// URL; a blank one falls back to the other so that a row with one usable locator keeps it.
QString resolveCommunityMediaUrl(const QString& fileUrl, const QString& mediaUrl,
                                 const QString& messageType);
// Every locator of a message, primary first: the bundle's items, with the primary (media_url,
// else file_url, else the fallback) in front when it is not among them; no blanks.
QStringList communityMediaUrls(const QVariantMap& row, const QString& fallback);

// Picture or clip kinds (lower-cased type containing "image" or "video", or "gif" or
// "sticker"): drawn as the picture, not as a file card.
bool isPictureKind(const QString& kind);
// metadata filename, else the locator's last path segment (a query stays part of it).
QString attachmentFileName(const QVariantMap& row, const QString& locator);
// The name's extension upper-cased, without the dot; "FILE" when it has none.
QString fileExtensionLabel(const QString& name);
// media_size, else metadata size, else file_size: a whole number of bytes, or -1.
qint64 attachmentSizeBytes(const QVariantMap& row);
// 512 B, 1.5 KB, 150 KB, 5.0 MB; no unit above GB.
QString formatBytes(qint64 bytes);
// formatBytes of a size above 0, else "".
QString attachmentSizeLabel(const QVariantMap& row);

// A locator from a row is loaded only when it is an http(s) URL; a local file only for the
// user's own copy not yet sent. Gives the URL to load, or an empty URL (the placeholder).
QUrl loadableLocator(const QString& locator, bool ownPendingCopy);
// Links from rows and captions open only with http, https and mailto.
bool isOpenableLink(const QString& link);

// How a media row is drawn: "music", "meme", "gallery" (more than one locator), "voice" or
// "captioned".
QString mediaBubbleLook(const QVariantMap& row, const QString& mediaUrl);
// How an attachment or drop row is drawn, first rule first: "audio" and "file" (not drops),
// "dropPicture" (a drop with a thumbnail), "dropPlaceholder", "portrait" (a picture or clip
// with a preview), else "plain".
QString momentCardLook(const QVariantMap& row);
// The drop's unlock limit: a whole number in text form, else 0.
int momentUnlockLimit(const QVariantMap& row);
// The kind an attachment card reads: attachment_type, else the metadata's, else message_type;
// lower-cased.
QString momentCardKind(const QVariantMap& row);
// The picture a portrait card shows: the row's or the metadata's preview or thumbnail, else its
// media or file URL.
QString momentPortraitPreview(const QVariantMap& row);
// A tap on a drop or plain card opens the moment viewer only for a row with a media or file URL
// or a moment id.
bool momentOpensViewer(const QVariantMap& row);

// What a drop card adds under its content: the caption, the poll the row carries (question and
// option texts; no options without a question), the quote and the links; `applies` for the rows
// that get a drop card at all (attachments and drops).
struct DropDecorations
{
    bool applies = false;
    QString caption;
    QString quote;
    QString pollQuestion;
    QStringList pollOptions;
    QVariantList links;
    // Anything to show: the content then stands in the drop card.
    bool any() const;
};
DropDecorations dropDecorationsOf(const QVariantMap& row);

// The poll a row carries itself: {poll: {question, options: [{id: "preview_<n>", text, votes: 0,
// percentage: 0}]}, total_votes: 0, user_voted_option_id: null, is_preview: true,
// shows_as_text: no poll id and fewer than two options or no question}.
QVariantMap pollPreviewOf(const QVariantMap& row);

// An assistant row's payload (its message_text as a JSON object; anything else is empty).
QVariantMap decodeAssistantPayload(const QString& text);
// The first non-blank text of text, reply, answer, content, message, response, output; else the
// fixed line for a picture or for no reply.
QString assistantReplyText(const QVariantMap& payload);
// image_url, imageUrl or media_url: the first present one, trimmed.
QString assistantImageUrl(const QVariantMap& payload);
// "Just now", "5m ago", "3h ago", else day/month; "" for a missing or unreadable time.
QString relativeTimeLabel(const QString& createdAt, const ChatClock& clock);

// A drop's caption: metadata caption, else the message text, else the file name (metadata
// filename, else the message text); trimmed.
QString dropCaption(const QVariantMap& row);

// Where a jump leaves the list (its contentY) so the message of that top and height stands a
// fifth of the free height below the view's top edge; held within the list's scroll range.
double jumpContentY(double itemY, double itemHeight, double viewHeight, double minContentY,
                    double maxContentY);

// The rules above for the bubbles' QML.
class BubbleRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // {shown, cut}
    Q_INVOKABLE static QVariantMap cutText(const QString& text);
    // {shown, foldable}
    Q_INVOKABLE static QVariantMap fold(const QString& caption, bool expanded);
    Q_INVOKABLE static bool showAsMine(const QString& senderId, const QString& me,
                                       const QString& messageType)
    {
        return chat::showAsMine(senderId, me, messageType);
    }
    Q_INVOKABLE static QStringList mediaUrls(const QVariantMap& row, const QString& fallback)
    {
        return communityMediaUrls(row, fallback);
    }
    Q_INVOKABLE static bool isPictureKind(const QString& kind) { return chat::isPictureKind(kind); }
    Q_INVOKABLE static QString fileName(const QVariantMap& row, const QString& locator)
    {
        return attachmentFileName(row, locator);
    }
    Q_INVOKABLE static QString extensionLabel(const QString& name)
    {
        return fileExtensionLabel(name);
    }
    Q_INVOKABLE static QString sizeLabel(const QVariantMap& row)
    {
        return attachmentSizeLabel(row);
    }
    Q_INVOKABLE static QUrl loadable(const QString& locator, bool ownPendingCopy)
    {
        return loadableLocator(locator, ownPendingCopy);
    }
    Q_INVOKABLE static bool openable(const QString& link) { return isOpenableLink(link); }
    Q_INVOKABLE static int unlockLimit(const QVariantMap& row) { return momentUnlockLimit(row); }
    // A poll view (as the poll card takes it) built from the row's own question and options,
    // for a poll that is not loaded; its option ids begin "preview_" and must never be voted.
    Q_INVOKABLE static QVariantMap pollPreview(const QVariantMap& row);
    // {text, imageUrl, timeLabel} of an assistant row.
    Q_INVOKABLE static QVariantMap assistantReply(const QVariantMap& row);
    // {applies, shown, caption, quote, pollQuestion, pollOptions, links} of a row (see
    // DropDecorations; `shown`: applies and anything to show).
    Q_INVOKABLE static QVariantMap dropDecorations(const QVariantMap& row);
    // {preview, video} of a portrait card.
    Q_INVOKABLE static QVariantMap portraitCard(const QVariantMap& row);
    Q_INVOKABLE static double jumpContentY(double itemY, double itemHeight, double viewHeight,
                                           double minContentY, double maxContentY)
    {
        return chat::jumpContentY(itemY, itemHeight, viewHeight, minContentY, maxContentY);
    }
    Q_INVOKABLE static bool opensMoment(const QVariantMap& row) { return momentOpensViewer(row); }
};

} // namespace korvantis::chat
