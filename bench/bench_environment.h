#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment of a program a benchmark starts: its own HOME, TMPDIR, runtime and settings
// folders below `home` (so that a running program does not take its links), offscreen without a
// display, and the Qt Quick renderer named: "software", or the OpenGL RHI for any other name.
inline QProcessEnvironment benchEnvironment(const QString& home, const QString& renderer)
{
    using namespace Qt::StringLiterals;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, home);
    env.insert(u"TMPDIR"_s, home);
    env.insert(u"XDG_RUNTIME_DIR"_s, home);
    env.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
    env.insert(u"XDG_DATA_HOME"_s, home + u"/data"_s);
    if (!env.contains(u"DISPLAY"_s) && !env.contains(u"QT_QPA_PLATFORM"_s))
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    if (renderer == u"software"_s) {
        env.insert(u"QT_QUICK_BACKEND"_s, u"software"_s);
    } else {
        env.remove(u"QT_QUICK_BACKEND"_s);
        env.insert(u"QSG_RHI_BACKEND"_s, u"opengl"_s);
    }
    return env;
}
