#pragma once

#include <QString>

namespace korvantis {

// Turns a stored media reference into an address the network layer can load: bare hosts and
// storage keys get "https://"; addresses with a scheme, absolute paths and single words stay.
QString normalizeNetworkUrl(const QString& value);

} // namespace korvantis
