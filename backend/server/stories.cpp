/*
 * Takes story files over HTTP, keeps each one in a folder named by a fresh UUID, and serves them
 * back. handle() routes by path and method; upload() checks the token if there is one, then the
 * form, the size, the name and the quota, and writes to disk last. serve() accepts only ids and
 * names of the form that upload() makes. prepare() sets the directory both work in, so it must run
 * before handle(). Requests share the table of recent uploads, which is touched only under its
 * lock.
 */
#include "stories.h"

#include "auth.h"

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

// A header parameter such as name="file"; quotes optional. A quoted value may hold ';' and
// backslash-escaped characters.
QString parameter(const QByteArray& header, const QByteArray& key)
{
    qsizetype at = 0;
    while (at < header.size()) {
        const qsizetype semicolon = header.indexOf(';', at);
        const qsizetype eq = header.indexOf('=', at);
        if (eq < 0)
            return {};
        // A ';' before the next '=' ends a segment without a value, which is stepped over. In
        // form-data; name="file" the ';' is at 9 and the '=' at 15, so the scan restarts at 10 and
        // reads the name there.
        if (semicolon >= 0 && semicolon < eq) {
            at = semicolon + 1;
            continue;
        }
        const QByteArray name = header.mid(at, eq - at).trimmed().toLower();
        at = eq + 1;
        while (at < header.size() && (header[at] == ' ' || header[at] == '\t'))
            ++at;
        QByteArray value;
        if (at < header.size() && header[at] == '"') {
            for (++at; at < header.size() && header[at] != '"'; ++at) {
                if (header[at] == '\\' && at + 1 < header.size())
                    ++at;
                value += header[at];
            }
            // The search starts at the closing quote, so a ';' inside the quoted value has already
            // been passed and cannot cut it short.
            const qsizetype end = header.indexOf(';', at);
            at = end < 0 ? header.size() : end + 1;
        } else {
            const qsizetype end = header.indexOf(';', at);
            value = header.mid(at, end < 0 ? -1 : end - at).trimmed();
            at = end < 0 ? header.size() : end + 1;
        }
        if (name == key)
            return QString::fromUtf8(value);
    }
    return {};
}

// The longest stored name, in bytes (file systems allow 255).
constexpr qsizetype kMaxNameBytes = 200;

// A stored name keeps the uploader's last path segment, without anything a path could use;
// empty when it cannot be kept whole.
QString safeFileName(const QString& raw)
{
    // Both separators count, since a client may send a Windows path: C:\docs\a.pdf becomes a.pdf.
    // A name ending in a separator becomes empty here and "file" below.
    QString name = raw.section(u'/', -1).section(u'\\', -1);
    if (name.contains(QChar(0)) || name.toUtf8().size() > kMaxNameBytes)
        return {};
    if (name.isEmpty() || name == u"."_s || name == u".."_s)
        return u"file"_s;
    return name;
}

// Types a browser shows without running anything; every other file is served as a download.
bool inlineType(const QString& mime)
{
    // SVG can carry script, so it has to be ruled out before the image/ prefix lets it through.
    if (mime == u"image/svg+xml"_s)
        return false;
    return mime.startsWith(u"image/"_s) || mime.startsWith(u"video/"_s) ||
           mime.startsWith(u"audio/"_s);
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
        // The line break before a delimiter belongs to the delimiter, not to the part. With
        // abc\r\n--X, counted from start, next is 3, the body is abc, and at becomes 5, where --X
        // begins.
        const qsizetype next = body.indexOf(QByteArray("\r\n" + delimiter), start);
        if (next < 0)
            return std::nullopt;
        part.body = body.mid(start, next - start);
        parts.append(std::move(part));
        at = next + 2;
    }
}

StoryWorker::StoryWorker(const Config& config, db::Pool& pool) : m_config(config), m_pool(pool) {}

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
    // A token, when sent, must be ours and its session live; an upload without one is the
    // anonymous road.
    QString uploader;
    if (!request.header("authorization").isEmpty()) {
        QString problem;
        const auto caller = authenticate(request, m_config.jwtSecret, &problem);
        if (!caller)
            return failure(401, problem);
        auto lease = m_pool.acquire(&problem);
        // Three outcomes: no connection or no answer from the check gives 503, an ended session
        // 401, and a live one goes on. The lease ends with this block, so it is not held while the
        // form is parsed and the file written.
        const auto active = lease ? sessionIsActive(*lease, *caller) : std::nullopt;
        if (!active)
            return failure(503, u"The upload service is not available: try again later."_s);
        if (!*active)
            return failure(401, u"The session has ended"_s);
        uploader = caller->claims.value(u"sub"_s).toString();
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
    const QString name = safeFileName(file->fileName);
    if (name.isEmpty())
        return failure(400, u"The file name is too long or not valid."_s);
    // Booked after the other checks, so a refused form costs no quota, and before the write, so
    // that parallel uploads cannot overrun it together.
    if (!reserveQuota(uploader, file->body.size()))
        return failure(429, u"Too many uploads: try again in a few minutes."_s);

    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString folder = QDir(m_dir).filePath(id);
    // Building the QSaveFile touches no disk; the || chain makes the folder before open(). The
    // bytes go to a temporary file that commit() renames, so serve() cannot find a half-written
    // one under the final name.
    QSaveFile out(QDir(folder).filePath(name));
    if (!QDir().mkpath(folder) || !out.open(QIODevice::WriteOnly) ||
        out.write(file->body) != file->body.size() || !out.commit())
        return failure(500, u"The file could not be stored."_s);

    const QString key = u"stories/%1/%2"_s.arg(id, name);
    // One arg() call fills all markers in a single pass, so a %20 in the encoded name is not taken
    // for a marker. The name my file.png becomes my%20file.png here but stays plain in the key.
    const QString url = u"%1/stories/files/%2/%3"_s.arg(
        m_config.publicUrl, id, QString::fromUtf8(QUrl::toPercentEncoding(name)));
    return HttpResponse::json(200, QJsonObject{{u"file_url"_s, url},
                                               {u"r2_key"_s, key},
                                               {u"storage_provider"_s, u"local"_s},
                                               {u"file_size"_s, file->body.size()}});
}

HttpResponse StoryWorker::serve(const HttpRequest& request)
{
    const QUuid id = QUuid::fromString(request.path[2]);
    const QString name = request.path[3];
    // A name is accepted only if safeFileName() leaves it as it is, so "..", an empty name or one
    // with a slash ends here. The path below uses the parsed id's own text, not the request's.
    if (id.isNull() || name != safeFileName(name))
        return failure(404, u"Not found"_s);
    const QString path =
        QDir(QDir(m_dir).filePath(id.toString(QUuid::WithoutBraces))).filePath(name);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failure(404, u"Not found"_s);
    auto body = std::make_shared<FileBody>(fd, 0);
    struct stat info = {};
    // The check is made on the open descriptor, so type and size belong to the very file that is
    // sent. A directory can be opened for reading too, hence S_ISREG.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return failure(404, u"Not found"_s);
    body->size = info.st_size;
    HttpResponse response;
    response.status = 200;
    if (request.method != "HEAD")
        response.file = std::move(body);
    const QString mime =
        QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    response.withHeader("X-Content-Type-Options", "nosniff");
    if (inlineType(mime))
        return response.withHeader("Content-Type", mime.toUtf8());
    return response.withHeader("Content-Type", "application/octet-stream")
        .withHeader("Content-Disposition", "attachment");
}

bool StoryWorker::reserveQuota(const QString& user, qint64 bytes)
{
    const qint64 quota =
        user.isEmpty() ? m_config.anonymousStoryQuotaBytes : m_config.storyQuotaBytes;
    const QMutexLocker locker(&m_quotaLock);
    // Forget expired uploads everywhere, so that the table holds only current uploaders.
    for (auto it = m_recent.begin(); it != m_recent.end();) {
        it->removeIf([](const Upload& upload) { return upload.expires.hasExpired(); });
        it = it->isEmpty() ? m_recent.erase(it) : std::next(it);
    }
    // operator[] adds an empty list for a new user, which the refusal below takes out again;
    // recent must not be used after that.
    QList<Upload>& recent = m_recent[user];
    qint64 used = 0;
    for (const Upload& upload : recent)
        used += upload.bytes;
    // Reaching the quota exactly is allowed: with a quota of 100 and 70 used, 30 fits and 31 does
    // not.
    if (used + bytes > quota) {
        if (recent.isEmpty())
            m_recent.remove(user);
        return false;
    }
    // Each upload expires on its own, so the quota frees up bit by bit. The cast comes first to
    // multiply in 64 bits.
    recent.append({QDeadlineTimer(qint64(m_config.storyQuotaWindowSecs) * 1000), bytes});
    return true;
}
