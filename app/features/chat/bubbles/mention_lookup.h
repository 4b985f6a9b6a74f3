#pragma once

#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <supabase/error.h>

namespace korvantis::chat {

// A tapped @mention to the profile it names: the one profile whose username equals the name,
// letter case aside and every other character taken literally.
class MentionLookup : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit MentionLookup(QObject* parent = nullptr);

    void setServices(ServicesContext services) override { m_services = std::move(services); }

    // The mention without blanks and one leading "@".
    static QString nameOf(const QString& mention);
    // {userId, username, avatarUrl} of the profile named `name`; none when no profile matches;
    // an error when the read fails or more than one profile matches.
    static QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
    lookUp(ServicesContext services, QString name);

    // Looks the mention up: profileFound, or failed with the snack bar's text; a name nobody has
    // gives neither. An answer that arrives after this object is gone is dropped.
    Q_INVOKABLE void _openProfileFromMention(const QString& mention);

Q_SIGNALS:
    void profileFound(const QVariantMap& profile);
    void failed(const QString& text);

private:
    QCoro::Task<void> open(QString name);

    ServicesContext m_services;
};

} // namespace korvantis::chat
