#include "data/story_upload_client.h"

#include "data/chat_media_service.h"
#include "data/drop_rows.h"
#include "data/moment_repository.h"
#include "platform/app_config.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <supabase/auth.h>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// The first of `keys` that is present and not null, as text.
std::optional<QJsonValue> firstOf(const QJsonObject& map, std::initializer_list<QString> keys)
{
    for (const QString& key : keys) {
        const QJsonValue value = map.value(key);
        if (!value.isUndefined() && !value.isNull())
            return value;
    }
    return std::nullopt;
}

QString asText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        const auto whole = static_cast<qint64>(number);
        return static_cast<double>(whole) == number ? QString::number(whole)
                                                    : QString::number(number);
    }
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    return QString::fromUtf8(QJsonDocument(value.isArray() ? QJsonDocument(value.toArray())
                                                           : QJsonDocument(value.toObject()))
                                 .toJson(QJsonDocument::Compact));
}

QString textOf(const QJsonObject& map, std::initializer_list<QString> keys, const QString& none)
{
    const auto value = firstOf(map, keys);
    return value ? asText(*value) : none;
}

QJsonObject objectOf(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? document.object() : QJsonObject();
}

StoryUploadResult failed(const QString& error)
{
    StoryUploadResult result;
    result.error = error;
    return result;
}

// A file name kept inside the quoted header parameter.
QByteArray quotedName(const QString& name)
{
    QByteArray out = name.toUtf8();
    out.replace('"', "%22").replace('\r', "").replace('\n', "");
    return out;
}

// The file part's body: reports how far it has been read for sending, at each whole percent,
// on its own thread (the network layer may read it from another).
class ProgressFile : public QFile
{
public:
    ProgressFile(const QString& path, StoryUploadClient::Progress progress)
        : QFile(path), m_progress(std::move(progress))
    {
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 read = QFile::readData(data, maxSize);
        const qint64 total = size();
        if (read <= 0 || total <= 0 || !m_progress)
            return read;
        const qint64 done = pos() + read;
        const int percent = int(100 * done / total);
        if (percent != m_percent) {
            m_percent = percent;
            QMetaObject::invokeMethod(this, [this, done, total] { m_progress(done, total); });
        }
        return read;
    }

private:
    StoryUploadClient::Progress m_progress;
    int m_percent = -1;
};

} // namespace

StoryWorkerAnswer StoryWorkerAnswer::parse(const QByteArray& body)
{
    const QJsonObject map = objectOf(body);
    StoryWorkerAnswer answer;
    answer.fileUrl = textOf(map, {u"file_url"_s, u"url"_s}, {});
    answer.cdnUrl = textOf(map, {u"cdn_url"_s, u"file_url"_s, u"url"_s}, {});
    answer.r2Key = textOf(map, {u"r2_key"_s, u"key"_s, u"object_key"_s}, {});
    answer.storageProvider = textOf(map, {u"storage_provider"_s}, u"r2"_s);
    const QJsonValue size = map.value(u"file_size"_s);
    if (size.isDouble() && size.toDouble() == static_cast<double>(size.toInteger())) {
        answer.fileSize = size.toInteger();
    } else if (size.isString()) {
        bool ok = false;
        const qint64 parsed = size.toString().toLongLong(&ok);
        if (ok)
            answer.fileSize = parsed;
    }
    const QJsonValue meta = map.value(u"playback_meta"_s);
    if (meta.isObject())
        answer.playbackMeta = meta.toObject().toVariantMap();
    return answer;
}

std::optional<QString> StoryWorkerAnswer::failure(int status, const QByteArray& body)
{
    if (status >= 200 && status <= 299)
        return std::nullopt;
    const QJsonValue error = objectOf(body).value(u"error"_s);
    if (!error.isUndefined() && !error.isNull())
        return asText(error);
    return QString::fromUtf8(body);
}

StoryUploadClient::StoryUploadClient(ServicesContext services)
    : m_services(std::move(services)), m_network(std::make_unique<QNetworkAccessManager>())
{
}

StoryUploadClient::~StoryUploadClient() = default;

QCoro::Task<StoryUploadResult> StoryUploadClient::uploadFileMoment(QString caption,
                                                                   QString localFile,
                                                                   QString userId,
                                                                   Progress progress)
{
    const auto fail = [](const QString& error) {
        qWarning().noquote() << "[GenericMomentService] Upload failed:" << error;
        return failed(error);
    };
    const QPointer<supabase::Client> client = m_services.backend();
    if (!client)
        co_return fail(u"The backend is not initialised."_s);

    const QString fileName = QFileInfo(localFile).fileName();
    const QString mimeType = ChatMediaService::contentTypeFor(fileName);
    const QString kind = droprows::mediaKindOf(mimeType);

    auto* file = new ProgressFile(localFile, progress);
    if (!file->open(QIODevice::ReadOnly)) {
        const QString error = file->errorString();
        delete file;
        co_return fail(u"Cannot read %1: %2"_s.arg(fileName, error));
    }
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    file->setParent(form);
    const auto field = [form](const QByteArray& name, const QString& value) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QByteArray("form-data; name=\"" + name + '"'));
        part.setBody(value.toUtf8());
        form->append(part);
    };
    field("user_id", userId);
    field("media_kind", kind);
    field("variant", u"moment"_s);
    QHttpPart filePart;
    filePart.setHeader(
        QNetworkRequest::ContentDispositionHeader,
        QByteArray("form-data; name=\"file\"; filename=\"" + quotedName(fileName) + '"'));
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, mimeType.toUtf8());
    // Read piece by piece while sending; the length is the file's on disk.
    filePart.setBodyDevice(file);
    form->append(filePart);

    QString base = m_services.setting(settings::StoryUploadWorkerUrl);
    while (base.endsWith(u'/'))
        base.chop(1);
    QNetworkRequest request(QUrl(base + u"/stories/upload"_s));
    request.setTransferTimeout(0);
    const QString token = client->auth().accessToken();
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());

    QNetworkReply* reply = m_network->post(request, form);
    form->setParent(reply);
    co_await qCoro(reply).waitForFinished();
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    if (status == 0)
        co_return fail(reply->errorString());
    if (const auto error = StoryWorkerAnswer::failure(status, body))
        co_return failed(*error);

    const StoryWorkerAnswer answer = StoryWorkerAnswer::parse(body);
    if (answer.mediaUrl().isEmpty() || answer.r2Key.isEmpty())
        co_return fail(u"The upload worker did not say where it stored %1."_s.arg(fileName));
    if (!client)
        co_return fail(u"The backend is not initialised."_s);

    const auto inserted =
        co_await MomentRepository(m_services)
            .insertMoment(droprows::uploadRow(userId, caption, answer.mediaUrl(), kind));
    if (!inserted.ok())
        co_return fail(inserted.error().toString());

    StoryUploadResult result;
    result.success = true;
    result.playbackMeta = answer.playbackMeta;
    result.fileName = fileName;
    result.mimeType = mimeType;
    result.fileSize = answer.fileSize;
    result.r2Key = answer.r2Key;
    result.momentType = kind;
    result.storageProvider = answer.storageProvider;
    result.url = answer.mediaUrl();
    result.momentId = inserted.value();
    result.mediaType = kind;
    co_return result;
}

} // namespace korvantis
