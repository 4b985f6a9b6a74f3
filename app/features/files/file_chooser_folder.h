#pragma once

#include "services_context.h"
#include "services_user.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// Where a file chooser opens: the folder of the last file chosen in any chooser (kept in the
// preferences), else the user's folder for the kind of file wanted, else the home folder. Never
// the program's working directory.
class FileChooserFolder : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    // "pictures", "documents" or "music": the user's folder to start in before any choice.
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY folderChanged)
    Q_PROPERTY(QUrl folder READ folder NOTIFY folderChanged)

public:
    static constexpr auto LastFolderKey = "file_chooser_last_folder";

    explicit FileChooserFolder(QObject* parent = nullptr);

    void setServices(ServicesContext services) override;

    QString kind() const { return m_kind; }
    void setKind(const QString& kind);
    QUrl folder() const;

    // Keeps the folder of the chosen file (a local file URL) for the next chooser.
    Q_INVOKABLE void remember(const QUrl& chosenFile);

Q_SIGNALS:
    void folderChanged();

private:
    ServicesContext m_services;
    QString m_kind = QStringLiteral("documents");
};

} // namespace korvantis
