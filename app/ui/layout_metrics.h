#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// Window width from which the shell shows the resizable pane and tabs and pages open as tabs;
// below it the narrow pager. C++ rules and QML (LayoutMetrics.wideMinWidth) read this one value.
inline constexpr double WideLayoutMinWidth = 768;

class LayoutMetrics : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(double wideMinWidth READ wideMinWidth CONSTANT)

public:
    using QObject::QObject;

    static double wideMinWidth() { return WideLayoutMinWidth; }
};

} // namespace korvantis
