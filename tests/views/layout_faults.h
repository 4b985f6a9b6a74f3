#pragma once

#include <QByteArray>
#include <QRectF>
#include <QStringList>

class QObject;
class QQuickItem;

namespace korvantis::test {

// A window like the root view's with a route stack; pushScreen(url, properties, inList) shows a
// screen on it, full width or in a pane of paneWidth, alone or as a box of a scrolling list.
extern const QByteArray LayoutFrame;

// Whether `object` is of the C++ class `className` or derives from it.
bool isA(const QObject* object, const char* className);

// Appends to `faults` every visible text or control under `item` that leaves its box, every
// text wider than its box, and every font outside a sane size (see the definition).
void collectLayoutFaults(QQuickItem* item, QQuickItem* screen, QRectF box, bool clipped,
                         Qt::Orientations scrolls, QStringList& faults);

} // namespace korvantis::test
