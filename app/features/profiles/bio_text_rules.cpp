#include "features/profiles/bio_text_rules.h"

#include <QRegularExpression>
#include <QUrl>
#include <QVariantMap>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvantis::bio {

namespace {

const QString LinkPattern =
    u"(?:(?:https?://)|(?:www\\.))[^\\s]+|(?:[a-zA-Z0-9-]+\\.)+(?:com|org|net|io|app|dev|co|in)"
    "(?:/[^\\s]*)?"_s;

const QRegularExpression& tokenExpression()
{
    static const QRegularExpression expression(u"(@[a-zA-Z0-9_]+|#[a-zA-Z0-9_]+|"_s + LinkPattern +
                                                   u")"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    return expression;
}

const QRegularExpression& linkExpression()
{
    static const QRegularExpression expression(LinkPattern,
                                               QRegularExpression::CaseInsensitiveOption);
    return expression;
}

const QRegularExpression& schemeExpression()
{
    static const QRegularExpression expression(u"^https?://"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    return expression;
}

bool isEmoji(char32_t codePoint)
{
    return codePoint >= 0x1F300 && codePoint <= 0x1FAFF;
}

void appendPlain(QList<Run>& runs, const QString& text, bool splitEmoji)
{
    if (text.isEmpty())
        return;
    if (!splitEmoji) {
        runs.append({text, RunKind::Plain});
        return;
    }
    QString plain;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t codePoint =
            pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        const qsizetype length = pair ? 2 : 1;
        if (isEmoji(codePoint)) {
            if (!plain.isEmpty())
                runs.append({std::exchange(plain, QString()), RunKind::Plain});
            runs.append({text.mid(i, length), RunKind::Emoji});
        } else {
            plain.append(text.mid(i, length));
        }
        i += length;
    }
    if (!plain.isEmpty())
        runs.append({plain, RunKind::Plain});
}

RunKind tokenKind(const QString& token)
{
    if (token.startsWith(u'@'))
        return RunKind::Mention;
    if (token.startsWith(u'#'))
        return RunKind::Hashtag;
    return RunKind::Link;
}

int clampedCursor(const QString& text, int cursor)
{
    return std::clamp(cursor, 0, int(text.size()));
}

} // namespace

QList<Run> tokenize(const QString& text, bool splitEmoji)
{
    QList<Run> runs;
    qsizetype at = 0;
    auto matches = tokenExpression().globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        appendPlain(runs, text.mid(at, match.capturedStart() - at), splitEmoji);
        runs.append({match.captured(), tokenKind(match.captured())});
        at = match.capturedEnd();
    }
    appendPlain(runs, text.mid(at), splitEmoji);
    return runs;
}

QStringList linksIn(const QString& text)
{
    QStringList links;
    auto matches = linkExpression().globalMatch(text);
    while (matches.hasNext()) {
        const QString link = matches.next().captured();
        if (!links.contains(link))
            links.append(link);
    }
    return links;
}

QString withScheme(const QString& link)
{
    return schemeExpression().match(link).hasMatch() ? link : u"https://"_s + link;
}

QString openableAddress(const QString& link)
{
    const QUrl url(withScheme(link.trimmed()), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty())
        return {};
    return url.toString();
}

bool settingsViewMore(const QString& bio)
{
    return bio.size() > 150 || bio.split(u'\n').size() > 3;
}

bool profileViewMore(const QString& bio)
{
    return bio.trimmed().split(u'\n').size() > 3 || bio.size() > 180;
}

std::optional<QString> mentionWordAt(const QString& text, int cursor)
{
    static const QRegularExpression word(u"@([a-zA-Z0-9_]*)$"_s);
    const auto match = word.match(text.left(clampedCursor(text, cursor)));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

MentionEdit insertMention(const QString& text, int cursor, const QString& username)
{
    static const QRegularExpression word(u"@[a-zA-Z0-9_]*$"_s);
    const int at = clampedCursor(text, cursor);
    QString before = text.left(at);
    const QString after = text.mid(at);
    const auto match = word.match(before);
    if (match.hasMatch())
        before.replace(match.capturedStart(), match.capturedLength(), u"@"_s + username + u' ');
    return {before + after, int(before.size())};
}

MentionEdit limitedEdit(const QString& before, const QString& after, int cursor, int maxLength)
{
    if (after.size() <= maxLength || after.size() <= before.size())
        return {after, cursor};
    // The edit is what lies between the part both texts start with and the part they end with.
    qsizetype head = 0;
    const qsizetype shorter = std::min(before.size(), after.size());
    while (head < shorter && before.at(head) == after.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head &&
           before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;
    const qsizetype room = std::max<qsizetype>(0, maxLength - head - tail);
    QString inserted = after.mid(head, after.size() - head - tail).left(room);
    // Half of a surrogate pair is no character.
    if (!inserted.isEmpty() && inserted.back().isHighSurrogate())
        inserted.chop(1);
    return {after.left(head) + inserted + after.right(tail), int(head + inserted.size())};
}

QString usernamePrefixPattern(const QString& word)
{
    QString pattern;
    for (const QChar c : word) {
        if (c == u'%' || c == u'_' || c == u'\\')
            pattern.append(u'\\');
        pattern.append(c);
    }
    return pattern + u'%';
}

} // namespace korvantis::bio

namespace korvantis {

QVariantList BioRules::runs(const QString& text, bool splitEmoji)
{
    static const char* const Kinds[] = {"plain", "mention", "hashtag", "link", "emoji"};
    QVariantList out;
    for (const bio::Run& run : bio::tokenize(text, splitEmoji))
        out.append(QVariantMap{{u"text"_s, run.text},
                               {u"kind"_s, QString::fromLatin1(Kinds[int(run.kind)])}});
    return out;
}

QVariantMap BioRules::limitedEdit(const QString& before, const QString& after, int cursor,
                                  int maxLength)
{
    const bio::MentionEdit edit = bio::limitedEdit(before, after, cursor, maxLength);
    return {{u"text"_s, edit.text}, {u"cursor"_s, edit.cursor}};
}

} // namespace korvantis
