/*
 * Decides whether a chat message's media belongs in the viewer, opens documents and saves media to
 * disk. The free functions judge a URL by the message kind or its extension and derive a file name
 * for saving. ChatMediaActions uses the services it was given to open web addresses, passes local
 * files to AttachmentOpener, and runs downloads as a coroutine that updates the saving state.
 * Failures on both routes are logged and shown through snackRequested.
 */
#include "features/chat/attachments/chat_media_actions.h"

#include "features/chat/bubbles/bubble_rules.h"
#include "features/chat/chat_logging.h"
#include "features/chat/timeline/chat_rows.h"
#include "features/files/attachment_download.h"
#include "features/files/attachment_opener.h"
#include "platform/url_opener.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

// The prefix has to be at the very start, so callers pass trimmed text.
bool isWebAddress(const QString& url)
{
    return url.startsWith(u"http://"_s) || url.startsWith(u"https://"_s);
}

bool hasExtension(const QString& url, std::initializer_list<const char*> extensions)
{
    const QString extension = mediaUrlExtension(url);
    for (const char* candidate : extensions) {
        if (extension == QLatin1String(candidate))
            return true;
    }
    return false;
}

} // namespace

// Without a separator cut is -1, so mid(0) takes the whole string. For example "a/Clip.MP4" gives
// ".mp4", while "a/clip.mp4?x=1" gives ".mp4?x=1", which matches none of the extension lists
// below.
QString mediaUrlExtension(const QString& url)
{
    const qsizetype cut = std::max(url.lastIndexOf(u'/'), url.lastIndexOf(u'\\'));
    const QString segment = url.mid(cut + 1);
    const qsizetype dot = segment.lastIndexOf(u'.');
    return dot < 0 ? QString() : segment.mid(dot).toLower();
}

// The kind is compared as given, so callers lower-case it first, as opensInMediaViewer does. An
// extension match is enough whatever the kind says.
bool isCommunityVideo(const QString& kind, const QString& url)
{
    return kind == u"video"_s || kind == u"moment"_s ||
           hasExtension(url, {".mp4", ".mov", ".avi", ".mkv", ".webm"});
}

bool isCommunityPicture(const QString& kind, const QString& url)
{
    return kind == u"image"_s || kind == u"photo"_s || kind == u"meme"_s ||
           hasExtension(url, {".jpg", ".jpeg", ".png", ".gif", ".webp"});
}

bool opensInMediaViewer(const QVariantMap& row, const QString& url)
{
    const QString kind = textOf(row.value(u"message_type"_s)).toLower();
    return isCommunityVideo(kind, url) || isCommunityPicture(kind, url);
}

QString mediaSaveName(const QUrl& url, qint64 nowMs)
{
    // Keeping the percent escapes leaves "a%2Fb.jpg" as one segment; decoded, it would split at
    // the slash. Trailing slashes are dropped, so "/x/photo.jpg/" still yields "photo.jpg", and a
    // bare "/" falls through to the time-based name.
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    QString name = path.mid(path.lastIndexOf(u'/') + 1);
    if (name.trimmed().isEmpty())
        name = u"community-media-"_s + QString::number(nowMs);
    return AttachmentDownloads::sanitizedName(name);
}

ChatMediaActions::ChatMediaActions(QObject* parent) : ServicesUser(parent) {}

bool ChatMediaActions::pinAllowed(const QVariantMap& row, const QString& me, const QString& myRole)
{
    // The emptiness test keeps a user without an id from matching as the sender; the two roles
    // pass whoever sent the message.
    return (!me.isEmpty() && isMineSender(textOf(row.value(u"sender_id"_s)), me)) ||
           myRole == u"owner"_s || myRole == u"admin"_s;
}

bool ChatMediaActions::openDocument(const QString& url, bool ownPendingCopy)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        return false;
    // Stays empty on success; the first branch that fails sets the reason shown to the user.
    QString problem;
    // A path from someone else's row never runs: only the user's own unsent file opens locally.
    const QUrl address = loadableLocator(trimmed, ownPendingCopy);
    UrlOpener* opener = m_services.urlOpener();
    // The strict parse is asked of web addresses only, because a plain local path need not be a
    // well-formed URL.
    if (address.isEmpty() || (!address.isLocalFile() && !QUrl(trimmed, QUrl::StrictMode).isValid()))
        problem = u"only web addresses can be opened"_s;
    else if (address.isLocalFile()) {
        switch (AttachmentOpener::open(opener, address.toLocalFile())) {
        case AttachmentOpener::Outcome::Opened:
            break;
        case AttachmentOpener::Outcome::NotAllowed:
            problem = u"this kind of file is not opened here"_s;
            break;
        case AttachmentOpener::Outcome::Failed:
            problem = u"no application opened the file"_s;
            break;
        }
    } else if (!opener || !opener->canOpen(address, UrlOpenMode::ExternalApplication))
        problem = u"no application opens web addresses"_s;
    else if (!opener->open(address, UrlOpenMode::ExternalApplication))
        problem = u"the browser did not start"_s;
    // A blank URL has already returned false above without a message; every other refusal is
    // logged and shown with its reason below.
    if (problem.isEmpty())
        return true;
    qCWarning(lcChat).noquote() << u"[CommunityMessages] open document failed: "_s + problem;
    Q_EMIT snackRequested(u"Could not open file: "_s + problem, true);
    return false;
}

bool ChatMediaActions::openMessageDocument(const QVariantMap& row, const QString& url,
                                           const QString& me)
{
    const bool ownCopy = isClientMadeRow(row) && !me.isEmpty() &&
                         isMineSender(textOf(row.value(u"sender_id"_s)), me);
    return openDocument(url, ownCopy);
}

void ChatMediaActions::save(const QString& url)
{
    // The returned task can be dropped: a QCoro task starts at once and runs on without being
    // awaited. The outcome arrives through the signals.
    saveMedia(url);
}

// Takes the URL by value because the coroutine needs its own copy once it has been suspended.
QCoro::Task<QString> ChatMediaActions::saveMedia(QString url)
{
    Q_EMIT snackRequested(u"Downloading..."_s, false);
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    // The host is tested separately, so an address with a web scheme but no host is refused before
    // the saving state is touched.
    if (!isWebAddress(url.trimmed()) || !address.isValid() || address.host().isEmpty()) {
        qCWarning(lcChat).noquote()
            << u"[CommunityMessages] save media failed: not a web address: "_s + url;
        Q_EMIT snackRequested(u"Could not save media"_s, true);
        co_return QString();
    }
    AttachmentDownloads downloads(m_saveFolder);
    downloads.setMaxBytes(MaxSaveBytes);
    m_saving = true;
    m_saveProgress = -1;
    Q_EMIT savingChanged();
    // This object can be destroyed while the download runs, so both the progress callback and the
    // code after the wait check this pointer before using members.
    QPointer<ChatMediaActions> self(this);
    const auto progress = [self](qint64 received, qint64 total) {
        if (!self)
            return;
        // With 50 of 200 bytes received this gives 0.25; a total of zero or less counts as unknown
        // and gives -1.
        self->m_saveProgress = total > 0 ? double(received) / double(total) : -1;
        Q_EMIT self->savingChanged();
    };
    const AttachmentDownloads::Result result = co_await downloads.download(
        address, mediaSaveName(address, m_services.now().toMSecsSinceEpoch()), progress);
    if (!result.ok())
        qCWarning(lcChat).noquote() << u"[CommunityMessages] save media failed: "_s + result.error;
    // A save that ends after the chat closed shows nothing.
    if (!self)
        co_return result.path;
    // The state is reset before the message goes out, so whoever handles the message already sees
    // saving() as false.
    m_saving = false;
    m_saveProgress = -1;
    Q_EMIT savingChanged();
    Q_EMIT snackRequested(result.ok() ? u"Saved: "_s + result.path : u"Could not save media"_s,
                          !result.ok());
    co_return result.path;
}

} // namespace korvantis::chat
