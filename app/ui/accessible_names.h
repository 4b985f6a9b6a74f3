#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// Names for screen readers that the kit works out from what a panel shows.
class AccessibleNames : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The heading of the panel under `root`: its shown text in the largest type (the first in
    // the item tree on a tie), markup taken out. Texts of buttons and fields, and texts with no
    // letter or digit, do not count; "" when nothing is left.
    Q_INVOKABLE static QString headingOf(QQuickItem* root);
};

// The heading (as AccessibleNames.headingOf) of the panel under `root`, followed while `active`:
// looked for again a moment after its window draws, so that content loaded or changed after the
// panel appeared names it too. At most once per moment: a panel that animates does not walk its
// items every frame, and a still one not at all.
class PanelHeading : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QQuickItem* root READ root WRITE setRoot NOTIFY rootChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    explicit PanelHeading(QObject* parent = nullptr);

    QQuickItem* root() const { return m_root; }
    void setRoot(QQuickItem* root);
    bool active() const { return m_active; }
    void setActive(bool active);
    QString text() const { return m_text; }

Q_SIGNALS:
    void rootChanged();
    void activeChanged();
    void textChanged();

private:
    void follow();
    void update();

    QPointer<QQuickItem> m_root;
    bool m_active = false;
    QString m_text;
    QTimer m_settle;
    QMetaObject::Connection m_frames;
    QMetaObject::Connection m_window;
};

} // namespace korvantis
