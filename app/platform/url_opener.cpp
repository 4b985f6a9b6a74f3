#include "url_opener.h"

#include <QDesktopServices>

using namespace Qt::StringLiterals;

namespace korvantis {

DesktopUrlOpener::DesktopUrlOpener(Launcher launcher) : m_launcher(std::move(launcher))
{
    if (!m_launcher)
        m_launcher = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool DesktopUrlOpener::canOpen(const QUrl& url, UrlOpenMode mode) const
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == u"http"_s || scheme == u"https"_s;
    switch (mode) {
    case UrlOpenMode::ExternalApplication:
        return true;
    case UrlOpenMode::ExternalNonBrowserApplication:
        return !web;
    case UrlOpenMode::MailLink:
        return scheme == u"mailto"_s;
    }
    return false;
}

bool DesktopUrlOpener::open(const QUrl& url, UrlOpenMode mode)
{
    return canOpen(url, mode) && m_launcher(url);
}

} // namespace korvantis
