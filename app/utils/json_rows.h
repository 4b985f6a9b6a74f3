#pragma once

#include <QJsonValue>
#include <QVariantList>
#include <optional>

namespace korvantis {

// The rows of a list answer as string-keyed maps (fresh copies); none when the answer is not a
// list of objects.
std::optional<QVariantList> rowsOf(const QJsonValue& data);

} // namespace korvantis
