#include "reader_cover.h"

#include <QQuickWindow>

namespace korvantis {
namespace {

// The Accessible properties an item was given (Qt Quick keeps them as a child object of the
// item); only such items stand in the readers' tree.
QObject* readerPropertiesOf(const QQuickItem* item)
{
    const QObjectList children = item->children();
    for (QObject* child : children) {
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    }
    return nullptr;
}

} // namespace

ReaderCover::~ReaderCover()
{
    uncover();
}

void ReaderCover::setOverlay(QQuickItem* overlay)
{
    if (m_overlay == overlay)
        return;
    m_overlay = overlay;
    Q_EMIT overlayChanged();
    apply();
}

void ReaderCover::setScope(QQuickItem* scope)
{
    if (m_scope == scope)
        return;
    m_scope = scope;
    Q_EMIT scopeChanged();
    apply();
}

void ReaderCover::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    apply();
}

void ReaderCover::apply()
{
    uncover();
    if (!m_active || !m_overlay)
        return;
    QQuickItem* scope = m_scope;
    if (!scope && m_overlay->window())
        scope = m_overlay->window()->contentItem();
    if (scope)
        cover(scope);
}

void ReaderCover::cover(QQuickItem* item)
{
    if (item == m_overlay || item->inherits("QQuickOverlay")) // popups cover what they show
        return;
    // An item that holds the overlay stays; what lies beside it on the way down is covered.
    if (!item->isAncestorOf(m_overlay)) {
        QObject* reader = readerPropertiesOf(item);
        if (reader && !reader->property("ignored").toBool()) {
            reader->setProperty("ignored", true);
            m_hidden.append(reader);
        }
    }
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        cover(child);
}

void ReaderCover::uncover()
{
    for (const QPointer<QObject>& reader : std::as_const(m_hidden)) {
        if (reader)
            reader->setProperty("ignored", false);
    }
    m_hidden.clear();
}

} // namespace korvantis
