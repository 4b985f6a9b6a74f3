#pragma once

#include <QLoggingCategory>

// The community chat's developer log: korvantis.chat (timeline, sends, channels, profiles) and
// korvantis.chat.permission (the send-permission decision).
Q_DECLARE_LOGGING_CATEGORY(lcChat)
Q_DECLARE_LOGGING_CATEGORY(lcChatPermission)
