#pragma once

#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The state of BioEditorScreen: the stored bio, the accounts proposed for the "@" word before
// the cursor, and the save. Saving is refused until the stored bio has loaded, so an empty field
// never overwrites it.
class BioEditorState : public korvantis::ServicesUser, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString profileId READ profileId WRITE setProfileId NOTIFY profileIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)
    // The bio as stored when the page opened.
    Q_PROPERTY(QString storedBio READ storedBio NOTIFY loadingChanged)
    // Roles: row, key, username, picture, bio.
    Q_PROPERTY(korvantis::KeyedRowModel* suggestions READ suggestions CONSTANT)

public:
    static constexpr int MaxLength = 180;

    explicit BioEditorState(QObject* parent = nullptr);
    ~BioEditorState() override;

    void setServices(ServicesContext services) override { m_services = std::move(services); }

    void classBegin() override {}
    void componentComplete() override { _load(); }

    QString profileId() const { return m_profileId; }
    void setProfileId(const QString& profileId);
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    int maxLength() const { return MaxLength; }
    QString storedBio() const { return m_storedBio; }
    KeyedRowModel* suggestions() { return &m_suggestions; }

    // The text or the cursor changed: looks up accounts for the "@" word before the cursor.
    Q_INVOKABLE void textEdited(const QString& text, int cursor);
    // {text, cursor} with the "@" word at the cursor replaced by "@username "; clears the list.
    Q_INVOKABLE QVariantMap insertMention(const QString& text, int cursor, const QString& username);
    Q_INVOKABLE void save(const QString& text) { _save(text); }
    // Opens a link of the bio outside the program, only as an http(s) address; whether it did.
    Q_INVOKABLE bool openLink(const QString& link);

    QCoro::Task<void> _load();
    QCoro::Task<void> _lookUp(QString word);
    QCoro::Task<void> _save(QString text);

Q_SIGNALS:
    void profileIdChanged();
    void loadingChanged();
    void savingChanged();
    void saved();
    void notice(const QString& text);

private:
    ServicesContext m_services;
    QString m_profileId;
    bool m_loading = true;
    bool m_saving = false;
    QString m_storedBio;
    KeyedRowModel m_suggestions;
    // Answers to older lookups are dropped.
    int m_lookup = 0;
};

} // namespace korvantis
