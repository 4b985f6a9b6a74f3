#pragma once

#include "features/chat/rich/community_poll_service.h"
#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The state of PollCreationSheet.qml: the question, description and 2 to 12 option fields, and
// the creation of the poll. While the writes run the sheet cannot be closed (`creating`).
class PollCreationSheetState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString communityId READ communityId WRITE setCommunityId NOTIFY communityIdChanged)
    Q_PROPERTY(QString question READ question WRITE setQuestion NOTIFY questionChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    // Changes only when a field is added or removed, so that typing rebuilds no field.
    Q_PROPERTY(int optionCount READ optionCount NOTIFY optionCountChanged)
    Q_PROPERTY(bool canAddOption READ canAddOption NOTIFY optionCountChanged)
    Q_PROPERTY(bool canRemoveOption READ canRemoveOption NOTIFY optionCountChanged)
    // "2/12"
    Q_PROPERTY(QString counterText READ counterText NOTIFY optionCountChanged)
    Q_PROPERTY(bool creating READ creating NOTIFY creatingChanged)

public:
    explicit PollCreationSheetState(QObject* parent = nullptr);

    // What the state writes through; the application's unless set.
    void setServices(ServicesContext services) override;

    QString communityId() const { return m_communityId; }
    void setCommunityId(const QString& id);
    QString question() const { return m_question; }
    void setQuestion(const QString& text);
    QString description() const { return m_description; }
    void setDescription(const QString& text);
    int optionCount() const { return int(m_options.size()); }
    bool canAddOption() const { return m_options.size() < CommunityPollService::MaxOptions; }
    bool canRemoveOption() const { return m_options.size() > CommunityPollService::MinOptions; }
    QString counterText() const;
    bool creating() const { return m_creating; }
    const QStringList& options() const { return m_options; }

    Q_INVOKABLE QString optionText(int index) const { return m_options.value(index); }
    Q_INVOKABLE void setOptionText(int index, const QString& text);
    Q_INVOKABLE void addOption();
    Q_INVOKABLE void removeOption(int index);
    // "Create Poll": inert while a creation runs.
    Q_INVOKABLE void createPoll() { _createPoll(); }
    // The sheet opens (again): empty fields, two options.
    Q_INVOKABLE void reset();
    // The sheet went away: a creation still running hands nothing to the chat.
    Q_INVOKABLE void dismissed() { m_dismissed = true; }

    QCoro::Task<void> _createPoll();

Q_SIGNALS:
    void communityIdChanged();
    void questionChanged();
    void descriptionChanged();
    void optionCountChanged();
    void creatingChanged();
    // The poll was written: {poll_id, question, options}. The sheet closes.
    void created(const QVariantMap& poll);
    // A message for the sheet's snack bar (4 s).
    void snackRequested(const QString& text);

private:
    void setCreating(bool creating);

    ServicesContext m_services;
    QString m_communityId;
    QString m_question;
    QString m_description;
    QStringList m_options{QString(), QString()};
    bool m_creating = false;
    bool m_dismissed = false;
};

} // namespace korvantis
