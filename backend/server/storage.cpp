/*
 * Keeps each stored object in two places: a row in local_backend.storage_objects for its metadata,
 * and a file named after that row's id for its bytes. handle() takes a request, serves public
 * reads and signed URLs on the strength of the path or token alone, and authenticates the caller
 * for the rest. The caller is then reduced to a Writer, a service flag plus a user id, which the
 * upload, list and delete queries compare with the row's owner. Signing puts the same facts into a
 * token that handle() reads back later. Upload puts the file in place before committing the row,
 * while removal deletes rows before files.
 */
#include "storage.h"

#include "auth.h"
#include "byte_range.h"
#include "jwt.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The status goes out twice: as the HTTP status and as a string in the body, so a 404 carries
// "statusCode": "404".
HttpResponse storageError(int status, const QString& error, const QString& message)
{
    return HttpResponse::json(status, QJsonObject{{u"statusCode"_s, QString::number(status)},
                                                  {u"error"_s, error},
                                                  {u"message"_s, message}});
}

HttpResponse objectNotFound()
{
    return storageError(404, u"not_found"_s, u"Object not found"_s);
}

HttpResponse notOwner()
{
    return storageError(403, u"Unauthorized"_s,
                        u"Only the owner of an object may replace or delete it"_s);
}

HttpResponse databaseError()
{
    return storageError(500, u"internal"_s, u"Database error"_s);
}

// This exact string is the url claim of a signed token and is compared with the key rebuilt from
// the request path when the token is used. Signing and checking must therefore both build it here,
// and a change of format would invalidate URLs already handed out.
QString objectKey(const QString& bucket, const QString& name)
{
    return bucket + u'/' + name;
}

// Encodes segment by segment so that the slashes stay path separators: "a b/c.txt" becomes
// "a%20b/c.txt", where encoding the whole name would turn the slash into %2F.
QByteArray encodedName(const QString& name)
{
    QByteArrayList parts;
    for (const QString& segment : name.split(u'/'))
        parts.append(QUrl::toPercentEncoding(segment));
    return parts.join('/');
}

// kind is inserted as it stands and may span two segments, as "upload/sign" does. The token needs
// no escaping, since a JWT consists of base64url text and dots.
QByteArray signedPath(const QByteArray& kind, const QString& bucket, const QString& name,
                      const QByteArray& token)
{
    return "/object/" + kind + "/" + QUrl::toPercentEncoding(bucket) + "/" + encodedName(name) +
           "?token=" + token;
}

// The signed download path of bucket/name, expiring expiresIn seconds after now.
QString signedDownloadPath(const QByteArray& secret, const QString& bucket, const QString& name,
                           qint64 now, qint64 expiresIn)
{
    // The claim holds the plain key, not the percent-encoded path, because handle() compares it
    // with a normalised name. With now = 1000 and expiresIn = 60, exp is 1060.
    const QByteArray token = jwt::signHs256(
        {{u"url"_s, objectKey(bucket, name)}, {u"iat"_s, now}, {u"exp"_s, now + expiresIn}},
        secret);
    return QString::fromUtf8(signedPath("sign", bucket, name, token));
}

// Whether bucket/name is stored; nullopt when the database fails.
std::optional<bool> objectExists(db::Lease& lease, const QString& bucket, const QString& name)
{
    const db::Result row =
        lease.exec("SELECT 1 FROM local_backend.storage_objects WHERE bucket_id = $1 AND name = $2",
                   {bucket.toUtf8(), name.toUtf8()});
    if (!row.ok())
        return std::nullopt;
    return row.rows() > 0;
}

// A SQL expression spliced into the queries of info(), list() and removeMany(). It names the
// columns unqualified, so it fits only statements on storage_objects. The name it yields is the
// full object name, which list() overwrites with the last part. last_accessed_at repeats
// updated_at, so sorting by either gives the same order.
constexpr auto kObjectJson =
    "json_build_object('name', name, 'id', id, 'bucket_id', bucket_id, 'owner', owner, "
    "'created_at', created_at, 'updated_at', updated_at, 'last_accessed_at', updated_at, "
    "'metadata', json_build_object('eTag', '\"' || id || '\"', 'size', size, "
    "'mimetype', content_type, 'cacheControl', cache_control, 'lastModified', updated_at, "
    "'contentLength', size, 'httpStatusCode', 200))";

// The common form of both kinds of upload: a raw request body, or the file part of a multipart
// one. An empty contentType or cacheControl means that the client gave none, and upload() then
// fills in a default.
struct UploadBody
{
    QByteArrayView bytes; // into the request's body, which outlives this
    QByteArray contentType;
    QByteArray cacheControl;
};

// Returns the first parameter with this name, matched case-sensitively, or an empty array if there
// is none. The match is at the start of a trimmed part, so in form-data; name="file";
// filename="a.png" a search for "name" yields file and is not confused by "filename=".
QByteArray headerParam(const QByteArray& header, const QByteArray& name)
{
    for (const QByteArray& part : header.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.startsWith(QByteArray(name + '='))) {
            QByteArray value = p.sliced(name.size() + 1);
            // The size check matters for a value that is a single quote character: it both starts
            // and ends with a quote, and the slice length would be -1.
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.sliced(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

// multipart/form-data as the storage clients send it: a file part plus a cacheControl field.
std::optional<UploadBody> parseMultipart(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray boundary = headerParam(contentType, "boundary");
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    UploadBody upload;
    bool haveFile = false;
    qsizetype pos = body.indexOf(delimiter);
    // At the top of the loop pos points at a delimiter, and after the addition it points just
    // behind it. Two dashes there mark the closing delimiter, which ends the body.
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        // The CRLF in front of a delimiter belongs to the delimiter, not to the part, so both are
        // searched for together. Otherwise a stored file would gain two bytes at its end.
        const qsizetype next = body.indexOf(QByteArray("\r\n" + delimiter), pos);
        if (headersEnd < 0 || next < 0 || headersEnd > next)
            return std::nullopt;
        QByteArray disposition;
        QByteArray partType;
        for (const QByteArray& line : body.sliced(pos, headersEnd - pos).split('\n')) {
            const QByteArray l = line.trimmed();
            // Header names are matched in lower case, but the value is cut from the original line,
            // so the case of a boundary or file name survives. 20 and 13 are the lengths of the
            // two header names with their colons.
            if (l.toLower().startsWith("content-disposition:"))
                disposition = l.sliced(20).trimmed();
            else if (l.toLower().startsWith("content-type:"))
                partType = l.sliced(13).trimmed();
        }
        const QByteArrayView content =
            QByteArrayView(body).sliced(headersEnd + 4, next - headersEnd - 4);
        const QByteArray name = headerParam(disposition, "name");
        // Apart from cacheControl, a part counts as the file if it has a filename, has an empty or
        // absent name, or is called "file". The first such part wins, and other fields are skipped
        // without an error.
        if (name == "cacheControl") {
            upload.cacheControl = content.trimmed().toByteArray();
        } else if (!haveFile &&
                   (disposition.contains("filename=") || name.isEmpty() || name == "file")) {
            upload.bytes = content;
            upload.contentType = partType;
            haveFile = true;
        }
        // Skips the CRLF so that pos points at the next delimiter again, as the loop expects.
        pos = next + 2;
    }
    // Tested through the flag and not through the bytes, because an empty file is a valid upload.
    if (!haveFile)
        return std::nullopt;
    return upload;
}

// Used when an upload names no cache control, and by download() when the stored value does not
// pass storedCacheControl().
const QByteArray kDefaultCacheControl = "max-age=3600";

// The Cache-Control to store for an upload's value: a bare number of seconds is a max-age,
// anything else must be directives; nullopt when it is neither.
std::optional<QByteArray> storedCacheControl(const QByteArray& given)
{
    if (given.isEmpty())
        return kDefaultCacheControl;
    // The storage clients send a plain number: "3600" is stored as "max-age=3600".
    if (parseHttpSize(given, 10))
        return "max-age=" + given;
    if (isValidCacheControl(given))
        return given;
    return std::nullopt;
}

} // namespace

// Gives the different spellings of a path one name, and so one row and one token key: "/a//b/"
// becomes "a/b". The result is nullopt for a "." or ".." segment, a control character, an empty
// name or one longer than 1024. That limit counts UTF-16 units, not bytes of UTF-8.
std::optional<QString> normaliseObjectName(const QString& raw)
{
    QStringList segments;
    for (const QString& segment : raw.split(u'/', Qt::SkipEmptyParts)) {
        // Only a whole segment is refused, so "a/../b" fails while "a..b" is a legal name.
        if (segment == u"."_s || segment == u".."_s)
            return std::nullopt;
        for (const QChar c : segment) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return std::nullopt;
        }
        segments.append(segment);
    }
    const QString name = segments.join(u'/');
    if (name.isEmpty() || name.size() > 1024)
        return std::nullopt;
    return name;
}

// A service_role caller gets the service flag and no user id, and an authenticated one gets the id
// from its sub claim. Any other role gets neither: its uploads have no owner, and the owner filter
// in list() and removeMany() matches no row for it.
StorageService::Writer StorageService::Writer::from(const Caller& caller)
{
    Writer writer;
    writer.service = caller.role == u"service_role"_s;
    if (caller.role == u"authenticated"_s)
        writer.userId = caller.claims.value(u"sub"_s).toString();
    return writer;
}

StorageService::StorageService(const Config& config, db::Pool& pool)
    : m_config(config), m_pool(pool), m_objectDir(config.dataDir + u"/storage"_s)
{
}

// Must succeed before the first upload, because QSaveFile does not create missing directories.
// mkpath also succeeds when the directory already exists, so a restart is no special case.
bool StorageService::prepare(QString* error)
{
    if (!QDir().mkpath(m_objectDir)) {
        *error = u"cannot create the storage directory %1"_s.arg(m_objectDir);
        return false;
    }
    return true;
}

// The file is named after the row's id, not after the object. Slashes in object names therefore
// create no directories, and replacing an object keeps its path, since the UPDATE in upload()
// leaves the id alone.
QString StorageService::filePath(const QString& objectId) const
{
    return m_objectDir + u'/' + objectId;
}

// Returns the connection on which the bucket was found, so the caller can go on with the same
// lease. On nullopt *refusal holds the finished response, so refusal must not be null. With
// mustBePublic a private bucket gives the same 404 as a missing one, which keeps its existence
// hidden.
std::optional<db::Lease> StorageService::openBucket(const QString& bucket, bool mustBePublic,
                                                    HttpResponse* refusal)
{
    QString error;
    auto lease = m_pool.acquire(&error);
    if (!lease) {
        *refusal = databaseError();
        return std::nullopt;
    }
    // PostgreSQL's text form of a true boolean is "t", which is what the comparison below relies
    // on.
    const db::Result row = lease->exec(
        "SELECT public FROM local_backend.storage_buckets WHERE id = $1", {bucket.toUtf8()});
    if (!row.ok())
        *refusal = databaseError();
    else if (row.rows() == 0 || (mustBePublic && row.value(0, 0) != "t"))
        *refusal = storageError(404, u"Bucket not found"_s, u"Bucket not found"_s);
    else
        return lease;
    return std::nullopt;
}

// The first matching route wins, so the order matters. Routes that need no login come first, then
// those with a fixed word after "object", and last the general form in which that segment is the
// bucket. POST object/list/x is thus a listing and not an upload into a bucket called "list".
HttpResponse StorageService::handle(const HttpRequest& request)
{
    const QStringList& p = request.path;
    const QByteArray& method = request.method;
    // An object name may span several segments: for object/public/b/a/c.png, index 3 gives
    // "a/c.png".
    const auto nameFrom = [&p](qsizetype index) {
        return normaliseObjectName(p.mid(index).join(u'/'));
    };
    const auto invalidName = [] {
        return storageError(400, u"InvalidKey"_s, u"Invalid object name"_s);
    };
    const auto mismatch = [] {
        return storageError(400, u"InvalidSignature"_s, u"The url and token do not match"_s);
    };
    // A signed URL's token must be valid and name this object; its claims go to `claims`.
    const auto checkToken = [&](const QString& key,
                                QJsonObject& claims) -> std::optional<HttpResponse> {
        QString reason;
        const auto verified =
            jwt::verifyHs256(request.queryValue(u"token"_s).toUtf8(), m_config.jwtSecret, &reason);
        if (!verified)
            return storageError(400, u"InvalidJWT"_s, reason);
        // Ties the token to one object. Without this comparison a valid token for one object would
        // open the others too.
        if (verified->value(u"url"_s).toString() != key)
            return mismatch();
        claims = *verified;
        return std::nullopt;
    };

    if (p.size() >= 1 && p[0] == u"object"_s) {
        // value() returns an empty string when the segment is absent, so a bare "object" path does
        // not index past the end.
        const QString kind = p.value(1);
        // Reads that need no key: public objects and signed URLs.
        if (kind == u"public"_s && p.size() >= 4 && (method == "GET" || method == "HEAD")) {
            const auto name = nameFrom(3);
            return name ? download(request, p[2], *name, true) : invalidName();
        }
        if (kind == u"sign"_s && p.size() >= 4 && method == "GET") {
            const auto name = nameFrom(3);
            if (!name)
                return invalidName();
            QJsonObject claims;
            if (auto refused = checkToken(objectKey(p[2], *name), claims))
                return *refused;
            // The bucket need not be public here, since the token has already granted the read.
            return download(request, p[2], *name, false);
        }
        if (kind == u"upload"_s && p.value(2) == u"sign"_s && p.size() >= 5 && method == "PUT") {
            const auto name = nameFrom(4);
            if (!name)
                return invalidName();
            QJsonObject claims;
            if (auto refused = checkToken(objectKey(p[3], *name), claims))
                return *refused;
            // Tokens made by signedDownloadPath() have no kind claim, so a signed read URL cannot
            // be used to write.
            if (claims.value(u"kind"_s).toString() != u"upload"_s)
                return mismatch();
            // The URL writes with the rights of whoever signed it.
            Writer signer;
            signer.service = claims.value(u"service"_s).toBool();
            signer.userId = claims.value(u"owner"_s).toString();
            // Whether an existing object may be replaced was fixed when the URL was signed. The
            // x-upsert header of this request is not consulted.
            return upload(request, p[3], *name, claims.value(u"upsert"_s).toBool(), signer);
        }
    }

    QString authError;
    const auto caller = authenticate(request, m_config.jwtSecret, &authError);
    if (!caller)
        return storageError(400, u"Unauthorized"_s, authError);
    {
        // active has three outcomes: nullopt when no connection was available or the check failed,
        // which is a database error, false for a session that has ended, and true. The block ends
        // this lease before a route below acquires its own, so the request does not hold one
        // connection while waiting for a second.
        auto lease = m_pool.acquire(&authError);
        const auto active = lease ? sessionIsActive(*lease, *caller) : std::nullopt;
        if (!active)
            return databaseError();
        if (!*active)
            return storageError(400, u"Unauthorized"_s, u"The session has ended"_s);
    }
    const Writer writer = Writer::from(*caller);

    if (p.size() >= 1 && p[0] == u"bucket"_s && method == "GET") {
        auto lease = m_pool.acquire(&authError);
        if (!lease)
            return databaseError();
        // json_agg over no rows is NULL, so coalesce turns the absence of buckets into an empty
        // list.
        const db::Result rows = lease->exec(
            "SELECT coalesce(json_agg(json_build_object('id', id, 'name', id, 'public', public) "
            "ORDER BY id), '[]')::text FROM local_backend.storage_buckets");
        return rows.ok() ? HttpResponse::rawJson(200, rows.value(0, 0)) : databaseError();
    }
    // Bulk deletion is the one object route with just two segments. Past this point p has at least
    // three, so p[1] and p[2] can be read without a check.
    if (p.size() < 3 || p[0] != u"object"_s) {
        if (p.size() == 2 && p[0] == u"object"_s && method == "DELETE")
            return removeMany(request, p[1], writer);
        return storageError(404, u"not_found"_s, u"Route not found"_s);
    }

    const QString kind = p[1];
    if (kind == u"list"_s && method == "POST")
        return list(request, p[2], writer);
    if (kind == u"sign"_s && method == "POST") {
        // Without an object name the paths to sign come from the body.
        if (p.size() == 3)
            return signMany(request, p[2]);
        const auto name = nameFrom(3);
        return name ? sign(request, p[2], *name) : invalidName();
    }
    // Issues the URL that the PUT route near the top accepts.
    if (kind == u"upload"_s && p[2] == u"sign"_s && p.size() >= 5 && method == "POST") {
        const auto name = nameFrom(4);
        return name ? signUpload(request, p[3], *name, writer) : invalidName();
    }
    if (kind == u"info"_s && method == "GET" && p.size() >= 4) {
        // The bucket may be preceded by "authenticated" or "public". For
        // object/info/public/b/a.txt the bucket is p[3] and the name starts at 4; for
        // object/info/b/a.txt they are 2 and 3. At least four segments are required, so p[at]
        // exists in both cases.
        const qsizetype at = p[2] == u"authenticated"_s || p[2] == u"public"_s ? 3 : 2;
        const auto name = nameFrom(at + 1);
        return name ? info(p[at], *name) : invalidName();
    }
    if (kind == u"authenticated"_s && p.size() >= 4 && (method == "GET" || method == "HEAD")) {
        const auto name = nameFrom(3);
        return name ? download(request, p[2], *name, false) : invalidName();
    }

    // No fixed word matched, so the segment after "object" is the bucket itself.
    const QString bucket = p[1];
    const auto name = nameFrom(2);
    if (!name)
        return invalidName();
    // PUT may replace an existing object, while POST may do so only with x-upsert: true.
    if (method == "POST" || method == "PUT")
        return upload(request, bucket, *name,
                      method == "PUT" || request.header("x-upsert").trimmed().toLower() == "true",
                      writer);
    if (method == "GET" || method == "HEAD")
        return download(request, bucket, *name, false);
    if (method == "DELETE")
        return removeOne(request, bucket, *name, writer);
    return storageError(405, u"method_not_allowed"_s, u"Method not allowed"_s);
}

// The input is checked before a connection is taken. Then one transaction claims or updates the
// row, writes the file under the row's id and commits. The size stored is that of the file's
// bytes, not of a multipart body around them.
HttpResponse StorageService::upload(const HttpRequest& request, const QString& bucket,
                                    const QString& name, bool upsert, const Writer& writer)
{
    const QByteArray contentType = request.header("content-type");
    // For a raw body the headers describe the object. A multipart body replaces all three fields,
    // so the request's own Cache-Control is then ignored in favour of the form field or the
    // default.
    UploadBody body{request.body, contentType, request.header("cache-control")};
    if (contentType.toLower().startsWith("multipart/form-data")) {
        const auto parsed = parseMultipart(request.body, contentType);
        if (!parsed)
            return storageError(400, u"InvalidRequest"_s, u"Malformed multipart body"_s);
        body = *parsed;
    }
    // Guessed from the name alone, without looking at the bytes: "photo.png" gives image/png, and
    // an unknown extension gives application/octet-stream.
    if (body.contentType.isEmpty())
        body.contentType =
            QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toUtf8();
    // Both are written back into download headers as stored.
    if (!isSafeHeaderValue(body.contentType))
        return storageError(400, u"InvalidRequest"_s, u"Invalid content type"_s);
    const auto cacheControl = storedCacheControl(body.cacheControl);
    if (!cacheControl)
        return storageError(400, u"InvalidRequest"_s, u"Invalid cache-control"_s);

    HttpResponse refusal;
    auto lease = openBucket(bucket, false, &refusal);
    if (!lease)
        return refusal;
    lease->exec("BEGIN");
    const db::Params params{bucket.toUtf8(),
                            name.toUtf8(),
                            body.contentType,
                            *cacheControl,
                            QByteArray::number(body.bytes.size()),
                            writer.userId.isEmpty() ? db::Param() : writer.userId.toUtf8()};
    // With DO NOTHING a taken name yields zero rows instead of an error. An error would abort the
    // transaction and rule out the SELECT and UPDATE that follow.
    db::Result row = lease->exec(
        "INSERT INTO local_backend.storage_objects (bucket_id, name, content_type, cache_control, "
        "size, owner) "
        "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (bucket_id, name) DO NOTHING RETURNING id",
        params);
    if (row.ok() && row.rows() == 0) {
        if (!upsert)
            return storageError(409, u"Duplicate"_s, u"The resource already exists"_s);
        // FOR UPDATE locks the row, so its owner cannot change or the row vanish between this
        // check and the UPDATE. If the row was deleted after the INSERT met it, no row comes back
        // and the upload fails.
        const db::Result existing = lease->exec("SELECT owner FROM local_backend.storage_objects "
                                                "WHERE bucket_id = $1 AND name = $2 FOR UPDATE",
                                                {bucket.toUtf8(), name.toUtf8()});
        if (!existing.ok() || existing.rows() != 1)
            return databaseError();
        if (!writer.mayChange(existing.text(0, 0)))
            return notOwner();
        // The owner is left as it was, even when a service writer replaces the object. The
        // statement uses $1 to $5, and PostgreSQL rejects surplus parameters, so the sixth is
        // dropped.
        row = lease->exec(
            "UPDATE local_backend.storage_objects SET content_type = $3, cache_control = $4, "
            "size = $5, updated_at = now() WHERE bucket_id = $1 AND name = $2 RETURNING id",
            params.first(5));
    }
    if (!row.ok() || row.rows() != 1)
        return databaseError();
    const QString id = row.text(0, 0);
    // QSaveFile writes to a temporary file and renames it on commit(), so a failed write leaves
    // the previous content in place and a reader does not see half a file. This happens before
    // COMMIT, so a new row does not become visible before its bytes exist.
    QSaveFile file(filePath(id));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(body.bytes.data(), body.bytes.size()) != body.bytes.size() || !file.commit())
        return storageError(500, u"internal"_s, u"Cannot store the object"_s);
    if (!lease->exec("COMMIT").ok())
        return databaseError();
    return HttpResponse::json(200, QJsonObject{{u"Key"_s, objectKey(bucket, name)}, {u"Id"_s, id}});
}

HttpResponse StorageService::download(const HttpRequest& request, const QString& bucket,
                                      const QString& name, bool publicOnly)
{
    HttpResponse refusal;
    auto lease = openBucket(bucket, publicOnly, &refusal);
    if (!lease)
        return refusal;
    const db::Result row =
        lease->exec("SELECT id, content_type, cache_control, size, "
                    "to_char(updated_at, 'Dy, DD Mon YYYY HH24:MI:SS \"GMT\"') "
                    "FROM local_backend.storage_objects WHERE bucket_id = $1 AND name = $2",
                    {bucket.toUtf8(), name.toUtf8()});
    if (!row.ok())
        return databaseError();
    if (row.rows() == 0)
        return objectNotFound();
    // Opened here, so a replacement or removal meanwhile leaves these bytes intact.
    const int fd =
        ::open(QFile::encodeName(filePath(row.text(0, 0))).constData(), O_RDONLY | O_CLOEXEC);
    // The row was found but its file is gone, as when a removal ran between the query and the
    // open.
    if (fd < 0)
        return objectNotFound();
    auto file = std::make_shared<FileBody>(fd, 0);
    // The length comes from the opened file and not from the row's size column, so it describes
    // the bytes that will be sent even if the object is replaced meanwhile.
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return objectNotFound();
    const QByteArray etag = '"' + row.value(0, 0) + '"';
    // A media player reads a file in parts: after the header it asks for the data from where
    // it lies. An If-Range naming another version gets the whole object.
    const QByteArray ifRange = request.header("if-range");
    const ByteRange range = ifRange.isEmpty() || ifRange == etag
                                ? requestedRange(request.header("range"), info.st_size)
                                : ByteRange{};
    // The Content-Range on a 416 tells the client the object's actual size, so it can ask again
    // with a valid range.
    if (range.kind == ByteRange::Kind::Unsatisfiable)
        return storageError(416, u"InvalidRange"_s, u"The range starts past the object's end"_s)
            .withHeader("Content-Range", range.contentRange(info.st_size));
    file->size = info.st_size;
    HttpResponse response;
    response.status = 200;
    // For a 1000-byte object and "bytes=200-299" the descriptor moves to offset 200, the body size
    // becomes 100 and the status 206. Without a usable range, file->size stays at the full length
    // and the status at 200.
    if (range.kind == ByteRange::Kind::Part) {
        if (::lseek(fd, range.first, SEEK_SET) != range.first)
            return storageError(500, u"internal"_s, u"Cannot read the object"_s);
        file->size = range.length;
        response.status = 206;
        response.withHeader("Content-Range", range.contentRange(info.st_size));
    }
    // HEAD runs through the same steps as GET, so status and headers agree, but no file is
    // attached.
    if (request.method != "HEAD")
        response.file = std::move(file);
    response.withHeader("Content-Type", row.value(0, 1))
        .withHeader("Cache-Control",
                    storedCacheControl(row.value(0, 2)).value_or(kDefaultCacheControl))
        .withHeader("ETag", etag)
        .withHeader("Last-Modified", row.value(0, 4))
        .withHeader("Accept-Ranges", "bytes");
    // The bare presence of the parameter asks for an attachment. With an empty value the last part
    // of the name is used, "report.pdf" for "a/b/report.pdf". Percent-encoding lets any Unicode
    // name through and keeps quotes and line breaks out of the header.
    if (request.hasQuery(u"download"_s)) {
        QString fileName = request.queryValue(u"download"_s);
        if (fileName.isEmpty())
            fileName = name.section(u'/', -1);
        response.withHeader("Content-Disposition",
                            "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(fileName));
    }
    return response;
}

// The bucket is not looked up on its own, so a missing bucket is reported as a missing object.
HttpResponse StorageService::info(const QString& bucket, const QString& name)
{
    QString error;
    auto lease = m_pool.acquire(&error);
    if (!lease)
        return databaseError();
    const db::Result row = lease->exec(
        QByteArray("SELECT ") + kObjectJson +
            "::text FROM local_backend.storage_objects WHERE bucket_id = $1 AND name = $2",
        {bucket.toUtf8(), name.toUtf8()});
    if (!row.ok())
        return databaseError();
    return row.rows() == 0 ? objectNotFound() : HttpResponse::rawJson(200, row.value(0, 0));
}

HttpResponse StorageService::sign(const HttpRequest& request, const QString& bucket,
                                  const QString& name)
{
    // Malformed JSON gives an empty object, and toInteger() gives 0 for a missing or non-integer
    // value such as "60" in quotes, so the check below covers these cases too.
    const qint64 expiresIn =
        QJsonDocument::fromJson(request.body).object().value(u"expiresIn"_s).toInteger();
    if (expiresIn <= 0)
        return storageError(400, u"InvalidRequest"_s, u"expiresIn must be a positive number"_s);
    QString error;
    auto lease = m_pool.acquire(&error);
    if (!lease)
        return databaseError();
    const auto exists = objectExists(*lease, bucket, name);
    if (!exists)
        return databaseError();
    if (!*exists)
        return objectNotFound();
    const QString url = signedDownloadPath(m_config.jwtSecret, bucket, name,
                                           QDateTime::currentSecsSinceEpoch(), expiresIn);
    return HttpResponse::json(200, QJsonObject{{u"signedURL"_s, url}});
}

// Answers with one entry per requested path, in the same order. A path that cannot be signed gets
// a null signedURL and an error text, and does not fail the whole request.
HttpResponse StorageService::signMany(const HttpRequest& request, const QString& bucket)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const qint64 expiresIn = body.value(u"expiresIn"_s).toInteger();
    if (expiresIn <= 0 || !body.value(u"paths"_s).isArray())
        return storageError(400, u"InvalidRequest"_s, u"expiresIn and paths are required"_s);
    QString error;
    auto lease = m_pool.acquire(&error);
    if (!lease)
        return databaseError();
    // Read once, so all URLs of one answer expire at the same second.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QJsonArray out;
    for (const auto& value : body.value(u"paths"_s).toArray()) {
        const QString path = value.toString();
        const auto name = normaliseObjectName(path);
        // value_or(false) reports a failed query for a single path like a missing object. The path
        // is echoed as the client sent it, not normalised, so it can match up the answers.
        if (!name || !objectExists(*lease, bucket, *name).value_or(false)) {
            out.append(QJsonObject{
                {u"path"_s, path},
                {u"signedURL"_s, QJsonValue()},
                {u"error"_s,
                 u"Either the object does not exist or you do not have access to it"_s}});
            continue;
        }
        out.append(QJsonObject{
            {u"path"_s, path},
            {u"signedURL"_s, signedDownloadPath(m_config.jwtSecret, bucket, *name, now, expiresIn)},
            {u"error"_s, QJsonValue()}});
    }
    return HttpResponse::json(200, out);
}

// The bucket must exist but the object need not. Ownership is not checked here: the signer's
// rights travel in the token, and upload() applies them when the URL is used.
HttpResponse StorageService::signUpload(const HttpRequest& request, const QString& bucket,
                                        const QString& name, const Writer& writer)
{
    HttpResponse refusal;
    auto lease = openBucket(bucket, false, &refusal);
    if (!lease)
        return refusal;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // handle() reads these claims back by name when the URL is used, so the names must stay in
    // step with it. The token is valid for 7200 seconds, which is two hours.
    const QByteArray token =
        jwt::signHs256({{u"url"_s, objectKey(bucket, name)},
                        {u"kind"_s, u"upload"_s},
                        {u"upsert"_s, request.header("x-upsert").trimmed().toLower() == "true"},
                        {u"owner"_s, writer.userId},
                        {u"service"_s, writer.service},
                        {u"iat"_s, now},
                        {u"exp"_s, now + 7200}},
                       m_config.jwtSecret);
    return HttpResponse::json(
        200,
        QJsonObject{{u"url"_s, QString::fromUtf8(signedPath("upload/sign", bucket, name, token))},
                    {u"token"_s, QString::fromLatin1(token)}});
}

// Runs as a bulk deletion with one name, so both share one ownership rule. That answers 200 with
// an empty list when nothing was deleted, which has to be turned into a 403 or 404 here.
HttpResponse StorageService::removeOne(const HttpRequest& request, const QString& bucket,
                                       const QString& name, const Writer& writer)
{
    HttpRequest single = request;
    single.body = QJsonDocument(QJsonObject{{u"prefixes"_s, QJsonArray{name}}})
                      .toJson(QJsonDocument::Compact);
    const HttpResponse removed = removeMany(single, bucket, writer);
    if (removed.status != 200)
        return removed;
    // Relies on an empty array being serialised as exactly "[]", without whitespace.
    if (removed.body != "[]")
        return HttpResponse::json(200, QJsonObject{{u"message"_s, u"Successfully deleted"_s}});
    // Nothing removed: say whether it is missing or someone else's.
    QString error;
    auto lease = m_pool.acquire(&error);
    if (!lease)
        return databaseError();
    const auto exists = objectExists(*lease, bucket, name);
    if (!exists)
        return databaseError();
    return *exists ? notOwner() : objectNotFound();
}

// Despite the field's name, prefixes are complete object names: "folder" does not delete
// "folder/a.txt".
HttpResponse StorageService::removeMany(const HttpRequest& request, const QString& bucket,
                                        const Writer& writer)
{
    const QJsonValue prefixes = QJsonDocument::fromJson(request.body).object().value(u"prefixes"_s);
    if (!prefixes.isArray())
        return storageError(400, u"InvalidRequest"_s, u"prefixes must be a list of object names"_s);
    QStringList names;
    for (const auto& value : prefixes.toArray()) {
        // Invalid names are skipped without an error, since no object can be stored under them. If
        // none is left, the array is empty and the answer is an empty list.
        if (const auto name = normaliseObjectName(value.toString()))
            names.append(*name);
    }
    HttpResponse refusal;
    auto lease = openBucket(bucket, false, &refusal);
    if (!lease)
        return refusal;
    // Builds a PostgreSQL array literal. The quotes keep commas and braces in a name from
    // splitting it. Backslashes must be doubled before quotes are escaped, or the backslashes
    // added for the quotes would be doubled as well. The loop variable is a copy because replace()
    // changes it in place.
    QStringList quoted;
    for (QString n : names)
        quoted.append(u'"' + n.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s) + u'"');
    // Objects the writer may not change are left alone and not listed, as row security would.
    const db::Result rows =
        lease->exec(QByteArray("DELETE FROM local_backend.storage_objects WHERE bucket_id = $1 AND "
                               "name = ANY($2::text[]) AND ($3::boolean OR owner = $4) "
                               "RETURNING id, ") +
                        kObjectJson + "::text",
                    {bucket.toUtf8(), (u'{' + quoted.join(u',') + u'}').toUtf8(),
                     writer.service ? "true" : "false",
                     writer.userId.isEmpty() ? db::Param() : writer.userId.toUtf8()});
    if (!rows.ok())
        return databaseError();
    QJsonArray removed;
    // The rows are already gone at this point, so a new download finds no row rather than a row
    // whose file is missing.
    for (int i = 0; i < rows.rows(); ++i) {
        QFile::remove(filePath(rows.text(i, 0)));
        removed.append(QJsonDocument::fromJson(rows.value(i, 1)).object());
    }
    return HttpResponse::json(200, removed);
}

HttpResponse StorageService::list(const HttpRequest& request, const QString& bucket,
                                  const Writer& lister)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // Brings the prefix into the form of stored names and adds a slash: "/a//b" becomes "a/b/".
    // The slash keeps a listing of "a" from matching "ab.txt". An empty prefix lists the top
    // level.
    QString prefix = body.value(u"prefix"_s).toString().split(u'/', Qt::SkipEmptyParts).join(u'/');
    if (!prefix.isEmpty())
        prefix += u'/';
    const qint64 limit = body.value(u"limit"_s).toInteger(100);
    const qint64 offset = body.value(u"offset"_s).toInteger(0);
    const QString search = body.value(u"search"_s).toString();
    const QJsonObject sortBy = body.value(u"sortBy"_s).toObject();
    const QString sortColumn = sortBy.value(u"column"_s).toString(u"name"_s);
    const bool descending = sortBy.value(u"order"_s).toString() == u"desc"_s;
    if (limit < 0 || offset < 0)
        return storageError(400, u"InvalidRequest"_s, u"limit and offset must not be negative"_s);
    // PostgreSQL text cannot hold NUL. Other odd characters are harmless here, as starts_with
    // compares literally and knows no wildcards.
    if (prefix.contains(QChar(u'\0')) || search.contains(QChar(u'\0')))
        return storageError(400, u"InvalidRequest"_s, u"NUL characters are not allowed"_s);

    HttpResponse refusal;
    auto lease = openBucket(bucket, false, &refusal);
    if (!lease)
        return refusal;
    // Only objects the caller may list, so neither they nor the folders they sit in show.
    const db::Result rows =
        lease->exec(QByteArray("SELECT name, ") + kObjectJson +
                        "::text FROM local_backend.storage_objects WHERE bucket_id = $1 AND "
                        "starts_with(name, $2) AND ($3::boolean OR owner = $4)",
                    {bucket.toUtf8(), prefix.toUtf8(), lister.service ? "true" : "false",
                     lister.userId.isEmpty() ? db::Param() : lister.userId.toUtf8()});
    if (!rows.ok())
        return databaseError();

    // One directory level: deeper names collapse into folder entries.
    QList<QJsonObject> entries;
    // Names already turned into a folder entry, so that many objects below one folder give a
    // single entry.
    QStringList folders;
    for (int i = 0; i < rows.rows(); ++i) {
        // With prefix "a/", the object "a/b/c.txt" leaves "b/c.txt" and shows as folder "b", while
        // "a/d.txt" leaves "d.txt" and shows as an object.
        const QString rest = rows.text(i, 0).mid(prefix.size());
        const QString first = rest.section(u'/', 0, 0);
        // The search applies to the start of the entry's name at this level, folders included, and
        // not to deeper parts of the path.
        if (!search.isEmpty() && !first.startsWith(search, Qt::CaseInsensitive))
            continue;
        if (rest.contains(u'/')) {
            if (!folders.contains(first)) {
                folders.append(first);
                entries.append(QJsonObject{{u"name"_s, first},
                                           {u"id"_s, QJsonValue()},
                                           {u"updated_at"_s, QJsonValue()},
                                           {u"created_at"_s, QJsonValue()},
                                           {u"last_accessed_at"_s, QJsonValue()},
                                           {u"metadata"_s, QJsonValue()}});
            }
            continue;
        }
        QJsonObject object = QJsonDocument::fromJson(rows.value(i, 1)).object();
        // The query returned the full name, but a listing shows names relative to its prefix.
        object.insert(u"name"_s, first);
        entries.append(object);
    }
    // An unknown sort column falls back to the name instead of being refused.
    const QString key =
        QStringList{u"name"_s, u"created_at"_s, u"updated_at"_s, u"last_accessed_at"_s}.contains(
            sortColumn)
            ? sortColumn
            : u"name"_s;
    // Values are compared as text. Folders have null timestamps, which read as empty strings, so
    // by time they come first in ascending order and last in descending. Descending swaps the
    // operands instead of negating the result, because equal elements must compare as false both
    // ways.
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const QJsonObject& a, const QJsonObject& b) {
                         const QString x = a.value(key).toString();
                         const QString y = b.value(key).toString();
                         return descending ? y < x : x < y;
                     });
    // Paging happens after collapsing and sorting, so a folder counts as one entry however many
    // objects it holds. Offset 2 with limit 2 yields entries 2 and 3, and an offset past the end
    // yields an empty list.
    QJsonArray out;
    // i - offset cannot overflow where offset + limit could.
    for (qsizetype i = offset; i < entries.size() && i - offset < limit; ++i)
        out.append(entries[i]);
    return HttpResponse::json(200, out);
}
