#include "url_opener.h"

#include "utils/logging.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// Both tools answer in well under a second; the cap keeps a stuck one from freezing the UI.
constexpr int QueryTimeoutMs = 3000;

// The tool's standard output, or nothing when it is not installed or did not finish cleanly.
std::optional<QString> runQuery(const QString& tool, const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, u"C"_s); // gio's answer is parsed below
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(QueryTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qCWarning(lcUrlOpener) << tool << "did not answer:" << process.errorString();
        process.kill();
        process.waitForFinished(QueryTimeoutMs);
        return std::nullopt;
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace

std::optional<bool> desktopHasSchemeHandler(const QString& scheme)
{
    const QString mimeType = u"x-scheme-handler/"_s + scheme;
    // Prints the default application's desktop file, or nothing.
    if (const auto answer = runQuery(u"xdg-mime"_s, {u"query"_s, u"default"_s, mimeType}))
        return !answer->trimmed().isEmpty();
    // Prints "Default application for ...: NAME.desktop", or "No default applications for ...".
    if (const auto answer = runQuery(u"gio"_s, {u"mime"_s, mimeType}))
        return answer->startsWith("Default application for"_L1);
    return std::nullopt;
}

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
        // Where neither tool answers, the launcher's answer is all there is.
        return !web && desktopHasSchemeHandler(scheme).value_or(true);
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
