#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace korvantis::bio {

enum class RunKind { Plain, Mention, Hashtag, Link, Emoji };

struct Run
{
    QString text;
    RunKind kind = RunKind::Plain;
    bool operator==(const Run&) const = default;
};

// The bio cut into plain runs and token runs (mentions, hashtags, links), left to right; the
// runs joined give the text back character for character. With `splitEmoji` every emoji code
// point of a plain run becomes a run of its own (the editor's preview enlarges them).
QList<Run> tokenize(const QString& text, bool splitEmoji = false);

// The distinct links of a text in order of first appearance (letter case counts).
QStringList linksIn(const QString& text);

// A typed or found link as an address: "https://" in front unless it already begins with an
// http or https scheme in any letter case. Schemes are case-blind: "HTTPS://x.com" is a web
// address already, and "https://" in front of it would make one whose host is "https".
QString withScheme(const QString& link);

// The address a link opens as; empty unless it is an http(s) address with a host.
QString openableAddress(const QString& link);

// Whether the settings header's bio needs "View more" (over 150 characters or 4+ lines), and
// the other user's profile's (over 180 characters, or 4+ lines once trimmed).
bool settingsViewMore(const QString& bio);
bool profileViewMore(const QString& bio);

// The "@" word that ends at the cursor (possibly empty, right after the "@"); none when the text
// before the cursor does not end in one.
std::optional<QString> mentionWordAt(const QString& text, int cursor);

struct MentionEdit
{
    QString text;
    int cursor = 0;
};
// Replaces the "@" word ending at the cursor by "@username " and puts the cursor after the space;
// the text after the cursor stays as it was.
MentionEdit insertMention(const QString& text, int cursor, const QString& username);

// An edit of the bio field held to `maxLength`: what the edit inserted is cut so the text ends
// at the limit (a paste keeps the part that fits), and the cursor follows the kept insert. An
// edit that does not lengthen the text passes whole, so a longer stored bio can be shortened.
MentionEdit limitedEdit(const QString& before, const QString& after, int cursor, int maxLength);

// The ilike pattern of usernames that begin with `word`: its wildcards are escaped.
QString usernamePrefixPattern(const QString& word);

} // namespace korvantis::bio

namespace korvantis {

// The bio rules for the views.
class BioRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // [{text, kind}] with kind "plain", "mention", "hashtag", "link" or "emoji".
    Q_INVOKABLE static QVariantList runs(const QString& text, bool splitEmoji);
    Q_INVOKABLE static QStringList linksIn(const QString& text) { return bio::linksIn(text); }
    Q_INVOKABLE static QString openableAddress(const QString& link)
    {
        return bio::openableAddress(link);
    }
    Q_INVOKABLE static bool settingsViewMore(const QString& text)
    {
        return bio::settingsViewMore(text);
    }
    Q_INVOKABLE static bool profileViewMore(const QString& text)
    {
        return bio::profileViewMore(text);
    }
    // {text, cursor} of bio::limitedEdit.
    Q_INVOKABLE static QVariantMap limitedEdit(const QString& before, const QString& after,
                                               int cursor, int maxLength);
};

} // namespace korvantis
