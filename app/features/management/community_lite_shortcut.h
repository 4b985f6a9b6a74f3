#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The "Community Lite" home-screen shortcut of a community. This desktop has no home screen to
// put one on: a request adds nothing and the shortcut is never present.
class CommunityLiteShortcut : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    // Whether the shortcut was added; here never.
    Q_INVOKABLE bool requestAddToHome() { return false; }
    Q_INVOKABLE bool isAdded() const { return false; }
    Q_INVOKABLE void removeFromHome() {}
};

} // namespace korvantis
