/*
 * Cuts a message into plain, link and mention spans and renders them as rich text whose anchors
 * can be tapped. Two patterns collect candidates, which are trimmed, sorted by position and walked
 * once to build the spans. The state object keeps that list, and an anchor holds only an index
 * into it, so the markup and the list must come from the same text. A change of text replaces
 * both, while a change of style only renders the markup again.
 */
#include "features/chat/bubbles/smart_link_text.h"

#include "platform/url_opener.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace smartlink {

namespace {

const QRegularExpression& linkPattern()
{
    // Takes everything up to the next white space, so punctuation after an address is caught too
    // and has to be cut off later.
    static const QRegularExpression pattern(u"(https?://[^\\s]+|www\\.[^\\s]+)"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& mentionPattern()
{
    // Dots may be part of a name: "@ann.lee." is matched whole and loses only its last dot in the
    // trimming.
    static const QRegularExpression pattern(u"@[\\w\\.]+"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

struct Match
{
    // Index into the whole message. The text is already trimmed, so the match ends at start plus
    // its size, not where the pattern stopped.
    qsizetype start = 0;
    QString text;
    bool mention = false;
};

// The match without the punctuation that ends a sentence after it. A ")" stays while the match
// holds an unclosed "(" (an address such as .../Page_(topic)).
QString withoutTrailingPunctuation(QString text)
{
    static const QString punctuation = u".,)!?:;"_s;
    while (!text.isEmpty() && punctuation.contains(text.back())) {
        if (text.back() == u')' && text.count(u'(') >= text.count(u')'))
            break;
        text.chop(1);
    }
    return text;
}

// Whether what is left of a match is still a link or a mention.
bool stillMatches(const QString& text, bool mention)
{
    if (mention)
        return text.size() > 1;
    static const QRegularExpression whole(u"^(https?://[^\\s]+|www\\.[^\\s]+)$"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    return whole.match(text).hasMatch();
}

void collect(const QString& text, const QRegularExpression& pattern, bool mention,
             QList<Match>& into)
{
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch found = it.next();
        const QString trimmed = withoutTrailingPunctuation(found.captured(0));
        if (stillMatches(trimmed, mention))
            into.append({found.capturedStart(0), trimmed, mention});
    }
}

} // namespace

QString linkTarget(const QString& matched)
{
    return matched.startsWith(u"http"_s, Qt::CaseInsensitive) ? matched : u"https://"_s + matched;
}

QList<TextSpan> split(const QString& text)
{
    QList<Match> matches;
    collect(text, linkPattern(), false, matches);
    collect(text, mentionPattern(), true, matches);
    // All links were appended before all mentions, but the walk below needs a single order by
    // position.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const Match& a, const Match& b) { return a.start < b.start; });

    QList<TextSpan> spans;
    qsizetype cursor = 0;
    for (const Match& match : std::as_const(matches)) {
        if (match.start < cursor)
            continue;
        if (match.start > cursor)
            spans.append({TextSpan::Kind::Plain, text.mid(cursor, match.start - cursor), {}});
        if (match.mention)
            spans.append({TextSpan::Kind::Mention, match.text, match.text.mid(1)});
        else
            spans.append({TextSpan::Kind::Link, match.text, linkTarget(match.text)});
        cursor = match.start + match.text.size();
    }
    if (cursor < text.size())
        spans.append({TextSpan::Kind::Plain, text.mid(cursor), {}});
    return spans;
}

std::optional<QString> firstLink(const QString& text)
{
    for (const TextSpan& span : split(text)) {
        if (span.kind == TextSpan::Kind::Link)
            return span.target;
    }
    return std::nullopt;
}

QString siteLabel(const QString& url)
{
    const QUrl parsed(url);
    QString host = parsed.isValid() ? parsed.host() : QString(); // lower case
    if (host.startsWith(u"www."_s))
        host = host.mid(4);
    return host.isEmpty() ? u"LINK"_s : host.toUpper();
}

} // namespace smartlink

SmartLinkTextState::SmartLinkTextState(QObject* parent) : ServicesUser(parent) {}

void SmartLinkTextState::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Spans and chip values are all replaced before textChanged, so its listeners never read a
    // chip of the old text. The rich text follows with its own signal.
    m_spans = smartlink::split(text);
    const std::optional<QString> link = smartlink::firstLink(text);
    m_chipUrl = link.value_or(QString());
    m_chipLabel = link ? smartlink::siteLabel(*link) : QString();
    Q_EMIT textChanged();
    rebuild();
}

void SmartLinkTextState::setMentionColor(const QColor& color)
{
    if (color == m_mentionColor)
        return;
    m_mentionColor = color;
    Q_EMIT styleChanged();
    rebuild();
}

void SmartLinkTextState::setMentionWeight(int weight)
{
    if (weight == m_mentionWeight)
        return;
    m_mentionWeight = weight;
    Q_EMIT styleChanged();
    rebuild();
}

void SmartLinkTextState::rebuild()
{
    // Anchors carry the span's index, never its text, so that no part of a message becomes
    // markup.
    const QString linkColor = QColor(LinkColor).name();
    // Without pre-wrap, HTML would collapse the line breaks and repeated blanks of the message.
    QString html = u"<div style=\"white-space:pre-wrap\">"_s;
    for (qsizetype i = 0; i < m_spans.size(); ++i) {
        const TextSpan& span = m_spans[i];
        const QString escaped = span.text.toHtmlEscaped();
        switch (span.kind) {
        case TextSpan::Kind::Plain:
            html += escaped;
            break;
        case TextSpan::Kind::Link:
            // Colour and text are filled in by one call, so a "%3" inside an address is not taken
            // for a placeholder.
            html += u"<a href=\"span:%1\" style=\"color:%2;font-weight:600;"
                    "text-decoration:underline\">%3</a>"_s.arg(i)
                        .arg(linkColor, escaped);
            break;
        case TextSpan::Kind::Mention:
            html += u"<a href=\"span:%1\" style=\"color:%2;font-weight:%3;"
                    "text-decoration:none\">%4</a>"_s.arg(i)
                        .arg(m_mentionColor.name())
                        .arg(m_mentionWeight)
                        .arg(escaped);
            break;
        }
    }
    html += u"</div>"_s;
    // A new mention colour leaves the markup of a message without mentions unchanged, and then no
    // signal is sent.
    if (html == m_richText)
        return;
    m_richText = html;
    Q_EMIT richTextChanged();
}

void SmartLinkTextState::activate(const QString& anchor)
{
    if (!anchor.startsWith(u"span:"_s))
        return;
    bool ok = false;
    // The index is checked against the current spans, since the anchor is just a string from the
    // caller: "span:2" needs at least three spans, and "span:" fails to parse.
    const qsizetype index = anchor.mid(5).toLongLong(&ok);
    if (!ok || index < 0 || index >= m_spans.size())
        return;
    const TextSpan& span = m_spans[index];
    if (span.kind == TextSpan::Kind::Mention)
        Q_EMIT mentionTapped(span.target);
    else if (span.kind == TextSpan::Kind::Link)
        openUrl(span.target);
}

void SmartLinkTextState::openUrl(const QString& url) const
{
    // Without an opener, or with an address that does not parse, the call does nothing.
    UrlOpener* opener = m_services.urlOpener();
    const QUrl parsed(url);
    if (opener && parsed.isValid())
        opener->open(parsed, UrlOpenMode::ExternalApplication);
}

} // namespace korvantis
