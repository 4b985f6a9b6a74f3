#pragma once

#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvantis::chat {

// A chip's label: the reason code with each "_" as a blank, in capitals.
QString reportReasonLabel(const QString& code);

// One report of another member's message: the reason (the first one when opened), the details
// and the insert into user_reports. The user is thanked only once the row is stored; a failed
// insert says so and keeps the reason and details for another try.
class MessageReport : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    // Set by the opener.
    Q_PROPERTY(QString communityId MEMBER m_communityId NOTIFY contextChanged)
    Q_PROPERTY(QString me MEMBER m_me NOTIFY contextChanged)

    Q_PROPERTY(QString messageId READ messageId NOTIFY opened)
    Q_PROPERTY(QString senderId READ senderId NOTIFY opened)
    // The reason codes in the order shown.
    Q_PROPERTY(QStringList reasons READ reasons CONSTANT)
    Q_PROPERTY(QString reason READ reason WRITE setReason NOTIFY reasonChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)

public:
    static inline const QString ThanksText = QStringLiteral("Thank you. Message report submitted.");
    static inline const QString FailedText = QStringLiteral("Could not send the report.");

    explicit MessageReport(QObject* parent = nullptr);

    // The application's unless set (tests give a local backend).
    void setServices(ServicesContext services) override { m_services = std::move(services); }

    QString messageId() const { return m_messageId; }
    QString senderId() const { return m_senderId; }
    static QStringList reasons();
    QString reason() const { return m_reason; }
    void setReason(const QString& code);
    bool submitting() const { return m_submitting; }

    Q_INVOKABLE static QString reasonLabel(const QString& code) { return reportReasonLabel(code); }

    // Starts a report of the row: its id and sender, the first reason.
    Q_INVOKABLE void open(const QVariantMap& row);
    // Sends the report with the details (trimmed); nothing while one is on its way.
    Q_INVOKABLE void submit(const QString& details);

    // The work behind submit(), for tests to await: true when the row was stored.
    QCoro::Task<bool> send(QString details);

Q_SIGNALS:
    void contextChanged();
    void opened();
    void reasonChanged();
    void submittingChanged();
    // The outcome with the snack bar's text.
    void finished(bool stored, const QString& message);

private:
    QJsonObject reportRow(const QString& details) const;

    ServicesContext m_services;
    QString m_communityId;
    QString m_me;
    QString m_messageId;
    QString m_senderId;
    QString m_reason;
    // One report per opening: sent again after a failure it keeps its id, so that a try stored
    // despite its lost answer is not stored twice.
    QString m_rowId;
    bool m_submitting = false;
};

} // namespace korvantis::chat
