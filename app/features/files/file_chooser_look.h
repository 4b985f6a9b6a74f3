#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE(<QQuickItem>)

class QQuickItem;

namespace korvantis {

// Makes Qt's drawn file dialog readable with the program's palette. The stock dialog paints its
// path bar on a fixed white fill and draws the chosen row's text in the palette's
// highlightedText, which the program keeps for text on the full highlight colour; on the dark
// theme both came out white on white or black on near black. apply() gives the path bar the
// palette's base colour with the matching text and icon colours, and the dialog a
// highlightedText that reads on its lightly tinted chosen row. It also makes the file list's
// filter blind to case, gives each row's size and date the row's width, gives the name filter a
// row of its own, and centres the dialog on the pane of the wide shell the chooser belongs to
// (else the window), no larger than that.
class FileChooserLook : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    // `dialog` is a QtQuick.Dialogs FileDialog that has been shown (its drawn dialog exists).
    // False when that dialog cannot be found, e.g. a native dialog is in use.
    Q_INVOKABLE bool apply(QObject* dialog) const;
};

} // namespace korvantis
