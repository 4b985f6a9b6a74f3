/*
 * Formats each Qt message as a UTC-stamped line and appends it to one open file, rotating first
 * when the line would pass the limit. The mutex guards the file and its limit, which both install
 * and the handler use.
 */
#include "log_file.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>

namespace logfile {
namespace {

QMutex lock; // messages come from the worker threads too
QFile file;
qint64 limit = 0;

// Runs with the lock held. The old FILE.1 is removed first because QFile::rename does not
// overwrite.
void rotate()
{
    const QString path = file.fileName();
    file.close();
    QFile::remove(path + u".1");
    QFile::rename(path, path + u".1");
    file.setFileName(path);
    file.open(QIODevice::WriteOnly | QIODevice::Append);
}

void write(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Indexed by QtMsgType, whose values put info last, at 4.
    static const char* const kinds[] = {"debug", "warning", "critical", "fatal", "info"};
    const QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() +
                            ' ' + kinds[qBound(0, int(type), 4)] + ": " + message.toUtf8() + '\n';
    const QMutexLocker locker(&lock);
    // With a limit of 100, a file of 90 bytes rotates before a 20-byte line.
    if (file.isOpen() && file.size() + line.size() > limit)
        rotate();
    if (file.isOpen()) {
        file.write(line);
        file.flush();
    }
}

} // namespace

bool install(const QString& path, qint64 maxBytes)
{
    const QMutexLocker locker(&lock);
    file.setFileName(path);
    limit = maxBytes;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    qInstallMessageHandler(write);
    return true;
}

} // namespace logfile
