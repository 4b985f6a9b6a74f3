#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// Keeps what an overlay drawn as a plain item (a drawer, a pulled-up sheet) covers out of what
// screen readers see while it shows, as Qt does for a modal popup's page: every accessible item
// below `scope` (the window's content when null) but the overlay, its own items and the items
// that hold it is left out while `active`, and put back as it was afterwards.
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

    QPointer<QQuickItem> m_overlay;
    QPointer<QQuickItem> m_scope;
    bool m_active = false;
    // The readers' properties of the items left out, each set back to shown on uncover.
    QList<QPointer<QObject>> m_hidden;
};

} // namespace korvantis
