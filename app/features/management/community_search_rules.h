#pragma once

#include "features/management/member_rules.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The community search: which members a typed text finds, and what the sheet says about its
// message results.
namespace korvantis::community_search {

// Shortest text (blanks aside) that searches the messages.
constexpr qsizetype MessageSearchMinimum = 2;

// The members page's filter: the members whose profile username or bio holds the text (trimmed,
// case-blind), in list order; all of them for a blank text. Nicknames and roles are not looked
// at here.
QVariantList filtered(const QVariantList& members, const QString& text);

// The search sheet's filter: the members whose username, nickname or role holds the text
// (trimmed, case-blind), in list order; all of them for a blank text.
QVariantList sheetMembers(const QVariantList& members, const QString& text);

// A member result's title: the nickname, else the username, else "User", with " (You)" when the
// member is the viewer under any of the viewer's ids.
QString resultTitle(const QVariantMap& member, const members::Viewer& viewer);

// The line under "Messages" when no message is listed: the prompt until a search of at least
// two letters has answered, then "No results".
QString emptyMessagesText(const QString& answeredQuery);

} // namespace korvantis::community_search
