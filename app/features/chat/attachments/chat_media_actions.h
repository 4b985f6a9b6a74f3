#pragma once

#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvantis::chat {

// --- What a tapped media message opens (pure) --------------------------------------------------

// The URL's last segment (after its last "/" or "\") from its last dot on, lower-cased; a query
// stays part of it. "" without a dot.
QString mediaUrlExtension(const QString& url);
// A clip: the kind ("video", "moment") or the extension says so.
bool isCommunityVideo(const QString& kind, const QString& url);
// A picture: the kind ("image", "photo", "meme") or the extension says so.
bool isCommunityPicture(const QString& kind, const QString& url);
// Pictures and clips open in the viewer; anything else with a URL is a document.
bool opensInMediaViewer(const QVariantMap& row, const QString& url);
// The name a saved file gets: the last segment of the URL's path as the URL writes it, else
// "community-media-<ms>"; then made safe (no separators, never "", "." or "..", length cap).
QString mediaSaveName(const QUrl& url, qint64 nowMs);

// The chat's media actions: opening a document (web addresses in the browser, the user's own
// unsent files with their program) and saving
// a viewed picture or clip into the downloads folder (the documents folder when there is none)
// under a safe name that never replaces a file, up to MaxSaveBytes, with progress. Results reach
// the chat's snack bar through snackRequested.
class ChatMediaActions : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    // 0..1 while the size is known, -1 while it is not.
    Q_PROPERTY(double saveProgress READ saveProgress NOTIFY savingChanged)

public:
    static constexpr qint64 MaxSaveBytes = 200LL * 1024 * 1024;

    explicit ChatMediaActions(QObject* parent = nullptr);

    // The application's unless set (tests give their own opener and clock).
    void setServices(ServicesContext services) override { m_services = std::move(services); }
    // The folder saves go to; empty: the downloads folder, else the documents folder.
    void setSaveFolder(const QString& folder) { m_saveFolder = folder; }

    bool saving() const { return m_saving; }
    double saveProgress() const { return m_saveProgress; }

    Q_INVOKABLE static bool opensInViewer(const QVariantMap& row, const QString& url)
    {
        return opensInMediaViewer(row, url);
    }
    // The pin rule the viewer's Pin follows: one's own message, or an admin or the owner.
    Q_INVOKABLE static bool pinAllowed(const QVariantMap& row, const QString& me,
                                       const QString& myRole);
    // Opens a document: a web address in the browser; a local file with its default program
    // only for the user's own copy not yet sent (`ownPendingCopy`) and only when the file is safe
    // to open; anything else is refused with a snack bar.
    Q_INVOKABLE bool openDocument(const QString& url, bool ownPendingCopy = false);
    // openDocument() for a tapped message: its own pending copy when the row is a client-made
    // copy sent by `me`.
    Q_INVOKABLE bool openMessageDocument(const QVariantMap& row, const QString& url,
                                         const QString& me);
    Q_INVOKABLE void save(const QString& url);
    // The work behind save(), for tests to await: the saved path, "" on failure.
    QCoro::Task<QString> saveMedia(QString url);

Q_SIGNALS:
    void savingChanged();
    void snackRequested(const QString& text, bool isError);

private:
    ServicesContext m_services;
    QString m_saveFolder;
    bool m_saving = false;
    double m_saveProgress = -1;
};

} // namespace korvantis::chat
