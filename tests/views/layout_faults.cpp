#include "layout_faults.h"

#include <QFont>
#include <QQuickItem>

using namespace Qt::StringLiterals;

namespace korvantis::test {

// A window like the root view's: Ui follows its size, and the screen sits on a route stack that
// fills the window or, with paneWidth, a pane on its left as in the wide home shell.
const QByteArray LayoutFrame = R"(
import QtQuick
import QtQuick.Controls
import Korvantis

ApplicationWindow {
    id: window
    property real paneWidth: 0
    visible: true
    color: Theme.screenBackground
    Binding { target: Ui; property: "windowWidth"; value: window.width }
    Binding { target: Ui; property: "windowHeight"; value: window.height }
    StackView {
        id: routes
        width: window.paneWidth > 0 ? window.paneWidth : parent.width
        height: parent.height
        clip: true
    }
    Component {
        id: listPage
        Flickable { clip: true }
    }
    // inList: the screen is a box of a scrolling list, as the games section is on its page.
    function pushScreen(url, properties, inList) {
        if (!inList)
            return routes.push(url, properties, StackView.Immediate);
        const page = routes.push(listPage, {}, StackView.Immediate);
        const item = Qt.createComponent(url).createObject(page.contentItem, properties);
        item.width = Qt.binding(() => page.width);
        page.contentHeight = Qt.binding(() => item.implicitHeight);
        return item;
    }
}
)";

bool isA(const QObject* object, const char* className)
{
    for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass())
        if (qstrcmp(meta->className(), className) == 0)
            return true;
    return false;
}

// Where the visible texts and controls under `item` break out: a text wider than its box with
// no elision, wrap or clip; a text or control reaching past the screen (inside a Flickable only
// across the axis it scrolls); under a clipping item, one cut by the clip (one wholly outside is
// hidden, as off-screen pages are); a font outside 8..72 px (picture glyphs reach ~65).
void collectLayoutFaults(QQuickItem* item, QQuickItem* screen, QRectF box, bool clipped,
                         Qt::Orientations scrolls, QStringList& faults)
{
    if (!item->isVisible() || item->opacity() <= 0.01)
        return;
    const QRectF rect = item->mapRectToItem(screen, QRectF(0, 0, item->width(), item->height()));
    const auto where = [&] {
        QString name = QString::fromLatin1(item->metaObject()->className());
        if (!item->objectName().isEmpty())
            name += u" \""_s + item->objectName() + u'"';
        const QString text = item->property("text").toString();
        if (!text.isEmpty())
            name += u" '"_s + text.left(40) + u'\'';
        return name;
    };
    const bool isText =
        isA(item, "QQuickText") || isA(item, "QQuickTextInput") || isA(item, "QQuickTextEdit");
    const bool isControl = isA(item, "QQuickControl");
    if ((isText || isControl) && rect.width() > 0 && rect.height() > 0) {
        const qreal slack = 1.0;
        QRectF allowed = box;
        if (scrolls & Qt::Vertical) {
            allowed.setTop(-1e9);
            allowed.setBottom(1e9);
        }
        if (scrolls & Qt::Horizontal) {
            allowed.setLeft(-1e9);
            allowed.setRight(1e9);
        }
        const bool inside = allowed.adjusted(-slack, -slack, slack, slack).contains(rect);
        const bool hidden = clipped && !allowed.intersects(rect);
        if (!inside && !hidden)
            faults.append(where() + u" at "_s + QString::number(rect.x()) + u',' +
                          QString::number(rect.y()) + u' ' + QString::number(rect.width()) + u'x' +
                          QString::number(rect.height()) + u" leaves its box"_s);
    }
    if (isText) {
        const QFont font = item->property("font").value<QFont>();
        const qreal pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
        if (pixels < 8 || pixels > 72)
            faults.append(where() + u" has a "_s + QString::number(pixels) + u" px font"_s);
        const bool fits = item->property("elide").toInt() != 0 ||
                          item->property("wrapMode").toInt() != 0 || item->clip() ||
                          item->property("contentWidth").toReal() <= item->width() + 1;
        if (isA(item, "QQuickText") && item->width() > 0 && !fits)
            faults.append(where() + u" is wider than its box"_s);
    }
    if (isA(item, "QQuickFlickable")) {
        // Scrolling content may pass the list along the axis it scrolls, not across it.
        const bool sideways = item->property("contentWidth").toReal() > item->width() + 1;
        if (sideways) {
            box = QRectF(box.left(), rect.top(), box.width(), rect.height());
            scrolls |= Qt::Horizontal;
        } else {
            box = QRectF(rect.left(), box.top(), rect.width(), box.height());
            scrolls |= Qt::Vertical;
        }
        clipped = clipped || item->clip();
    } else if (item->clip()) {
        box = box.intersected(rect);
        clipped = true;
    }
    for (QQuickItem* child : item->childItems())
        collectLayoutFaults(child, screen, box, clipped, scrolls, faults);
}

} // namespace korvantis::test
