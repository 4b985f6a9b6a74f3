// Streams a large file (200 MB by default, or the size in MB given as the first argument)
// through the story-upload client to a local sink that reads and drops the body, and reports
// the time taken, the growth of the process's peak memory during the upload and the largest
// step between two progress reports, in percent of the file.
#include "data/story_upload_client.h"
#include "platform/app_config.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

QTextStream out(stdout);

// Peak resident memory so far, in kB.
qint64 peakKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Answers every request, once its body has been read and dropped, with one JSON object that
// serves both as the worker's answer and as the backend's inserted row.
class Sink : public QTcpServer
{
public:
    Sink()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                serve(socket);
        });
    }

private:
    struct State
    {
        QByteArray head;
        qint64 left = -1; // body bytes still to come; -1 while the head is read
    };

    void serve(QTcpSocket* socket)
    {
        auto state = std::make_shared<State>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [socket, state] {
            while (socket->bytesAvailable() > 0) {
                if (state->left < 0) {
                    state->head += socket->read(4096);
                    const qsizetype end = state->head.indexOf("\r\n\r\n");
                    if (end < 0)
                        continue;
                    qint64 length = 0;
                    for (const QByteArray& line : state->head.left(end).split('\n')) {
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    }
                    state->left = length - (state->head.size() - end - 4);
                    state->head.clear();
                } else {
                    state->left -= socket->skip(std::min<qint64>(state->left, 1 << 20));
                }
                if (state->left == 0) {
                    const QByteArray body =
                        R"({"id":"bench","file_url":"http://sink/f","r2_key":"k","file_size":1})";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Content-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    state->left = -1;
                }
            }
        });
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    QTemporaryDir dir;
    QFile file(dir.filePath(u"big.mp4"_s));
    if (!file.open(QIODevice::WriteOnly) || !file.resize(megabytes * 1024 * 1024))
        return 1;
    file.close();

    Sink sink;
    if (!sink.listen(QHostAddress::LocalHost))
        return 1;
    const QString url = u"http://127.0.0.1:%1"_s.arg(sink.serverPort());
    QProcessEnvironment environment;
    environment.insert(u"STORY_UPLOAD_WORKER_URL"_s, url);
    const AppConfig config(environment, std::nullopt);
    supabase::ClientOptions options;
    options.url = QUrl(url);
    options.anonKey = u"anon"_s;
    supabase::Client client(options);
    StoryUploadClient uploads(
        ServicesContext(&client, nullptr, nullptr, nullptr, nullptr, &config));

    double lastPercent = 0;
    double largestStep = 0;
    int reports = 0;
    const qint64 before = peakKb();
    QElapsedTimer timer;
    timer.start();
    const StoryUploadResult result = QCoro::waitFor(uploads.uploadFileMoment(
        u"bench"_s, file.fileName(), u"user"_s, [&](qint64 sent, qint64 total) {
            const double percent = 100.0 * double(sent) / double(total);
            largestStep = std::max(largestStep, percent - lastPercent);
            lastPercent = percent;
            ++reports;
        }));
    const qint64 elapsed = timer.elapsed();
    out << "story upload of " << megabytes << " MB: " << (result.success ? "ok" : "FAILED ")
        << result.error << "\n"
        << "  time " << elapsed << " ms, " << reports << " progress reports, largest step "
        << QString::number(largestStep, 'f', 2) << " %, last at "
        << QString::number(lastPercent, 'f', 1) << " %\n"
        << "  peak memory " << before / 1024 << " MB before, " << peakKb() / 1024
        << " MB after (growth " << (peakKb() - before) / 1024 << " MB)\n";
    return result.success ? 0 : 1;
}
