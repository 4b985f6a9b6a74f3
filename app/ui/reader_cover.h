#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// Keeps what an overlay (a drawer, a pulled-up sheet, a modal popup's content) covers out of what
// screen readers see while it shows: every accessible item below `scope` (the window's content
// when null) but the overlay, its own items and the items that hold it is left out while
// `active`, and put back as it was afterwards. Items made beneath while it shows (content loaded
// later) are left out as they come. A popup's overlay also covers the popups already open under
// it; popups opened over it are not covered.
class ReaderCover : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QQuickItem* overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
    Q_PROPERTY(QQuickItem* scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    using QObject::QObject;
    ~ReaderCover() override;

    QQuickItem* overlay() const { return m_overlay; }
    void setOverlay(QQuickItem* overlay);
    QQuickItem* scope() const { return m_scope; }
    void setScope(QQuickItem* scope);
    bool active() const { return m_active; }
    void setActive(bool active);

Q_SIGNALS:
    void overlayChanged();
    void scopeChanged();
    void activeChanged();

private:
    void apply();
    void cover(QQuickItem* item);
    void uncover();
    // Covers what is added under `item` from now on.
    void watch(QQuickItem* item);

    QPointer<QQuickItem> m_overlay;
    QPointer<QQuickItem> m_scope;
    bool m_active = false;
    // The readers' properties of the items left out, each set back to shown on uncover.
    QList<QPointer<QObject>> m_hidden;
    // The items whose new children are covered as they come, each once.
    QSet<QQuickItem*> m_watched;
    QList<QMetaObject::Connection> m_watches;
    // The popups open when the cover was put on (the overlay's own is not among them).
    QList<QPointer<QQuickItem>> m_popupsBeneath;
};

} // namespace korvantis
