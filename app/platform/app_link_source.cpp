/*
 * Holds the launching link until the first taker empties the slot, while later links go straight
 * out as a signal and are not stored.
 */
#include "app_link_source.h"

namespace korvantis {

AppLinkSource::AppLinkSource(std::optional<QUrl> initialLink, QObject* parent)
    : QObject(parent), m_initialLink(std::move(initialLink))
{
}

std::optional<QUrl> AppLinkSource::linkFromArguments(const QStringList& arguments)
{
    // Argument 0 is the program itself. A plain path such as /tmp/a has no scheme and is passed
    // over.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments.at(i), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty())
            return url;
    }
    return std::nullopt;
}

std::optional<QUrl> AppLinkSource::takeInitialLink()
{
    return std::exchange(m_initialLink, std::nullopt);
}

void AppLinkSource::deliver(const QUrl& link)
{
    Q_EMIT linkReceived(link);
}

} // namespace korvantis
