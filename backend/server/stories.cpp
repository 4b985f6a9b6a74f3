#include "stories.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QUrl>
#include <QUuid>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

HttpResponse failure(int status, const QString& message)
{
    return HttpResponse::json(status, QJsonObject{{u"error"_s, message}});
}

// A header parameter such as name="file"; quotes optional.
QString parameter(const QByteArray& header, const QByteArray& key)
{
    for (const QByteArray& piece : header.split(';')) {
        const QByteArray item = piece.trimmed();
        const qsizetype eq = item.indexOf('=');
        if (eq <= 0 || item.left(eq).trimmed().toLower() != key)
            continue;
        QByteArray value = item.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return QString::fromUtf8(value);
    }
    return {};
}

// A stored name keeps the uploader's last path segment, without anything a path could use.
QString safeFileName(const QString& raw)
{
    QString name = raw.section(u'/', -1).section(u'\\', -1);
    name.remove(QChar(0));
    if (name.isEmpty() || name == u"."_s || name == u".."_s)
        return u"file"_s;
    return name.left(200);
}

QString megabytes(qint64 bytes)
{
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 0);
}

} // namespace

std::optional<QList<MultipartPart>> parseMultipart(const QByteArray& contentType,
                                                   const QByteArray& body)
{
    if (!contentType.toLower().startsWith("multipart/form-data"))
        return std::nullopt;
    const QString boundary = parameter(contentType, "boundary");
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary.toUtf8();
    QList<MultipartPart> parts;
    qsizetype at = body.indexOf(delimiter);
    if (at < 0)
        return std::nullopt;
    while (true) {
        at += delimiter.size();
        if (body.mid(at, 2) == "--")
            return parts;
        if (body.mid(at, 2) != "\r\n")
            return std::nullopt;
        at += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
        if (headEnd < 0)
            return std::nullopt;
        MultipartPart part;
        for (const QByteArray& line : body.mid(at, headEnd - at).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const qsizetype colon = trimmed.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray key = trimmed.left(colon).trimmed().toLower();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            if (key == "content-disposition") {
                part.name = parameter(value, "name");
                part.fileName = parameter(value, "filename");
            } else if (key == "content-type") {
                part.contentType = value;
            }
        }
        const qsizetype start = headEnd + 4;
        const qsizetype next = body.indexOf(QByteArray("\r\n" + delimiter), start);
        if (next < 0)
            return std::nullopt;
        part.body = body.mid(start, next - start);
        parts.append(std::move(part));
        at = next + 2;
    }
}

StoryWorker::StoryWorker(const Config& config) : m_config(config) {}

bool StoryWorker::prepare(QString* error)
{
    m_dir = QDir(m_config.dataDir).filePath(u"stories"_s);
    if (!QDir().mkpath(m_dir)) {
        *error = u"cannot create %1"_s.arg(m_dir);
        return false;
    }
    return true;
}

QString StoryWorker::tooLargeMessage(qint64 capBytes)
{
    return u"The file is too large to upload: the limit is %1 MB."_s.arg(megabytes(capBytes));
}

HttpResponse StoryWorker::handle(const HttpRequest& request)
{
    if (request.path.size() == 2 && request.path[1] == u"upload"_s && request.method == "POST")
        return upload(request);
    if (request.path.size() == 4 && request.path[1] == u"files"_s &&
        (request.method == "GET" || request.method == "HEAD"))
        return serve(request);
    return failure(404, u"no route matched"_s);
}

HttpResponse StoryWorker::upload(const HttpRequest& request)
{
    // A token, when sent, must be ours; an upload without one is the anonymous road.
    if (!request.header("authorization").isEmpty()) {
        QString problem;
        if (!authenticate(request, m_config.jwtSecret, &problem))
            return failure(401, problem);
    }
    const auto parts = parseMultipart(request.header("content-type"), request.body);
    if (!parts)
        return failure(400, u"The upload is not a multipart form."_s);
    const MultipartPart* file = nullptr;
    QString userId;
    for (const MultipartPart& part : *parts) {
        if (part.name == u"file"_s && !part.fileName.isEmpty())
            file = &part;
        else if (part.name == u"user_id"_s)
            userId = QString::fromUtf8(part.body).trimmed();
    }
    if (!file)
        return failure(400, u"The upload holds no file."_s);
    if (userId.isEmpty())
        return failure(400, u"The upload names no user."_s);
    if (file->body.size() > m_config.maxStoryBytes)
        return failure(413, tooLargeMessage(m_config.maxStoryBytes));

    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString name = safeFileName(file->fileName);
    const QString folder = QDir(m_dir).filePath(id);
    QSaveFile out(QDir(folder).filePath(name));
    if (!QDir().mkpath(folder) || !out.open(QIODevice::WriteOnly) ||
        out.write(file->body) != file->body.size() || !out.commit())
        return failure(500, u"The file could not be stored."_s);

    const QString key = u"stories/%1/%2"_s.arg(id, name);
    QByteArray host = request.header("host");
    if (host.isEmpty())
        host = "127.0.0.1";
    const QString url = u"http://%1/stories/files/%2/%3"_s.arg(
        QString::fromUtf8(host), id, QString::fromUtf8(QUrl::toPercentEncoding(name)));
    return HttpResponse::json(200, QJsonObject{{u"file_url"_s, url},
                                               {u"r2_key"_s, key},
                                               {u"storage_provider"_s, u"local"_s},
                                               {u"file_size"_s, file->body.size()}});
}

HttpResponse StoryWorker::serve(const HttpRequest& request)
{
    const QUuid id = QUuid::fromString(request.path[2]);
    const QString name = request.path[3];
    if (id.isNull() || name != safeFileName(name))
        return failure(404, u"Not found"_s);
    const QString path =
        QDir(QDir(m_dir).filePath(id.toString(QUuid::WithoutBraces))).filePath(name);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failure(404, u"Not found"_s);
    auto body = std::make_shared<FileBody>(fd, 0);
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return failure(404, u"Not found"_s);
    body->size = info.st_size;
    HttpResponse response;
    response.status = 200;
    if (request.method != "HEAD")
        response.file = std::move(body);
    response.withHeader(
        "Content-Type",
        QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toUtf8());
    return response;
}
