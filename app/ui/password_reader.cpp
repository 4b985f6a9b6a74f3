#include "password_reader.h"

#include <QAccessible>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace korvantis {

namespace {

// TextInput's echo modes: every one but Normal keeps the text from the screen.
constexpr int NormalEcho = 0;
constexpr int NoEcho = 1;

bool isSecretField(const QObject* object)
{
    return object->inherits("QQuickTextInput") &&
           object->property("echoMode").toInt() != NormalEcho;
}

// The Accessible properties given to the item, if any: Qt Quick exposes only items that have them.
const QObject* readerPropertiesOf(const QQuickItem* item)
{
    const QObjectList children = item->children();
    for (const QObject* child : children) {
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    }
    return nullptr;
}

// A password field as readers see it: never its text. Made and owned by QAccessible's cache,
// which deletes it with the item.
class PasswordFieldInterface : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    explicit PasswordFieldInterface(QQuickItem* item) : m_item(item) {}

    bool isValid() const override { return !m_item.isNull(); }
    QObject* object() const override { return m_item; }
    QWindow* window() const override { return m_item ? m_item->window() : nullptr; }

    QAccessibleInterface* parent() const override
    {
        if (!m_item)
            return nullptr;
        QQuickWindow* window = m_item->window();
        // The nearest item above that readers see; the window above its content.
        for (QQuickItem* above = m_item->parentItem(); above; above = above->parentItem()) {
            if (window && above == window->contentItem())
                break;
            if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(above))
                return face;
        }
        return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
    }
    // What lies inside the field (its placeholder, its background) is not read apart from it.
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        if (!m_item)
            return {};
        switch (kind) {
        case QAccessible::Name: {
            const auto* given = qobject_cast<PasswordReader*>(
                qmlAttachedPropertiesObject<PasswordReader>(m_item, false));
            return given ? given->name() : QString();
        }
        case QAccessible::Description: {
            const QObject* properties = readerPropertiesOf(m_item);
            return properties ? properties->property("description").toString() : QString();
        }
        case QAccessible::Value:
            return mask();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!m_item || !m_item->window())
            return {};
        const QRectF inScene =
            m_item->mapRectToScene(QRectF(0, 0, m_item->width(), m_item->height()));
        return inScene.toAlignedRect().translated(m_item->window()->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override { return QAccessible::EditableText; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!m_item)
            return state;
        const bool readOnly = m_item->property("readOnly").toBool();
        state.passwordEdit = true;
        state.editable = !readOnly;
        state.readOnly = readOnly;
        state.focusable = true;
        state.focused = m_item->hasActiveFocus();
        state.disabled = !m_item->isEnabled();
        state.invisible = !m_item->isVisible();
        return state;
    }

    // No text interface: readers (and the text-change events sent to them) get nothing of the
    // typed text to spell out.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {setFocusAction()}; }
    void doAction(const QString& action) override
    {
        if (m_item && action == setFocusAction())
            m_item->forceActiveFocus(Qt::OtherFocusReason);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // What the field shows for its text.
    QString mask() const
    {
        if (m_item->property("echoMode").toInt() == NoEcho)
            return {};
        const QString typed = m_item->property("text").toString();
        const QString character = m_item->property("passwordCharacter").toString();
        return QString(typed.size(), character.isEmpty() ? QChar(u'\u2022') : character.front());
    }

    QPointer<QQuickItem> m_item;
};

// Asked for each class of the object from the most derived up, before Qt Quick's answer for
// "QQuickItem": a password field is answered for at its own class.
QAccessibleInterface* passwordFieldFactory(const QString&, QObject* object)
{
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || !isSecretField(item) || !readerPropertiesOf(item))
        return nullptr;
    return new PasswordFieldInterface(item);
}

} // namespace

PasswordReader* PasswordReader::qmlAttachedProperties(QObject* object)
{
    auto* reader = new PasswordReader(object); // owned by the field, its parent
    // Readers may have asked after the field while it was still being made, before its echo mode
    // was set: what they were answered then is dropped as it is set, so that they ask again.
    const QMetaObject* type = object->metaObject();
    const QMetaProperty echoMode = type->property(type->indexOfProperty("echoMode"));
    if (echoMode.hasNotifySignal()) {
        const QMetaMethod forget =
            staticMetaObject.method(staticMetaObject.indexOfSlot("forgetReaderAnswer()"));
        connect(object, echoMode.notifySignal(), reader, forget);
    }
    if (isSecretField(object))
        reader->forgetReaderAnswer();
    return reader;
}

void PasswordReader::install()
{
    QAccessible::installFactory(passwordFieldFactory);
}

void PasswordReader::forgetReaderAnswer()
{
    if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(parent()))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
}

void PasswordReader::setName(const QString& name)
{
    if (m_name == name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
    auto* field = qobject_cast<QQuickItem*>(parent());
    if (field && QAccessible::isActive()) {
        QAccessibleEvent event(field, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace korvantis
