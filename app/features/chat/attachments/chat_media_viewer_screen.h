#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The pages of the chat's full-screen media viewer: the list, the page shown (the first page
// clamped into the list), the top bar's title or counter, and which pages are videos.
class ChatMediaViewerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QStringList urls READ urls WRITE setUrls NOTIFY pagesChanged)
    // The page asked to open first; clamped into the list.
    Q_PROPERTY(int initialIndex READ initialIndex WRITE setInitialIndex NOTIFY pagesChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY pagesChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int startIndex READ startIndex NOTIFY pagesChanged)
    Q_PROPERTY(QString currentUrl READ currentUrl NOTIFY currentIndexChanged)
    // The title when given, else "n / count" from two pages on, else nothing.
    Q_PROPERTY(QString heading READ heading NOTIFY currentIndexChanged)

public:
    using QObject::QObject;

    QStringList urls() const { return m_urls; }
    void setUrls(const QStringList& urls);
    int initialIndex() const { return m_initialIndex; }
    void setInitialIndex(int index);
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    int startIndex() const;
    QString currentUrl() const { return m_urls.value(m_currentIndex); }
    QString heading() const;

    // A page is a video when the path of its URL ends in a video extension (any case); a query
    // or fragment after the path does not change that.
    Q_INVOKABLE static bool isVideo(const QString& url);
    // Loaded from the network (http, https) rather than read as a local file.
    Q_INVOKABLE static bool isNetwork(const QString& url);
    // What the image and video elements load: the URL itself, or the local path as a file URL.
    Q_INVOKABLE static QUrl sourceOf(const QString& url);

Q_SIGNALS:
    void pagesChanged();
    void currentIndexChanged();

private:
    QStringList m_urls;
    int m_initialIndex = 0;
    QString m_title;
    int m_currentIndex = 0;
};

} // namespace korvantis
