/*
 * Turns the text of a .env file into a map of keys to values. load() reads the file and hands its
 * text to parse(), which splits it into lines and passes what follows the first = to parseValue()
 * for quotes and trailing comments. Lines without a usable key are skipped without an error.
 */
#include "env_asset.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

QString unescapeDoubleQuoted(QStringView body)
{
    QString out;
    out.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        // A backslash at the very end has nothing to escape and stays. An unknown escape keeps its
        // backslash too: \q remains \q.
        if (c != u'\\' || i + 1 == body.size()) {
            out.append(c);
            continue;
        }
        const QChar next = body[++i];
        if (next == u'n')
            out.append(u'\n');
        else if (next == u't')
            out.append(u'\t');
        else if (next == u'"' || next == u'\\')
            out.append(next);
        else
            out.append(c).append(next);
    }
    return out;
}

QString parseValue(QStringView raw)
{
    const QStringView value = raw.trimmed();
    // A lone quote character would count as both opening and closing, and sliced() would get a
    // length of -1.
    if (value.size() >= 2) {
        const QChar quote = value.front();
        if ((quote == u'"' || quote == u'\'') && value.back() == quote) {
            const QStringView body = value.sliced(1, value.size() - 2);
            return quote == u'"' ? unescapeDoubleQuoted(body) : body.toString();
        }
    }
    // An unquoted value may carry a trailing comment after white space.
    for (qsizetype i = 1; i < value.size(); ++i) {
        // The value a b #c gives a b, while a#b stays whole. Starting at 1 keeps a value that
        // begins with #, such as #fff.
        if (value[i] == u'#' && value[i - 1].isSpace())
            return value.first(i).trimmed().toString();
    }
    return value.toString();
}

} // namespace

QHash<QString, QString> EnvAsset::parse(QStringView text)
{
    QHash<QString, QString> values;
    for (QStringView line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u"export "))
            line = line.sliced(7).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QStringView key = line.first(eq).trimmed();
        if (key.isEmpty() || key.contains(u' '))
            continue;
        values.insert(key.toString(), parseValue(line.sliced(eq + 1)));
    }
    return values;
}

EnvAsset::LoadResult EnvAsset::load(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {std::nullopt, u"no such file"_s};
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {std::nullopt, file.errorString()};
    const QString text = QString::fromUtf8(file.readAll());
    // Text with only comments passes this check and loads as an empty map, not as an error.
    if (text.trimmed().isEmpty())
        return {std::nullopt, u"the file is empty"_s};
    return {parse(text), QString()};
}

} // namespace korvantis
