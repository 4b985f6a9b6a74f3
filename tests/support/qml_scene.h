#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace korvantis {
class ServicesContextHolder;
}

namespace korvantis::test {

// A route stack under a window-sized root that feeds Ui its size, as the program's window does;
// `page` (a path below qrc:/qt/qml/Korvantis/) is pushed with `properties` (a QML object
// literal; the scene's context is added as `services`) over a blank first page so that the
// screen can close itself.
QByteArray routeScene(const QString& page, const QString& properties);

class MessageCollector;

// The context scenes hand to their screens when none is given: the test's application sets its
// own while it lives (none: null).
void setDefaultSceneServices(ServicesContextHolder* services);

// A QML snippet (written after the QtQuick, QtQuick.Controls and Korvantis imports) whose root
// item fills a shown window of the given size. Every QML warning is kept in warnings() and, when
// a collector is given, added to it as well. The snippet hands `sceneServices` (the given
// context, else the default) to the screens it makes, as an opener would.
class QmlScene
{
public:
    explicit QmlScene(const QByteArray& qml, QSize size = {400, 800},
                      MessageCollector* collector = nullptr,
                      ServicesContextHolder* services = nullptr);
    ~QmlScene();
    QmlScene(const QmlScene&) = delete;
    QmlScene& operator=(const QmlScene&) = delete;

    QQuickItem* root() const { return m_root.get(); }
    QQuickWindow& window() { return m_window; }
    const QStringList& warnings() const { return m_warnings; }

    // A QObject child of the root by object name.
    template <typename T = QObject> T* find(const QString& name) const
    {
        return m_root->findChild<T*>(name);
    }
    // Items made by Repeaters and inline components are reachable only through the item tree.
    QQuickItem* item(const QString& name) const;
    QList<QQuickItem*> items(const QString& name) const;

    // The centre of an item in window coordinates.
    QPoint centre(const QQuickItem* item) const;
    void click(const QQuickItem* item);
    // Saves the window as <name>-<width>x<height>.png into $KORVANTIS_SCREENS_DIR when that is
    // set (for looking at the screens).
    void shoot(const QString& name);

private:
    QStringList m_warnings;
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_root;
};

// The first item named `name` in the item tree below `item` (itself included), depth first.
QQuickItem* findItem(QQuickItem* item, const QString& name);
// The visible item with the object name below `from` (itself included); hidden branches are
// skipped.
QQuickItem* visibleBelow(QQuickItem* from, const QString& name);

// Waits until no item below `root` (itself included) that `counts` accepts (none given: every
// item) moves within root, resizes, shows or hides: the same in three looks in a row, each after
// a painted frame or 100 ms without one. False when one still changes at the deadline.
bool waitForRest(QQuickItem* root, const std::function<bool(QQuickItem*)>& counts = {},
                 int timeoutMs = 5000);

} // namespace korvantis::test
