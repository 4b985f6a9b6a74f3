#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace korvantis {

// Links the operating system opens the program with: the one that launched it and those that
// arrive while it runs. On the desktop the launching link is the first command-line argument
// that parses as an absolute URL with a host; later links come only through deliver().
class AppLinkSource : public QObject
{
    Q_OBJECT

public:
    explicit AppLinkSource(std::optional<QUrl> initialLink, QObject* parent = nullptr);

    static std::optional<QUrl> linkFromArguments(const QStringList& arguments);

    // The launching link; answered once, nothing afterwards.
    std::optional<QUrl> takeInitialLink();
    // Hands a link to the listeners of linkReceived.
    void deliver(const QUrl& link);

Q_SIGNALS:
    void linkReceived(const QUrl& link);

private:
    std::optional<QUrl> m_initialLink;
};

} // namespace korvantis
