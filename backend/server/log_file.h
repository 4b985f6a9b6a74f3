#pragma once

#include <QString>

// Sends the process's Qt messages (qInfo, qWarning, ...) to a file that is kept under a size:
// past it the file becomes FILE.1 (replacing the previous one) and a new FILE is started.
namespace logfile {

// Opens path for appending and installs the message handler; false when it cannot be opened.
bool install(const QString& path, qint64 maxBytes);

} // namespace logfile
