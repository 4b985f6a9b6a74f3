#pragma once

#include <QObject>
#include <QtQml/qqml.h>

namespace korvantis {

// Players made in QML go the way retireMediaPlayer() sends the C++ ones: a page that holds a
// MediaPlayer hands it over as it goes, `Component.onDestruction: MediaPlayers.retire(player)`.
// That runs before the page's children are deleted, so the player leaves the page alive, paused
// and cut from its outputs, and the application destroys it a few seconds later. A player a
// Loader made is deleted by the Loader whatever its parent: make it with createObject instead.
// Made by the engine as a QML singleton and owned by it.
class MediaPlayers : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE void retire(QObject* player);
};

} // namespace korvantis
