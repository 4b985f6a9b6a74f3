/*
 * Escapes typed text for ILIKE character by character: `50%_*` becomes `50\%\__`, which
 * likeContains() then puts between two bare wildcards.
 */
#include "data/like_pattern.h"

using namespace Qt::StringLiterals;

namespace korvantis {

QString likeLiteral(const QString& text)
{
    QString pattern;
    // Twice the length is the worst case, a backslash before each character.
    pattern.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (c == u'*') {
            pattern.append(u'_');
            continue;
        }
        if (c == u'\\' || c == u'%' || c == u'_')
            pattern.append(u'\\');
        pattern.append(c);
    }
    return pattern;
}

QString likeContains(const QString& text)
{
    return u'%' + likeLiteral(text) + u'%';
}

} // namespace korvantis
