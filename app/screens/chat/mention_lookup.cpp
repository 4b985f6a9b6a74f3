/*
 * Turns an @mention into the profile it names and reports the outcome by signal.
 * _openProfileFromMention strips the mention to a bare name, and open awaits lookUp and emits
 * profileFound, or failed when the lookup ends in an error. A name that matches no profile is not
 * an error and leads to no signal.
 */
#include "mention_lookup.h"

#include <QJsonObject>
#include <QPointer>
#include <supabase/client.h>
#include <supabase/query.h>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

MentionLookup::MentionLookup(QObject* parent) : QObject(parent) {}

QString MentionLookup::literalPattern(const QString& name)
{
    QString pattern;
    // Room for the longest result, in which each character is escaped.
    pattern.reserve(name.size() * 2);
    for (const QChar c : name) {
        // An unescaped underscore would match any character: a_b becomes a\_b, which no longer
        // finds axb.
        if (c == u'\\' || c == u'%' || c == u'_')
            pattern.append(u'\\');
        pattern.append(c);
    }
    return pattern;
}

QString MentionLookup::nameOf(const QString& mention)
{
    QString name = mention.trimmed();
    // Only the first @ is taken off, so "@@ann" gives "@ann".
    if (name.startsWith(u'@'))
        name.remove(0, 1);
    return name;
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
MentionLookup::lookUp(ServicesContext services, QString name)
{
    using Answer = supabase::Result<std::optional<QVariantMap>>;
    // The backend reads "*" in a pattern as a wildcard and has no escape for it; mentions never
    // hold one, and a name that does matches nobody here.
    if (name.isEmpty() || name.contains(u'*'))
        co_return Answer(std::nullopt);
    QPointer<supabase::Client> client = services.backend();
    if (!client)
        co_return Answer(supabase::Error::make(supabase::ErrorKind::Network, u"no backend"_s));
    const auto answer = co_await client->from(u"profiles"_s)
                            .select(u"id, username, avatar_url, profile_url"_s)
                            .ilike(u"username"_s, literalPattern(name))
                            .maybeSingle()
                            .execute();
    if (!answer)
        co_return Answer(answer.error());
    const QJsonObject row = answer.value().data.toObject();
    // When the answer holds no row, toObject gives an empty object and the id comes out empty,
    // which is reported as no match.
    const QString id = row.value(u"id"_s).toVariant().toString().trimmed();
    if (id.isEmpty())
        co_return Answer(std::nullopt);
    const auto textOrNull = [&row](const QString& key) {
        const QJsonValue value = row.value(key);
        // A missing column and a null one both become an invalid QVariant, which keeps them apart
        // from an empty text.
        return value.isNull() || value.isUndefined() ? QVariant()
                                                     : QVariant(value.toVariant().toString());
    };
    co_return Answer(QVariantMap{{u"userId"_s, id},
                                 {u"username"_s, textOrNull(u"username"_s)},
                                 {u"avatarUrl"_s, textOrNull(u"avatar_url"_s)}});
}

void MentionLookup::_openProfileFromMention(const QString& mention)
{
    const QString name = nameOf(mention);
    if (!name.isEmpty())
        open(name);
}

QCoro::Task<void> MentionLookup::open(QString name)
{
    // This object may be destroyed while the query runs, so the guard is tested before anything is
    // emitted.
    QPointer<MentionLookup> self(this);
    const auto found = co_await lookUp(m_services, name);
    if (!self)
        co_return;
    if (!found)
        Q_EMIT self->failed(u"Could not open profile for @"_s + name);
    else if (found.value())
        Q_EMIT self->profileFound(*found.value());
}

void MentionLookup::setServicesHolder(ServicesContextHolder* holder)
{
    if (holder == m_servicesHolder)
        return;
    // Holder and services are both in place before the signal, so a slot sees the new pair.
    m_servicesHolder = holder;
    setServices(ServicesContextHolder::contextOf(holder));
    Q_EMIT servicesChanged();
}

} // namespace korvantis::chat
