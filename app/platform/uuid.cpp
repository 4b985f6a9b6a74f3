/*
 * Builds each identifier from a fresh QUuid::createUuid() call, keeping no state.
 */
#include "uuid.h"

#include <QUuid>

namespace korvantis {

QString makeUuidV4()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

} // namespace korvantis
