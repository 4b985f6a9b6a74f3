#pragma once

#include <QString>

// The message table the message repositories share (the timeline, threads and search).
namespace korvantis::tables {

inline const QString Messages = QStringLiteral("community_messages");

} // namespace korvantis::tables
