#pragma once

#include <QObject>

namespace korvantis {

// A screen reader's Press on a Qt Quick Controls button clicks it. Qt 6.4 runs that action only
// through the button's Accessible.onPressAction handler and wires nothing to it by itself, so a
// stock button ignored every Press (Tab and Space worked). Watched on the application's events:
// as a button gets its accessibility object (set from QML, or made when a screen reader turns
// up), that object's Press is wired to a click of the button, Space pressed and released on it
// as a key click does (so a check box or switch toggles too). A button then needs no
// Accessible.onPressAction of its own: one would run besides the click.
class ReaderPress : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wire(QObject* button, QObject* attached);
};

} // namespace korvantis
