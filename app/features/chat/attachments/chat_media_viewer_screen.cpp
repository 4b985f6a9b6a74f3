/*
 * Holds the state of a paged media viewer: the URLs, the page shown and the heading over it.
 * Setting the list or the initial index moves the current page to the clamped start index, and all
 * moves go through setCurrentIndex. The static helpers tell videos and network addresses apart and
 * turn a page's text into a loadable URL.
 */
#include "chat_media_viewer_screen.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace korvantis {

void ChatMediaViewerState::setUrls(const QStringList& urls)
{
    if (m_urls == urls)
        return;
    m_urls = urls;
    Q_EMIT pagesChanged();
    setCurrentIndex(startIndex());
    // Emitted even when the index stays the same, because currentUrl and heading notify through
    // this signal and depend on the list too. When the index does move, listeners hear it twice.
    Q_EMIT currentIndexChanged();
}

void ChatMediaViewerState::setInitialIndex(int index)
{
    if (m_initialIndex == index)
        return;
    m_initialIndex = index;
    Q_EMIT pagesChanged();
    // Leaves whatever page the user had moved to.
    setCurrentIndex(startIndex());
}

void ChatMediaViewerState::setTitle(const QString& title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT pagesChanged();
    // The heading notifies through this signal, so a new title needs it although the index has not
    // moved.
    Q_EMIT currentIndexChanged();
}

int ChatMediaViewerState::startIndex() const
{
    // An empty list is handled apart because clamp needs an upper bound no lower than 0. With
    // three pages, an initial index of 7 gives 2.
    return m_urls.isEmpty() ? 0 : std::clamp(m_initialIndex, 0, int(m_urls.size()) - 1);
}

void ChatMediaViewerState::setCurrentIndex(int index)
{
    const int clamped = m_urls.isEmpty() ? 0 : std::clamp(index, 0, int(m_urls.size()) - 1);
    if (m_currentIndex == clamped)
        return;
    m_currentIndex = clamped;
    Q_EMIT currentIndexChanged();
}

QString ChatMediaViewerState::heading() const
{
    if (!m_title.isEmpty())
        return m_title;
    if (m_urls.size() >= 2)
        return u"%1 / %2"_s.arg(m_currentIndex + 1).arg(m_urls.size());
    return {};
}

bool ChatMediaViewerState::isVideo(const QString& url)
{
    QString path = url;
    // A web URL's path ends before its query or fragment; a local path is taken whole.
    if (isNetwork(url) || url.startsWith(u"file:"_s, Qt::CaseInsensitive))
        path = QUrl(url).path();
    path = path.toLower();
    for (const auto* extension : {".mp4", ".mov", ".avi", ".mkv", ".webm"}) {
        if (path.endsWith(QLatin1String(extension)))
            return true;
    }
    return false;
}

bool ChatMediaViewerState::isNetwork(const QString& url)
{
    return url.startsWith(u"http://"_s) || url.startsWith(u"https://"_s);
}

QUrl ChatMediaViewerState::sourceOf(const QString& url)
{
    // The program's own resources (qrc:) are addresses as well.
    if (isNetwork(url) || url.startsWith(u"file:"_s) || url.startsWith(u"qrc:"_s))
        return QUrl(url);
    return QUrl::fromLocalFile(url);
}

} // namespace korvantis
