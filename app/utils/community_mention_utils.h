#pragma once

#include <QString>
#include <optional>

namespace korvantis {

// The @mention being typed in a text field.
struct CommunityMentionState
{
    qsizetype start = 0; // index of the "@"
    qsizetype end = 0;   // the cursor, clamped into the text
    QString query;       // what follows the "@" up to the cursor, trimmed and lower-cased

    friend bool operator==(const CommunityMentionState&, const CommunityMentionState&) = default;
};

class CommunityMentionUtils
{
public:
    CommunityMentionUtils() = delete;

    // The mention that ends at the cursor, or nothing when the cursor is not inside one.
    static std::optional<CommunityMentionState> parseMentionState(const QString& text,
                                                                  qsizetype cursor);
};

} // namespace korvantis
