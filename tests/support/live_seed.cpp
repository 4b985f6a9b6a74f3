#include "live_seed.h"

#include "services_context.h"

using namespace Qt::StringLiterals;

namespace korvantis::test {

QString sqlLiteral(const QVariant& value)
{
    if (value.isNull())
        return u"NULL"_s;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toString();
    default:
        return u"'"_s + value.toString().replace(u'\'', u"''"_s) + u"'"_s;
    }
}

CommunitySeed::CommunitySeed(QString name) : m_name(std::move(name)) {}

CommunitySeed& CommunitySeed::id(const QString& id)
{
    return set(u"id"_s, id);
}

CommunitySeed& CommunitySeed::owner(const QString& profileId)
{
    return set(u"owner_id"_s, profileId);
}

CommunitySeed& CommunitySeed::slug(const QString& slug)
{
    m_slug = slug;
    return *this;
}

CommunitySeed& CommunitySeed::closed(bool closed)
{
    return set(u"is_public"_s, !closed);
}

CommunitySeed& CommunitySeed::settings(const QString& json)
{
    return setSql(u"settings"_s, sqlLiteral(json) + u"::jsonb"_s);
}

CommunitySeed& CommunitySeed::set(const QString& column, const QVariant& value)
{
    return setSql(column, sqlLiteral(value));
}

CommunitySeed& CommunitySeed::setSql(const QString& column, const QString& expression)
{
    m_columns.append({column, expression});
    return *this;
}

QString CommunitySeed::create(const LiveBackend& backend) const
{
    const QString slug = m_slug.value_or(
        QString(m_name).toLower().replace(u' ', u'-').remove(u'\'') + u"-"_s + uniqueSuffix());
    QStringList columns{u"name"_s, u"slug"_s};
    QStringList values{sqlLiteral(m_name), slug.isEmpty() ? u"NULL"_s : sqlLiteral(slug)};
    for (const auto& [column, value] : m_columns) {
        columns.append(column);
        values.append(value);
    }
    return backend.sqlOrWarn(u"INSERT INTO public.communities (%1) VALUES (%2) RETURNING id"_s.arg(
        columns.join(u", "_s), values.join(u", "_s)));
}

bool addMembers(const LiveBackend& backend, const QString& communityId,
                const QList<Membership>& members)
{
    QStringList rows;
    for (const Membership& member : members)
        rows.append(u"(%1, %2, %3, %4, %5)"_s.arg(
            sqlLiteral(communityId), sqlLiteral(member.userId), sqlLiteral(member.role),
            sqlLiteral(member.status), member.joinedAt.isEmpty() ? u"DEFAULT"_s : member.joinedAt));
    return !backend
                .sqlOrWarn(u"INSERT INTO public.community_members (community_id, user_id, role, "
                           "status, joined_at) VALUES %1; SELECT 'ok'"_s.arg(rows.join(u", "_s)))
                .isEmpty();
}

Person::Person() = default;
Person::Person(Person&&) noexcept = default;
Person& Person::operator=(Person&&) noexcept = default;
Person::~Person() = default;

Person newPerson(const LiveBackend& backend)
{
    Person who;
    who.client = backend.makeClient();
    who.id = backend.signInNewUser(*who.client);
    who.username = uniqueUsername();
    backend.sqlOrWarn(u"INSERT INTO public.profiles (id, username) VALUES (%1, %2); SELECT 1"_s.arg(
        sqlLiteral(who.id), sqlLiteral(who.username)));
    who.services = std::make_unique<ServicesContextHolder>(ServicesContext(who.client.get()));
    return who;
}

} // namespace korvantis::test
