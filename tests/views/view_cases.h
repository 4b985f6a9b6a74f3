#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace korvantis::test {

// One QML file of the module and what it needs to be built. A new view adds one row.
struct ViewCase
{
    QString file;
    QVariantMap properties; // required properties with test values
    bool singleton = false;
};

// Every QML file of the module with what it needs to be built, in the order the views suite
// builds them.
QList<ViewCase> viewCases();

} // namespace korvantis::test
