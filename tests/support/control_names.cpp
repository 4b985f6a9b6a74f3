#include "control_names.h"

#include <QAccessible>
#include <QMetaMethod>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvantis::test {
namespace {

// QObject::isSignalConnected is protected; a pointer to it taken in a derived class may be
// called on any object. It also sees QML handlers (onClicked: ...).
struct SignalProbe : QObject
{
    static bool anyConnected(const QObject* object, const QSet<QByteArray>& names)
    {
        const auto connected = &SignalProbe::isSignalConnected;
        const QMetaObject* meta = object->metaObject();
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal && names.contains(method.name()) &&
                (object->*connected)(method))
                return true;
        }
        return false;
    }
};

bool isControlRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::Link:
    case QAccessible::ListItem:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Dial:
    case QAccessible::EditableText:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Cell:
    case QAccessible::TreeItem:
    case QAccessible::Grip: // a handle dragged to resize
        return true;
    default:
        return false;
    }
}

// An item that answers a tap: an enabled MouseArea or TapHandler with a click or press handler
// for the left button, or a DragHandler that moves something other than a list's content.
bool answersTaps(const QQuickItem* item)
{
    static const QSet<QByteArray> mouseSignals = {"clicked", "pressed", "released", "doubleClicked",
                                                  "pressAndHold"};
    static const QSet<QByteArray> tapSignals = {"tapped", "singleTapped", "doubleTapped",
                                                "longPressed"};
    static const QSet<QByteArray> dragSignals = {"activeChanged", "translationChanged"};
    if (item->inherits("QQuickMouseArea")) // a mouse's side buttons alone make no control
        return item->property("enabled").toBool() &&
               (item->property("acceptedButtons").toInt() & Qt::LeftButton) &&
               SignalProbe::anyConnected(item, mouseSignals);
    const QObjectList children = item->children();
    for (const QObject* child : children) {
        if (!child->property("enabled").toBool() ||
            !(child->property("acceptedButtons").toInt() & Qt::LeftButton))
            continue;
        if (child->inherits("QQuickTapHandler") && SignalProbe::anyConnected(child, tapSignals))
            return true;
        // Dragging a Flickable's content scrolls it (a handler declared in a Flickable sits on
        // its content item); that makes no control.
        const bool scrolls =
            item->inherits("QQuickFlickable") ||
            (item->parentItem() && item->parentItem()->inherits("QQuickFlickable"));
        if (child->inherits("QQuickDragHandler") && !scrolls &&
            SignalProbe::anyConnected(child, dragSignals))
            return true;
    }
    return false;
}

bool isField(const QQuickItem* item)
{
    return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) &&
           !item->property("readOnly").toBool();
}

bool isValueControl(const QQuickItem* item)
{
    return item->inherits("QQuickSlider") || item->inherits("QQuickRangeSlider") ||
           item->inherits("QQuickDial") || item->inherits("QQuickSpinBox") ||
           item->inherits("QQuickComboBox");
}

// The role a control has without Accessible properties, once accessibility is on.
QAccessible::Role implicitRole(const QQuickItem* item)
{
    if (item->inherits("QQuickAbstractButton"))
        return QAccessible::Button;
    if (item->inherits("QQuickTextField") || item->inherits("QQuickTextArea"))
        return QAccessible::EditableText;
    if (item->inherits("QQuickSlider") || item->inherits("QQuickRangeSlider"))
        return QAccessible::Slider;
    if (item->inherits("QQuickDial"))
        return QAccessible::Dial;
    if (item->inherits("QQuickSpinBox"))
        return QAccessible::SpinBox;
    if (item->inherits("QQuickComboBox"))
        return QAccessible::ComboBox;
    return QAccessible::NoRole;
}

QAccessibleInterface* exposed(QQuickItem* item)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    return face && face->isValid() ? face : nullptr;
}

// The Accessible properties given to an item, if any (a child object of the item).
QObject* readerPropertiesOf(const QQuickItem* item)
{
    const QObjectList children = item->children();
    for (QObject* child : children) {
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    }
    return nullptr;
}

bool ignoredByReaders(const QQuickItem* item)
{
    const QObject* reader = readerPropertiesOf(item);
    return reader && reader->property("ignored").toBool();
}

// A dialog's backdrop: a tap area left out of the readers' tree in an item they read as a dialog
// (which a reader closes by its own means). It is no control.
bool isBackdrop(QQuickItem* item)
{
    if (!ignoredByReaders(item))
        return false;
    for (QQuickItem* holder = item->parentItem(); holder; holder = holder->parentItem()) {
        QAccessibleInterface* face = exposed(holder);
        if (face && !ignoredByReaders(holder) && face->role() == QAccessible::Dialog)
            return true;
    }
    return false;
}

QAccessible::Role roleOf(QQuickItem* item)
{
    QAccessibleInterface* face = exposed(item);
    const QAccessible::Role role = face ? face->role() : QAccessible::NoRole;
    return role != QAccessible::NoRole && role != QAccessible::Client ? role : implicitRole(item);
}

// Why the name does not say what the control is, or "" when it does.
QString faultOfName(const QString& name)
{
    static const QRegularExpression markup(u"<[a-zA-Z/][^>]*>"_s);
    static const QRegularExpression rawId(
        u"[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"_s);
    if (name.trimmed().isEmpty())
        return u"no name"_s;
    // Screen readers say a pictograph's name ("thumbs up"), but only a sign's shape for arrows,
    // crosses and the like.
    const QList<uint> points = name.toUcs4();
    if (std::none_of(points.cbegin(), points.cend(),
                     [](uint c) { return QChar::isLetterOrNumber(c) || c >= 0x1F000; }))
        return u"a name of signs only"_s;
    if (markup.match(name).hasMatch())
        return u"markup in the name"_s;
    if (rawId.match(name).hasMatch())
        return u"a raw id in the name"_s;
    // An object where a text was meant: "QQuickRectangle(0x55d0c1a2b3c0)".
    static const QRegularExpression address(u"\\(0x[0-9a-fA-F]+"_s);
    if (address.match(name).hasMatch())
        return u"an object's address in the name"_s;
    return {};
}

bool hasRoom(const QQuickItem* item, const QQuickWindow* window)
{
    if (item->width() < 1 || item->height() < 1)
        return false;
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return box.intersects(QRectF(QPointF(), window->size()));
}

// A child exposed as a control that covers the whole tap area (how a tappable text, which Qt
// Quick always reads as static text, is shown to screen readers).
QQuickItem* coveringControl(QQuickItem* item)
{
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (exposed(child) && isControlRole(roleOf(child)) && child->x() <= 0 && child->y() <= 0 &&
            child->width() >= item->width() && child->height() >= item->height())
            return child;
    }
    return nullptr;
}

QString describe(QQuickItem* item)
{
    const QPointF at = item->mapToScene(QPointF());
    QString text = item->property("text").toString();
    if (text.size() > 40)
        text = text.left(40) + u"..."_s;
    return u"%1 %2 at %3,%4%5"_s
        .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName())
        .arg(qRound(at.x()))
        .arg(qRound(at.y()))
        .arg(text.isEmpty() ? QString() : u" text '%1'"_s.arg(text));
}

// The open popups' items when one of them is modal (the rest of the window is covered).
QList<QQuickItem*> modalRoots(QQuickWindow* window)
{
    QList<QQuickItem*> roots;
    bool modal = false;
    // Popups declared in the window's QML tree, and the owners of the overlay's popup items.
    QSet<QObject*> objects;
    const QList<QObject*> declared = window->findChildren<QObject*>();
    objects.unite(QSet<QObject*>(declared.cbegin(), declared.cend()));
    const QList<QQuickItem*> top = window->contentItem()->childItems();
    for (QQuickItem* layer : top) {
        if (!layer->inherits("QQuickOverlay"))
            continue;
        const QList<QQuickItem*> shown = layer->childItems();
        for (QQuickItem* item : shown)
            if (item->parent())
                objects.insert(item->parent());
    }
    for (QObject* object : std::as_const(objects)) {
        if (!object->inherits("QQuickPopup") || !object->property("visible").toBool())
            continue;
        auto* content = qvariant_cast<QQuickItem*>(object->property("contentItem"));
        if (content && content->parentItem())
            roots.append(content->parentItem());
        modal = modal || object->property("modal").toBool();
    }
    return modal ? roots : QList<QQuickItem*>();
}

struct Walk
{
    QQuickWindow* window;
    QSet<QQuickItem*> reported;
    QStringList faults;
    int controls = 0;

    void report(QQuickItem* control, QQuickItem* origin, const QString& fault)
    {
        if (reported.contains(control))
            return;
        reported.insert(control);
        QString line = describe(control) + u": "_s + fault;
        if (origin != control)
            line += u" (tap area "_s + describe(origin) + u")"_s;
        faults.append(line);
    }

    void check(QQuickItem* control, QQuickItem* origin)
    {
        ++controls;
        if (!isControlRole(roleOf(control))) {
            // A container (a page, a pane) holding the tap area: each such area is a fault.
            report(origin, origin,
                   control == origin ? u"no control role"_s
                                     : u"read only as "_s + describe(control) + u", no control"_s);
            return;
        }
        const QString fault = faultOfName(accessibleNameOf(control));
        if (!fault.isEmpty())
            report(control, origin, fault + u" '"_s + accessibleNameOf(control) + u"'"_s);
    }

    void visit(QQuickItem* item)
    {
        if (!item->isVisible() || !item->isEnabled() || item->opacity() <= 0)
            return;
        const bool button = item->inherits("QQuickAbstractButton");
        if (hasRoom(item, window)) {
            if (button || isField(item) || isValueControl(item)) {
                check(item, item);
            } else if (answersTaps(item) && !isBackdrop(item)) {
                QQuickItem* holder = coveringControl(item);
                if (!holder)
                    holder = item;
                while (holder && !exposed(holder) && !holder->inherits("QQuickAbstractButton"))
                    holder = holder->parentItem();
                if (holder)
                    check(holder, item);
                else
                    report(item, item, u"not exposed"_s);
            }
        }
        const QList<QQuickItem*> children = item->childItems();
        for (QQuickItem* child : children)
            visit(child);
    }
};

void collectControls(QQuickItem* item, const QQuickWindow* window, QList<QQuickItem*>& out)
{
    if (!item->isVisible() || !item->isEnabled() || item->opacity() <= 0)
        return;
    if (hasRoom(item, window) && (item->inherits("QQuickAbstractButton") || isField(item) ||
                                  isValueControl(item) || answersTaps(item)))
        out.append(item);
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        collectControls(child, window, out);
}

// The shown text of a Text item, markup taken out, spaces made single.
QString shownText(const QQuickItem* text)
{
    static const QRegularExpression tag(u"<[^>]*>"_s);
    QString plain = text->property("text").toString();
    if (text->property("textFormat").toInt() != Qt::PlainText)
        plain.remove(tag);
    return plain.simplified();
}

struct TextWalk
{
    QQuickWindow* window;
    QHash<QQuickItem*, QAccessibleInterface*> tree;
    QStringList faults;

    bool read(QQuickItem* text) const
    {
        const QString words = shownText(text);
        if (QAccessibleInterface* face = tree.value(text))
            return !face->text(QAccessible::Name).trimmed().isEmpty();
        // A tappable text is read as the control over it (a tap target).
        QQuickItem* over = coveringControl(text);
        if (over && tree.contains(over) && !accessibleNameOf(over).trimmed().isEmpty())
            return true;
        for (QQuickItem* holder = text->parentItem(); holder; holder = holder->parentItem()) {
            // A control left out with one read in its place (a tap target over the whole of it).
            QQuickItem* standIn = ignoredByReaders(holder) ? coveringControl(holder) : nullptr;
            if (standIn && tree.contains(standIn) && !accessibleNameOf(standIn).trimmed().isEmpty())
                return true;
            if (!tree.contains(holder))
                continue;
            const QString name = accessibleNameOf(holder).simplified();
            if (name.isEmpty())
                continue;
            // A page (Qt Quick reads one as a page tab) is no control: only its title is read.
            const bool control = isControlRole(roleOf(holder)) && !holder->inherits("QQuickPage");
            if (control || name.contains(words, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }

    void visit(QQuickItem* item)
    {
        if (!item->isVisible() || item->opacity() <= 0)
            return;
        if (item->inherits("QQuickText") && hasRoom(item, window) && !ignoredByReaders(item)) {
            const QString words = shownText(item);
            const QList<uint> points = words.toUcs4();
            const bool says = std::any_of(points.cbegin(), points.cend(),
                                          [](uint c) { return QChar::isLetterOrNumber(c); });
            if (says && !read(item))
                faults.append(describe(item) + u": not read"_s);
        }
        const QList<QQuickItem*> children = item->childItems();
        for (QQuickItem* child : children)
            visit(child);
    }
};

} // namespace

QHash<QQuickItem*, QAccessibleInterface*> readerTree(QQuickWindow* window)
{
    QHash<QQuickItem*, QAccessibleInterface*> tree;
    QList<QAccessibleInterface*> faces{QAccessible::queryAccessibleInterface(window)};
    QSet<QAccessibleInterface*> seen;
    for (qsizetype i = 0; i < faces.size(); ++i) {
        QAccessibleInterface* face = faces[i];
        if (!face || seen.contains(face))
            continue;
        seen.insert(face);
        if (auto* item = qobject_cast<QQuickItem*>(face->object()))
            tree.insert(item, face);
        for (int c = 0; c < face->childCount(); ++c)
            faces.append(face->child(c));
    }
    return tree;
}

QStringList unreadTexts(QQuickWindow* window)
{
    TextWalk walk{window, readerTree(window), {}};
    QList<QQuickItem*> roots = modalRoots(window);
    if (roots.isEmpty())
        roots.append(window->contentItem());
    for (QQuickItem* root : std::as_const(roots))
        walk.visit(root);
    return walk.faults;
}

QList<QQuickItem*> usableControls(QQuickWindow* window)
{
    QList<QQuickItem*> controls;
    QList<QQuickItem*> roots = modalRoots(window);
    if (roots.isEmpty())
        roots.append(window->contentItem());
    for (QQuickItem* root : std::as_const(roots))
        collectControls(root, window, controls);
    return controls;
}

QString accessibleNameOf(QQuickItem* item)
{
    QAccessibleInterface* face = exposed(item);
    const QString name = face ? face->text(QAccessible::Name) : QString();
    if (name.isEmpty() && item->inherits("QQuickAbstractButton"))
        return item->property("text").toString();
    return name;
}

QStringList unnamedControls(QQuickWindow* window, int* controls)
{
    Walk walk{window, {}, {}, 0};
    QList<QQuickItem*> roots = modalRoots(window);
    if (roots.isEmpty())
        roots.append(window->contentItem());
    for (QQuickItem* root : roots)
        walk.visit(root);
    if (controls)
        *controls = walk.controls;
    return walk.faults;
}

} // namespace korvantis::test
