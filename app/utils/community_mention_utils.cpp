#include "community_mention_utils.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace korvantis {

std::optional<CommunityMentionState> CommunityMentionUtils::parseMentionState(const QString& text,
                                                                              qsizetype cursor)
{
    const qsizetype end = std::clamp<qsizetype>(cursor, 0, text.size());
    static const QRegularExpression mention(u"(^|\\s)@([^\\s@]*)$"_s);
    const QRegularExpressionMatch match = mention.match(text.left(end));
    if (!match.hasMatch())
        return std::nullopt;
    return CommunityMentionState{match.capturedStart() + match.capturedLength(1), end,
                                 match.captured(2).trimmed().toLower()};
}

} // namespace korvantis
