/*
 * Defines the two log categories that the header declares.
 */
#include "features/chat/chat_logging.h"

Q_LOGGING_CATEGORY(lcChat, "korvantis.chat")
Q_LOGGING_CATEGORY(lcChatPermission, "korvantis.chat.permission")
