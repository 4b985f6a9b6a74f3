#include "file_viewer_state.h"

#include "features/files/attachment_opener.h"
#include "file_viewer_rules.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

void logLine(const QString& text)
{
    qInfo().noquote() << text;
}

// What a body read: a text, an entry list or a failure.
struct ReadBody
{
    QString text;
    QStringList entries;
    QString error;
    QString notice;
};

ReadBody readBody(const QString& kind, const QString& path)
{
    ReadBody body;
    if (kind == u"zip"_s) {
        auto entries = FileViewerRules::readZipContents(path, &body.notice);
        if (auto* list = std::get_if<QStringList>(&entries))
            body.entries = *list;
        else
            body.error = std::get<QString>(entries);
        return body;
    }
    const auto text = kind == u"docx"_s ? FileViewerRules::readDocxText(path, &body.notice)
                                        : FileViewerRules::readText(path, &body.notice);
    if (text.index() == 0)
        body.text = std::get<0>(text);
    else
        body.error = std::get<1>(text);
    return body;
}

} // namespace

FileViewerState::FileViewerState(QObject* parent) : FileViewerState(ServicesContext(), parent) {}

FileViewerState::FileViewerState(ServicesContext services, QObject* parent)
    : ServicesUser(parent), m_services(std::move(services))
{
}

void FileViewerState::setFilePath(const QString& path)
{
    if (path == m_filePath)
        return;
    m_filePath = path;
    Q_EMIT fileChanged();
}

void FileViewerState::setFileName(const QString& name)
{
    if (name == m_fileName)
        return;
    m_fileName = name;
    Q_EMIT fileChanged();
}

QString FileViewerState::extension() const
{
    return FileViewerRules::extensionOf(m_fileName);
}

QString FileViewerState::bodyKind() const
{
    return FileViewerRules::bodyKind(extension());
}

QString FileViewerState::iconName() const
{
    return FileViewerRules::iconFor(extension());
}

void FileViewerState::reload()
{
    reloadTask();
}

QCoro::Task<void> FileViewerState::reloadTask()
{
    const quint64 serial = ++m_serial;
    const QString kind = bodyKind();
    const QString path = m_filePath;
    m_text.clear();
    m_entries.setStringList({});
    m_error.clear();
    m_notice.clear();
    m_loading = true;
    Q_EMIT contentChanged();
    ReadBody body;
    if (kind == u"text"_s || kind == u"markdown"_s || kind == u"docx"_s || kind == u"zip"_s) {
        QPointer<FileViewerState> self(this);
        // Named before the await: GCC destroys temporaries of a co_await expression twice.
        QFuture<ReadBody> reading =
            QtConcurrent::run([kind, path] { return readBody(kind, path); });
        body = co_await reading;
        if (!self || serial != m_serial)
            co_return;
    }
    m_text = body.text;
    m_entries.setStringList(body.entries);
    m_error = body.error;
    m_notice = body.notice;
    m_loading = false;
    Q_EMIT contentChanged();
}

QString FileViewerState::openExternally()
{
    switch (AttachmentOpener::open(m_services.urlOpener(), m_filePath)) {
    case AttachmentOpener::Outcome::Opened:
        return u"opened"_s;
    case AttachmentOpener::Outcome::NotAllowed:
        logLine(u"External open refused for "_s + m_filePath);
        return u"notAllowed"_s;
    case AttachmentOpener::Outcome::Failed:
        break;
    }
    logLine(u"External open failed: "_s + m_filePath);
    return u"failed"_s;
}

void FileViewerState::setServices(ServicesContext services)
{
    m_services = std::move(services);
}

} // namespace korvantis
