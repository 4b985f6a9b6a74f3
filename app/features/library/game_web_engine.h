#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <unistd.h>

namespace korvantis {

// Readies Qt WebEngine for GamePlayerPage; call before the QGuiApplication exists, and only in
// a process that shows game pages (korvantis-game-player): it makes an OpenGL context for the
// web view to share even under the software renderer. Chromium refuses to run its sandbox as
// root, so a root process runs the web view without it.
inline void prepareGameWebEngine()
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArrayLiteral("1"));
    QtWebEngineQuick::initialize();
}

} // namespace korvantis
