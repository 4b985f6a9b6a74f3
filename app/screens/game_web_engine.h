#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <unistd.h>

namespace korvantis {

// Readies Qt WebEngine for GamePlayerPage; call before the QGuiApplication exists. Chromium
// refuses to run its sandbox as root, so a root process runs the web view without it.
inline void prepareGameWebEngine()
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArrayLiteral("1"));
    QtWebEngineQuick::initialize();
}

} // namespace korvantis
