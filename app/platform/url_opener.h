#pragma once

#include <QUrl>
#include <functional>
#include <optional>

namespace korvantis {

enum class UrlOpenMode {
    ExternalApplication, // whatever the desktop opens the address with (a browser for web pages)
    ExternalNonBrowserApplication, // only an application that is not a web browser
    MailLink,                      // a mailto: link handed to the mail program
};

// Opens addresses outside the program and answers whether it did.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    virtual bool canOpen(const QUrl& url, UrlOpenMode mode) const = 0;
    virtual bool open(const QUrl& url, UrlOpenMode mode) = 0;
};

// Whether the desktop names a default application for a URL scheme, asked of xdg-mime or else
// gio (whichever PATH has); nothing when neither answers.
std::optional<bool> desktopHasSchemeHandler(const QString& scheme);

// The desktop opener over QDesktopServices. Web addresses have no non-browser handler on a
// desktop, so that mode refuses them, and takes another scheme only where the desktop names an
// application for it: the launcher starts xdg-open and answers true whether or not anything
// handles the link. The mail mode takes only mailto: links.
class DesktopUrlOpener final : public UrlOpener
{
public:
    using Launcher = std::function<bool(const QUrl&)>;

    // The launcher defaults to QDesktopServices::openUrl.
    explicit DesktopUrlOpener(Launcher launcher = {});

    bool canOpen(const QUrl& url, UrlOpenMode mode) const override;
    bool open(const QUrl& url, UrlOpenMode mode) override;

private:
    Launcher m_launcher;
};

} // namespace korvantis
