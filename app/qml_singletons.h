#pragma once

#include "app_startup.h"
#include "ui/theme_notifier.h"

#include <QtQml/qqml.h>

namespace korvantis {

// The application's process-wide instances as QML singletons: every engine gets the instance
// the Application owns, never one of its own.

struct ThemeNotifierSingleton
{
    Q_GADGET
    QML_FOREIGN(korvantis::ThemeNotifier)
    QML_NAMED_ELEMENT(ThemeNotifier)
    QML_SINGLETON

public:
    static ThemeNotifier* create(QQmlEngine*, QJSEngine*);
};

struct AppStartupSingleton
{
    Q_GADGET
    QML_FOREIGN(korvantis::AppStartup)
    QML_NAMED_ELEMENT(AppStartup)
    QML_SINGLETON

public:
    static AppStartup* create(QQmlEngine*, QJSEngine*);
};

} // namespace korvantis
