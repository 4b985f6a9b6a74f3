#include "keyboard_reach.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>

namespace korvantis {

namespace {

// How many popups deep the ring is remembered.
constexpr qsizetype MaxAway = 8;

// Room kept between a focused item and the edge of the list it was scrolled into.
constexpr qreal ScrollMargin = 8;

// The position along one axis that shows [start, end] in a view `extent` long now at `position`,
// kept within [lowest, highest].
qreal positionShowing(qreal position, qreal extent, qreal start, qreal end, qreal lowest,
                      qreal highest)
{
    if (end - start + 2 * ScrollMargin > extent || start - ScrollMargin < position)
        position = start - ScrollMargin;
    else if (end + ScrollMargin > position + extent)
        position = end + ScrollMargin - extent;
    return std::clamp(position, lowest, std::max(lowest, highest));
}

bool isReturn(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Items that get no ring: text boxes show their caret and outline, the popups' own items hold
// the keys without being anything to press, and a layout or positioner would place the ring as
// one of its cells.
bool takesNoRing(const QQuickItem* item)
{
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit") ||
           item->inherits("QQuickPopupItem") || item->inherits("QQuickLayout") ||
           item->inherits("QQuickBasePositioner") || item == item->window()->contentItem();
}

// How round the item's body is: its own radius or its background's (the kit's buttons and rows).
qreal bodyRadius(const QQuickItem* item)
{
    const QVariant own = item->property("radius");
    if (own.isValid())
        return own.toReal();
    const auto* background = item->property("background").value<QQuickItem*>();
    return background ? background->property("radius").toReal() : 0;
}

bool isEscape(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
}

// The page on top of the stack that holds `item`, or, for keys held outside every page, the
// top page of the window's route stack. None while a popup holds the keys.
QQuickItem* pageHolding(QQuickItem* item, QQuickWindow* window)
{
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (at->inherits("QQuickPopupItem"))
            return nullptr;
        QQuickItem* stack = at->parentItem();
        if (stack && stack->inherits("QQuickStackView"))
            return stack->property("currentItem").value<QQuickItem*>() == at ? at : nullptr;
    }
    auto* routes = window->contentItem()->findChild<QQuickItem*>(QStringLiteral("routes"));
    return routes ? routes->property("currentItem").value<QQuickItem*>() : nullptr;
}

// The first shown, enabled button named "Back" in `page`, nearest its top first.
QQuickItem* backControl(QQuickItem* page)
{
    QList<QQuickItem*> level{page};
    while (!level.isEmpty()) {
        QList<QQuickItem*> next;
        for (QQuickItem* item : std::as_const(level)) {
            if (!item->isVisible() || !item->isEnabled())
                continue;
            if (item->inherits("QQuickAbstractButton")) {
                QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(item);
                if (reader && reader->text(QAccessible::Name) == QLatin1String("Back"))
                    return item;
            }
            next.append(item->childItems());
        }
        level = std::move(next);
    }
    return nullptr;
}

} // namespace

bool KeyboardReach::pressBack(QQuickWindow* window)
{
    QQuickItem* page = pageHolding(window->activeFocusItem(), window);
    QQuickItem* back = page ? backControl(page) : nullptr;
    if (!back)
        return false;
    QMetaObject::invokeMethod(back, "clicked");
    return true;
}

void KeyboardReach::showRing(QQuickItem* item)
{
    // One ring a window, made from the kit's file by the engine of the item's screen.
    QQuickItem* home = item->window()->contentItem();
    if (!m_ring || m_ring->parent() != home) {
        QQmlEngine* engine = qmlEngine(item);
        if (!engine)
            return;
        QQmlComponent component(engine,
                                QUrl(QStringLiteral("qrc:/qt/qml/Korvantis/ui/FocusRing.qml")));
        auto* ring = qobject_cast<QQuickItem*>(component.create());
        if (!ring) {
            qWarning("focus ring: %s", qPrintable(component.errorString()));
            return;
        }
        delete m_ring;
        ring->setParent(home);
        m_ring = ring;
    }
    m_ring->setParentItem(item);
    m_ring->setProperty("radius", std::max<qreal>(0, bodyRadius(item) - 1));
    m_ring->setVisible(true);
    m_ringed = item;
}

void KeyboardReach::showInFlickables(QQuickItem* item)
{
    for (QQuickItem* view = item->parentItem(); view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable"))
            continue;
        auto* content = view->property("contentItem").value<QQuickItem*>();
        if (!content)
            continue;
        const QRectF shown =
            item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        const auto number = [view](const char* name) { return view->property(name).toReal(); };
        // Only along an axis the view scrolls on: one that fits its content stays where it is.
        if (number("contentHeight") > view->height()) {
            view->setProperty(
                "contentY", positionShowing(number("contentY"), view->height(), shown.top(),
                                            shown.bottom(), number("originY") - number("topMargin"),
                                            number("originY") + number("contentHeight") -
                                                view->height() + number("bottomMargin")));
        }
        if (number("contentWidth") > view->width()) {
            view->setProperty(
                "contentX", positionShowing(number("contentX"), view->width(), shown.left(),
                                            shown.right(), number("originX") - number("leftMargin"),
                                            number("originX") + number("contentWidth") -
                                                view->width() + number("rightMargin")));
        }
    }
}

bool KeyboardReach::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // The window's root item is the last to be offered a key that no item took.
        auto* root = qobject_cast<QQuickItem*>(watched);
        if (isEscape(key) && event->type() == QEvent::KeyPress && root && root->window() &&
            root == root->window()->contentItem() && pressBack(root->window())) {
            return true;
        }
        if (!isReturn(key) || !watched->inherits("QQuickAbstractButton"))
            return false;
        QKeyEvent space(key->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                        key->isAutoRepeat());
        QCoreApplication::sendEvent(watched, &space);
        event->setAccepted(space.isAccepted());
        return space.isAccepted();
    }
    case QEvent::FocusIn: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        auto* item = qobject_cast<QQuickItem*>(watched);
        if (!item || !item->window())
            return false;
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            showInFlickables(item);
            if (!takesNoRing(item))
                showRing(item);
        } else if (reason == Qt::MouseFocusReason) {
            m_away.clear();
        } else if (const qsizetype at = m_away.indexOf(item); at >= 0) {
            // Back from a popup or another window: the ring comes back with the keys.
            m_away.removeAt(at);
            showRing(item);
        }
        return false;
    }
    case QEvent::FocusOut: {
        if (watched != m_ringed || !m_ring)
            return false;
        m_ring->setVisible(false);
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
            reason != Qt::MouseFocusReason) {
            m_away.removeAll(nullptr);
            if (m_away.size() == MaxAway)
                m_away.removeFirst();
            m_away.append(m_ringed);
        }
        m_ringed = nullptr;
        return false;
    }
    default:
        return false;
    }
}

} // namespace korvantis
