#pragma once

#include "features/creation/drop_files.h"
#include "services_context.h"
#include "utils/keyed_row_model.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace korvantis {

class DropPublisher;

// The drop share page's form and its publish: titles, quotation, links (rows id, title, url),
// poll, lock, permissions and thumbnail, the picked files (the page's DropFilesState), and the
// Drop action, which publishes a file drop, or a text or link drop when the page was opened with
// the editor's payload. published(rows) hands the inserted message rows to the opener.
class MomentShareScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(
        korvantis::ServicesContextHolder* services MEMBER m_servicesHolder NOTIFY servicesChanged)
    Q_PROPERTY(QString communityId MEMBER m_communityId NOTIFY targetChanged)
    Q_PROPERTY(QString communityName MEMBER m_communityName NOTIFY targetChanged)
    // Text or null.
    Q_PROPERTY(QVariant profileId MEMBER m_profileId NOTIFY targetChanged)
    // The text-drop editor's payload, or null.
    Q_PROPERTY(QVariant editorPayload MEMBER m_editorPayload NOTIFY targetChanged)
    Q_PROPERTY(bool isEditorDrop READ isEditorDrop NOTIFY targetChanged)
    // The page's picked files.
    Q_PROPERTY(korvantis::DropFilesState* files MEMBER m_files NOTIFY filesChanged)

    Q_PROPERTY(QString externalTitle MEMBER m_externalTitle NOTIFY formChanged)
    Q_PROPERTY(QString inDropTitle MEMBER m_inDropTitle NOTIFY formChanged)
    Q_PROPERTY(QString quote MEMBER m_quote NOTIFY formChanged)
    Q_PROPERTY(korvantis::KeyedRowModel* links READ links CONSTANT)
    Q_PROPERTY(bool canAddLink READ canAddLink NOTIFY formChanged)
    Q_PROPERTY(bool pollEnabled MEMBER m_pollEnabled NOTIFY formChanged)
    Q_PROPERTY(QString pollQuestion MEMBER m_pollQuestion NOTIFY formChanged)
    Q_PROPERTY(QStringList pollOptions READ pollOptions NOTIFY pollOptionsChanged)
    Q_PROPERTY(bool monetizeEnabled MEMBER m_monetizeEnabled NOTIFY formChanged)
    Q_PROPERTY(int unlockLimit MEMBER m_unlockLimit NOTIFY formChanged)
    Q_PROPERTY(bool hasThread MEMBER m_hasThread NOTIFY formChanged)
    Q_PROPERTY(bool threadAdminOnly MEMBER m_threadAdminOnly NOTIFY formChanged)
    Q_PROPERTY(bool downloadsAllowed MEMBER m_downloadsAllowed NOTIFY formChanged)
    Q_PROPERTY(bool externalOpenAllowed MEMBER m_externalOpenAllowed NOTIFY formChanged)
    Q_PROPERTY(bool useCustomThumbnail MEMBER m_useCustomThumbnail NOTIFY formChanged)
    // A local path, or empty.
    Q_PROPERTY(QString customThumbnailFile MEMBER m_customThumbnailFile NOTIFY formChanged)

    Q_PROPERTY(bool isUploading READ isUploading NOTIFY uploadingChanged)
    Q_PROPERTY(bool canDrop READ canDrop NOTIFY dropStateChanged)
    Q_PROPERTY(QString dropLabel READ dropLabel NOTIFY dropStateChanged)
    // The file being uploaded (its position in the list) and how far, 0..1.
    Q_PROPERTY(int uploadingIndex READ uploadingIndex NOTIFY progressChanged)
    Q_PROPERTY(double uploadProgress READ uploadProgress NOTIFY progressChanged)

public:
    explicit MomentShareScreenState(QObject* parent = nullptr);
    ~MomentShareScreenState() override;

    bool isEditorDrop() const;
    KeyedRowModel* links() { return &m_links; }
    bool canAddLink() const;
    QStringList pollOptions() const { return m_pollOptions; }
    bool isUploading() const { return m_uploading; }
    bool canDrop() const;
    QString dropLabel() const;
    int uploadingIndex() const { return m_uploadingIndex; }
    double uploadProgress() const { return m_uploadProgress; }

    Q_INVOKABLE void addLink();
    Q_INVOKABLE void removeLink(int index);
    Q_INVOKABLE void setLinkTitle(int index, const QString& title);
    Q_INVOKABLE void setLinkUrl(int index, const QString& url);
    Q_INVOKABLE void addPollOption();
    Q_INVOKABLE void setPollOption(int index, const QString& text);
    // The Drop button: does nothing while a publish of this page runs.
    Q_INVOKABLE void drop();
    int effectiveUnlockLimit() const;

Q_SIGNALS:
    void servicesChanged();
    void targetChanged();
    void filesChanged();
    void formChanged();
    void pollOptionsChanged();
    void uploadingChanged();
    void dropStateChanged();
    void progressChanged();
    void published(const QVariantList& rows);
    void failed(const QString& message);

private:
    void setUploading(bool uploading);
    void setProgress(int index, double progress);
    void updateLink(int index, const QString& field, const QString& value);
    void onFilesChanged();

    QPointer<ServicesContextHolder> m_servicesHolder;
    QString m_communityId;
    QString m_communityName;
    QVariant m_profileId;
    QVariant m_editorPayload;
    QPointer<DropFilesState> m_files;
    QMetaObject::Connection m_filesCount;

    QString m_externalTitle;
    QString m_inDropTitle;
    QString m_quote;
    KeyedRowModel m_links;
    quint64 m_nextLinkId = 0;
    bool m_pollEnabled = false;
    QString m_pollQuestion;
    QStringList m_pollOptions{QString(), QString()};
    bool m_monetizeEnabled = true;
    int m_unlockLimit = 1;
    bool m_hasThread = true;
    bool m_threadAdminOnly = false;
    bool m_downloadsAllowed = true;
    bool m_externalOpenAllowed = true;
    bool m_useCustomThumbnail = false;
    QString m_customThumbnailFile;

    bool m_uploading = false;
    int m_uploadingIndex = -1;
    double m_uploadProgress = 0;
    std::shared_ptr<DropPublisher> m_publisher;
};

} // namespace korvantis
