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
    if (!scope)
        return;
    // A popup's content covers the popups open beneath it, which it was opened over.
    QQuickItem* popupLayer = nullptr;
    for (QQuickItem* at = m_overlay->parentItem(); at && !popupLayer; at = at->parentItem()) {
        if (at->inherits("QQuickOverlay"))
            popupLayer = at;
    }
    if (popupLayer) {
        const QList<QQuickItem*> popups = popupLayer->childItems();
        for (QQuickItem* popup : popups) {
            if (popup->isVisible() && popup != m_overlay && !popup->isAncestorOf(m_overlay))
                m_popupsBeneath.append(popup);
        }
    }
    cover(scope);
}

void ReaderCover::cover(QQuickItem* item)
{
    if (item == m_overlay)
        return;
    // The popups' layer: those open beneath are covered, those opened later lie above.
    if (item->inherits("QQuickOverlay")) {
        for (const QPointer<QQuickItem>& popup : std::as_const(m_popupsBeneath)) {
            if (popup && popup->parentItem() == item)
                cover(popup);
        }
        return;
    }
    watch(item);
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

void ReaderCover::watch(QQuickItem* item)
{
    if (m_watched.contains(item))
        return;
    m_watched.insert(item);
    // Looked at once the new items are complete: a control gives itself to readers then.
    m_watches.append(connect(
        item, &QQuickItem::childrenChanged, this,
        [this, item = QPointer<QQuickItem>(item)] {
            if (!item || !m_active)
                return;
            const QList<QQuickItem*> children = item->childItems();
            for (QQuickItem* child : children) {
                if (!m_watched.contains(child))
                    cover(child);
            }
        },
        Qt::QueuedConnection));
    // A gone item's address may come again for a new one.
    m_watches.append(
        connect(item, &QObject::destroyed, this, [this, item] { m_watched.remove(item); }));
}

void ReaderCover::uncover()
{
    for (const QMetaObject::Connection& watch : std::as_const(m_watches))
        disconnect(watch);
    m_watches.clear();
    m_watched.clear();
    m_popupsBeneath.clear();
    for (const QPointer<QObject>& reader : std::as_const(m_hidden)) {
        if (reader)
            reader->setProperty("ignored", false);
    }
    m_hidden.clear();
}

} // namespace korvantis
