#pragma once

#include <QLoggingCategory>

// The program's logging categories, each defined once (utils/logging.cpp). Enable one with
// QT_LOGGING_RULES, e.g. "korvantis.home.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcStartup)        // korvantis.startup
Q_DECLARE_LOGGING_CATEGORY(lcSecureStore)    // korvantis.securestore
Q_DECLARE_LOGGING_CATEGORY(lcSession)        // korvantis.session
Q_DECLARE_LOGGING_CATEGORY(lcFonts)          // korvantis.fonts
Q_DECLARE_LOGGING_CATEGORY(lcNativeChannels) // korvantis.nativechannels
Q_DECLARE_LOGGING_CATEGORY(lcGames)          // korvantis.games
Q_DECLARE_LOGGING_CATEGORY(lcHome)           // korvantis.home: the shell and the communities page
Q_DECLARE_LOGGING_CATEGORY(lcSearch)         // korvantis.search
Q_DECLARE_LOGGING_CATEGORY(lcLibrary)        // korvantis.library
Q_DECLARE_LOGGING_CATEGORY(lcBackend)        // korvantis.backend: service calls
Q_DECLARE_LOGGING_CATEGORY(lcPush)           // korvantis.push
Q_DECLARE_LOGGING_CATEGORY(lcNotifications)  // korvantis.notifications
Q_DECLARE_LOGGING_CATEGORY(lcLogin)          // korvantis.login: sign-in and sign-up
Q_DECLARE_LOGGING_CATEGORY(lcImagePicker)    // korvantis.imagepicker
Q_DECLARE_LOGGING_CATEGORY(lcSingleInstance) // korvantis.singleinstance
Q_DECLARE_LOGGING_CATEGORY(lcUrlOpener)      // korvantis.urlopener
Q_DECLARE_LOGGING_CATEGORY(lcLocation)       // korvantis.location
Q_DECLARE_LOGGING_CATEGORY(lcInbox)          // korvantis.inbox
Q_DECLARE_LOGGING_CATEGORY(lcForward)        // korvantis.forward: the message forward screen
