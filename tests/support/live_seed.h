#pragma once

// Rows a live test arranges before it acts, written as the database owner (row-level security
// does not apply). Each answers the new row's id, or "" (false) after a warning with the error;
// the test's own checks then fail on the missing rows.
//
//   const QString id = CommunitySeed(u"Crew"_s).owner(ownerId).closed().create(*m_backend);
//   addMembers(*m_backend, id, {{ownerId, u"owner"_s}, {memberId}});
//   Person bob = newPerson(*m_backend);

#include "live_backend.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <supabase/client.h>

namespace korvantis {
class ServicesContextHolder;
}

namespace korvantis::test {

// A row of public.communities. Unset columns keep the table's defaults (public, no owner); the
// slug is made from the name and a unique suffix unless given.
class CommunitySeed
{
public:
    explicit CommunitySeed(QString name);

    CommunitySeed& id(const QString& id);
    CommunitySeed& owner(const QString& profileId);
    CommunitySeed& slug(const QString& slug); // empty: none (NULL)
    CommunitySeed& closed(bool closed = true);
    CommunitySeed& settings(const QString& json);
    // Another column: text, numbers and booleans as such; a null QVariant is NULL.
    CommunitySeed& set(const QString& column, const QVariant& value);
    // Another column as an SQL expression, such as "'{...}'::jsonb".
    CommunitySeed& setSql(const QString& column, const QString& expression);

    QString create(const LiveBackend& backend) const;

private:
    QString m_name;
    std::optional<QString> m_slug;
    QList<QPair<QString, QString>> m_columns; // name, SQL value
};

// A row of public.community_members.
struct Membership
{
    QString userId;
    QString role = QStringLiteral("member");
    QString status = QStringLiteral("active");
    QString joinedAt = {}; // an SQL expression; empty: now()
};

bool addMembers(const LiveBackend& backend, const QString& communityId,
                const QList<Membership>& members);

// The value as an SQL literal: text quoted, numbers and booleans bare, a null QVariant NULL.
QString sqlLiteral(const QVariant& value);

// A signed-in person with a profile (a unique username), on a backend client of their own.
struct Person
{
    Person();
    Person(Person&&) noexcept;
    Person& operator=(Person&&) noexcept;
    ~Person();

    std::unique_ptr<supabase::Client> client;
    QString id;
    QString username;
    std::unique_ptr<ServicesContextHolder> services;
};

Person newPerson(const LiveBackend& backend);

} // namespace korvantis::test
