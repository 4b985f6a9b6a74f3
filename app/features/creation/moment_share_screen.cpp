#include "features/creation/moment_share_screen.h"

#include "features/creation/drop_publisher.h"
#include "features/creation/moment_share_rules.h"

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

KeyedRowModel::Field plain(const char* name)
{
    const QString key = QString::fromLatin1(name);
    return {name, [key](const QVariantMap& row) { return row.value(key); }};
}

int fileCountOf(const DropFilesState* files)
{
    return files ? const_cast<DropFilesState*>(files)->files()->count() : 0;
}

} // namespace

MomentShareScreenState::MomentShareScreenState(QObject* parent)
    : QObject(parent), m_links({plain("title"), plain("url")})
{
    connect(this, &MomentShareScreenState::targetChanged, this,
            &MomentShareScreenState::dropStateChanged);
    connect(this, &MomentShareScreenState::filesChanged, this,
            &MomentShareScreenState::onFilesChanged);
}

MomentShareScreenState::~MomentShareScreenState() = default;

void MomentShareScreenState::onFilesChanged()
{
    disconnect(m_filesCount);
    if (m_files) {
        m_filesCount = connect(m_files->files(), &KeyedRowModel::countChanged, this,
                               &MomentShareScreenState::dropStateChanged);
    }
    Q_EMIT dropStateChanged();
}

bool MomentShareScreenState::isEditorDrop() const
{
    const QString type =
        m_editorPayload.toMap().value(u"drop_type"_s).toString().trimmed().toLower();
    return type == u"text"_s || type == u"link"_s;
}

bool MomentShareScreenState::canAddLink() const
{
    return m_links.count() < sharerules::MaxLinks;
}

bool MomentShareScreenState::canDrop() const
{
    return !m_uploading && (isEditorDrop() || fileCountOf(m_files) > 0);
}

QString MomentShareScreenState::dropLabel() const
{
    return sharerules::dropLabel(fileCountOf(m_files), m_uploading);
}

int MomentShareScreenState::effectiveUnlockLimit() const
{
    return sharerules::effectiveUnlockLimit(m_monetizeEnabled, m_unlockLimit);
}

void MomentShareScreenState::addLink()
{
    if (!canAddLink())
        return;
    QVariantList rows = m_links.rows();
    rows.append(QVariantMap{{u"id"_s, QString::number(++m_nextLinkId)},
                            {u"title"_s, QString()},
                            {u"url"_s, QString()}});
    m_links.setRows(rows);
    Q_EMIT formChanged();
}

void MomentShareScreenState::removeLink(int index)
{
    if (index < 0 || index >= m_links.count())
        return;
    m_links.removeKeyedRow(m_links.get(index).value(u"id"_s).toString());
    Q_EMIT formChanged();
}

void MomentShareScreenState::updateLink(int index, const QString& field, const QString& value)
{
    if (index < 0 || index >= m_links.count())
        return;
    QVariantMap row = m_links.get(index);
    if (row.value(field).toString() == value)
        return;
    row.insert(field, value);
    m_links.updateKeyedRow(row.value(u"id"_s).toString(), row);
}

void MomentShareScreenState::setLinkTitle(int index, const QString& title)
{
    updateLink(index, u"title"_s, title);
}

void MomentShareScreenState::setLinkUrl(int index, const QString& url)
{
    updateLink(index, u"url"_s, url);
}

void MomentShareScreenState::addPollOption()
{
    if (m_pollOptions.size() >= sharerules::MaxPollOptions)
        return;
    m_pollOptions.append(QString());
    Q_EMIT pollOptionsChanged();
}

void MomentShareScreenState::setPollOption(int index, const QString& text)
{
    if (index < 0 || index >= m_pollOptions.size() || m_pollOptions[index] == text)
        return;
    m_pollOptions[index] = text;
    // No change signal: the field that typed it already shows the text.
}

void MomentShareScreenState::setUploading(bool uploading)
{
    if (m_uploading == uploading)
        return;
    m_uploading = uploading;
    if (m_files)
        m_files->setProperty("dropping", uploading);
    Q_EMIT uploadingChanged();
    Q_EMIT dropStateChanged();
}

void MomentShareScreenState::setProgress(int index, double progress)
{
    m_uploadingIndex = index;
    m_uploadProgress = progress;
    Q_EMIT progressChanged();
}

void MomentShareScreenState::drop()
{
    if (m_uploading || !canDrop())
        return;
    qInfo().noquote() << "[CommunityMomentShare] _dropMoments started";

    droprows::PublishedValues values;
    values.externalTitle = m_externalTitle.trimmed();
    values.inDropTitle = m_inDropTitle.trimmed();
    values.quote = m_quote.trimmed();
    values.pollEnabled = m_pollEnabled;
    if (m_pollEnabled) {
        values.pollQuestion = m_pollQuestion.trimmed();
        values.pollOptions = sharerules::publishedPollOptions(m_pollOptions);
    }
    values.links = sharerules::publishedLinks(m_links.rows());
    values.unlockLimit = effectiveUnlockLimit();
    values.downloadsAllowed = m_downloadsAllowed;
    values.externalOpenAllowed = m_externalOpenAllowed;
    values.hasThread = m_hasThread;
    values.threadAdminOnly = m_threadAdminOnly;
    const QString thumbnail = m_useCustomThumbnail ? m_customThumbnailFile : QString();

    DropPublisher::Target target{m_communityId, m_communityName, std::nullopt};
    if (!m_profileId.isNull() && m_profileId.isValid())
        target.profileId = m_profileId.toString();

    const bool editor = isEditorDrop();
    QList<DropPublisher::PickedFile> files;
    if (!editor && m_files) {
        for (const QVariant& file : m_files->pickedFiles()) {
            const QVariantMap map = file.toMap();
            files.append(
                {map.value(u"path"_s).toString(), map.value(u"title"_s).toString().trimmed()});
        }
    }
    if (!m_publisher)
        m_publisher =
            std::make_shared<DropPublisher>(ServicesContextHolder::contextOf(m_servicesHolder));

    setUploading(true);
    setProgress(editor ? -1 : 0, 0);
    // The publish finishes its writes even when the page has gone meanwhile; only a page still
    // here hears of it.
    const auto run = [](std::shared_ptr<DropPublisher> publisher,
                        QPointer<MomentShareScreenState> self, DropPublisher::Target target,
                        droprows::PublishedValues values, QList<DropPublisher::PickedFile> files,
                        QVariantMap payload, QString thumbnail, bool editor) -> QCoro::Task<void> {
        DropPublisher::Outcome outcome;
        if (editor) {
            outcome = co_await publisher->publishEditorDrop(target, values, payload, thumbnail);
        } else {
            const DropPublisher::FileProgress progress = [self](int index, qint64 sent,
                                                                qint64 total) {
                if (self && total > 0)
                    self->setProgress(index, double(sent) / double(total));
            };
            const DropPublisher::FileFailed failed = [self](int index) {
                if (self && self->m_files)
                    self->m_files->setUploadFailed(index, true);
            };
            outcome = co_await publisher->publishFiles(target, values, files, thumbnail, progress,
                                                       failed);
        }
        if (!self)
            co_return;
        self->setUploading(false);
        if (outcome.message) {
            Q_EMIT self->published(QVariantList{*outcome.message});
        } else if (!outcome.userMessage.isEmpty()) {
            Q_EMIT self->failed(outcome.userMessage);
        }
    };
    run(m_publisher, this, target, values, files, m_editorPayload.toMap(), thumbnail, editor);
}

} // namespace korvantis
