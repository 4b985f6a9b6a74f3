/*
 * Defines logging categories, each a function returning one category object that is built on first
 * use. Filter rules match the quoted name, so renaming one silently detaches the rules written for
 * it.
 */
#include "utils/logging.h"

Q_LOGGING_CATEGORY(lcStartup, "korvantis.startup")
Q_LOGGING_CATEGORY(lcSecureStore, "korvantis.securestore")
Q_LOGGING_CATEGORY(lcSession, "korvantis.session")
Q_LOGGING_CATEGORY(lcFonts, "korvantis.fonts")
Q_LOGGING_CATEGORY(lcNativeChannels, "korvantis.nativechannels")
Q_LOGGING_CATEGORY(lcGames, "korvantis.games")
Q_LOGGING_CATEGORY(lcHome, "korvantis.home")
Q_LOGGING_CATEGORY(lcSearch, "korvantis.search")
Q_LOGGING_CATEGORY(lcLibrary, "korvantis.library")
Q_LOGGING_CATEGORY(lcBackend, "korvantis.backend")
Q_LOGGING_CATEGORY(lcPush, "korvantis.push")
Q_LOGGING_CATEGORY(lcNotifications, "korvantis.notifications")
