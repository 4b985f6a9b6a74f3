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

// Whether `key` moves the keys on to the next stop (forward) or back; Ctrl+Tab and Alt+Tab
// belong to tab bars and the window manager.
bool isTabMove(const QKeyEvent* key, bool* forward)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (key->key() == Qt::Key_Backtab ||
        (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier))) {
        *forward = false;
        return true;
    }
    *forward = true;
    return key->key() == Qt::Key_Tab;
}

// A list that shows one page at a time (a swipe view): it moves only by its current index, and
// a page beside the current one is out of sight, not to be scrolled to.
bool isPager(const QQuickItem* view)
{
    constexpr int StrictlyEnforceRange = 2;
    return view->inherits("QQuickListView") &&
           view->property("highlightRangeMode").toInt() == StrictlyEnforceRange;
}

bool scrollsToShow(const QQuickItem* item)
{
    return item->inherits("QQuickFlickable") && !isPager(item);
}

bool isSpace(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier;
}

// A control drawn as an item (a Tab stop that screen readers see as a button, tab, choice or
// link, TapTarget) holding the keys, pressed as a reader presses it; whether it was one.
bool pressDrawnButton(QObject* watched)
{
    auto* item = qobject_cast<QQuickItem*>(watched);
    if (!item || !item->activeFocusOnTab() || item->inherits("QQuickAbstractButton") ||
        !item->window() || item->window()->activeFocusItem() != item || !item->isEnabled())
        return false;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    if (!face || !face->actionInterface())
        return false;
    switch (face->role()) {
    case QAccessible::Button:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::Link:
        break;
    default:
        return false;
    }
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

bool isEscape(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
}

// The page on top of the stack that holds `item`, or, for keys held outside every page, the
// top page of the window's route stack. A popup that holds the keys and leaves Escape to its
// content (a page shown as a sheet) is the page.
QQuickItem* pageHolding(QQuickItem* item, QQuickWindow* window)
{
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (at->inherits("QQuickPopupItem"))
            return at;
        QQuickItem* stack = at->parentItem();
        if (stack && stack->inherits("QQuickStackView"))
            return stack->property("currentItem").value<QQuickItem*>() == at ? at : nullptr;
    }
    auto* routes = window->contentItem()->findChild<QQuickItem*>(QStringLiteral("routes"));
    return routes ? routes->property("currentItem").value<QQuickItem*>() : nullptr;
}

// The first shown, enabled button named `name` in `page`, nearest its top first.
QQuickItem* namedControl(QQuickItem* page, QLatin1String name)
{
    QList<QQuickItem*> level{page};
    while (!level.isEmpty()) {
        QList<QQuickItem*> next;
        for (QQuickItem* item : std::as_const(level)) {
            if (!item->isVisible() || !item->isEnabled())
                continue;
            if (item->inherits("QQuickAbstractButton")) {
                QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(item);
                if (reader && reader->text(QAccessible::Name) == name)
                    return item;
            }
            next.append(item->childItems());
        }
        level = std::move(next);
    }
    return nullptr;
}

// A stop Tab may land on: one of its own or a text box. From a control hidden while it held the
// keys (the content around it replaced), Qt's chain answers the layout that held it.
bool isStop(const QQuickItem* item)
{
    return item->activeFocusOnTab() || item->inherits("QQuickTextInput") ||
           item->inherits("QQuickTextEdit");
}

} // namespace

bool KeyboardReach::inSight(QQuickItem* item)
{
    QQuickWindow* window = item->window();
    if (!window || !item->isVisible() || item->opacity() <= 0)
        return false;
    const auto sceneRect = [](const QQuickItem* at) {
        return at->mapRectToScene(
            QRectF(0, 0, std::max<qreal>(at->width(), 1), std::max<qreal>(at->height(), 1)));
    };
    QRectF shown = sceneRect(item);
    for (QQuickItem* at = item->parentItem(); at; at = at->parentItem()) {
        if (at->opacity() <= 0)
            return false;
        // A list or page scrolls the item into its view when it gets the keys.
        if (scrollsToShow(at))
            shown = sceneRect(at);
        else if (at->clip())
            shown = shown.intersected(sceneRect(at));
        if (shown.isEmpty())
            return false;
    }
    return shown.intersects(QRectF(QPointF(0, 0), window->size()));
}

QQuickItem* KeyboardReach::nextInSight(QQuickItem* from, bool forward)
{
    const auto usable = [](QQuickItem* item) { return isStop(item) && inSight(item); };
    QQuickItem* next = from->nextItemInFocusChain(forward);
    // The chain is a ring; a window has far fewer stops than this.
    for (int step = 0; next && next != from && !usable(next) && step < 4096; ++step)
        next = next->nextItemInFocusChain(forward);
    return next && next != from && usable(next) ? next : nullptr;
}

bool KeyboardReach::moveByTab(QQuickItem* focused, bool forward)
{
    QQuickWindow* window = focused->window();
    // Qt moves on from the nearest Tab stop that holds the keys, within the popup holding them.
    QQuickItem* from = focused;
    while (from->parentItem() && !from->activeFocusOnTab() && from != window->contentItem() &&
           !from->inherits("QQuickPopupItem"))
        from = from->parentItem();
    // A text box of several lines would take Tab as a character and keep the keys for good.
    const bool textBox = focused->inherits("QQuickTextEdit");
    QQuickItem* natural = from->nextItemInFocusChain(forward);
    // Keys held by a page or a view rather than a stop: Qt's own move starts inside it and may
    // land on the page's item itself.
    if (!textBox && isStop(focused) &&
        (!natural || natural == from || (isStop(natural) && inSight(natural))))
        return false;
    if (QQuickItem* next = nextInSight(from, forward))
        next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool KeyboardReach::pressBack(QQuickWindow* window)
{
    QQuickItem* page = pageHolding(window->activeFocusItem(), window);
    QQuickItem* back = nullptr;
    if (page) {
        // A flow whose first step has no way back leaves by its "Close".
        back = namedControl(page, QLatin1String("Back"));
        if (!back)
            back = namedControl(page, QLatin1String("Close"));
    }
    if (!back)
        return false;
    QMetaObject::invokeMethod(back, "clicked");
    return true;
}

void KeyboardReach::showRing(QQuickItem* item)
{
    // One ring a window, made from the kit's file by the engine of the item's screen.
    QQuickWindow* window = item->window();
    QQuickItem* home = window->contentItem();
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
        // The ring follows its item on every frame (a list scrolled, a page sliding in).
        disconnect(m_follow);
        m_follow = connect(window, &QQuickWindow::afterAnimating, this, &KeyboardReach::placeRing);
    }
    // Drawn over the item from the window's layer (or the popup's holding the item), never as
    // the item's child: a list's row that took the ring in and gave it back left the list
    // laying its rows out again for good (a frozen window).
    QQuickItem* layer = home;
    for (QQuickItem* at = item->parentItem(); at; at = at->parentItem()) {
        if (at->inherits("QQuickPopupItem")) {
            layer = at;
            break;
        }
    }
    m_ring->setParentItem(layer);
    m_ring->setProperty("target", QVariant::fromValue(item));
    m_ring->setProperty("radius", std::max<qreal>(0, bodyRadius(item) - 1));
    m_ringed = item;
    placeRing();
}

void KeyboardReach::placeRing()
{
    if (!m_ring || !m_ringed || !m_ring->parentItem())
        return;
    const QRectF box = m_ringed->mapRectToItem(m_ring->parentItem(),
                                               QRectF(0, 0, m_ringed->width(), m_ringed->height()));
    // One pixel inside the item's edge, as the kit's outlines are.
    m_ring->setPosition(box.topLeft() + QPointF(1, 1));
    m_ring->setSize(
        QSizeF(std::max<qreal>(0, box.width() - 2), std::max<qreal>(0, box.height() - 2)));
    m_ring->setVisible(inSight(m_ringed));
}

void KeyboardReach::showInFlickables(QQuickItem* item)
{
    for (QQuickItem* view = item->parentItem(); view; view = view->parentItem()) {
        if (!scrollsToShow(view))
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
        bool forward = true;
        if (event->type() == QEvent::KeyPress && isTabMove(key, &forward)) {
            auto* item = qobject_cast<QQuickItem*>(watched);
            // Once, as the key reaches the item holding it.
            if (!item || !item->window() || item->window()->activeFocusItem() != item ||
                !moveByTab(item, forward))
                return false;
            event->accept();
            return true;
        }
        // The window's root item is the last to be offered a key that no item took.
        auto* root = qobject_cast<QQuickItem*>(watched);
        if (isEscape(key) && event->type() == QEvent::KeyPress && root && root->window() &&
            root == root->window()->contentItem() && pressBack(root->window())) {
            return true;
        }
        if (event->type() == QEvent::KeyPress && (isReturn(key) || isSpace(key)) &&
            pressDrawnButton(watched)) {
            event->accept();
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
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (watched != m_ringed || !m_ring)
            return false;
        m_ring->setVisible(false);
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
