/*
 * Turns the text of a tapped mention into a signal about a profile. The text is first reduced to a
 * bare name, then a coroutine awaits one repository read and maps the row to the three values the
 * signal carries. The lookup itself is static and works on its own copies, so only the step that
 * emits needs the object to be alive.
 */
#include "mention_lookup.h"

#include "data/like_pattern.h"
#include "data/profile_repository.h"
#include "utils/row_values.h"

#include <QJsonObject>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

MentionLookup::MentionLookup(QObject* parent) : ServicesUser(parent) {}

QString MentionLookup::nameOf(const QString& mention)
{
    // Only one "@" goes: " @@ann " becomes "@ann", and a lone "@" becomes an empty name, which
    // starts no lookup.
    QString name = mention.trimmed();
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
    if (!services.backend())
        co_return Answer(supabase::Error::make(supabase::ErrorKind::Network, u"no backend"_s));
    const auto answer =
        co_await ProfileRepository(services.backend()).byUsernamePattern(likeLiteral(name));
    if (!answer)
        co_return Answer(answer.error());
    // No row and a row with a blank id end the same way, as no match.
    const QVariantMap row = answer.value().value_or(QVariantMap());
    const QString id = textOf(row, u"id"_s).trimmed();
    if (id.isEmpty())
        co_return Answer(std::nullopt);
    // Keeps a missing value null instead of turning it into an empty string.
    const auto textOrNull = [&row](const QString& key) {
        const QVariant value = row.value(key);
        return isMissing(value) ? QVariant() : QVariant(value.toString());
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
    // The object may be destroyed while the read is suspended, so after the await the guard is
    // checked before anything is emitted.
    QPointer<MentionLookup> self(this);
    const auto found = co_await lookUp(m_services, name);
    if (!self)
        co_return;
    if (!found)
        Q_EMIT self->failed(u"Could not open profile for @"_s + name);
    else if (found.value())
        Q_EMIT self->profileFound(*found.value());
}

} // namespace korvantis::chat
