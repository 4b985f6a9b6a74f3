#include "qml_scene.h"

#include "message_collector.h"
#include "services_context.h"
#include "wait_still.h"

#include <QDir>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace korvantis::test {

namespace {

QPointer<ServicesContextHolder> s_defaultServices;

void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found)
{
    if (item->objectName() == name)
        found.append(item);
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        collect(child, name, found);
}
} // namespace

void setDefaultSceneServices(ServicesContextHolder* services)
{
    s_defaultServices = services;
}

QByteArray routeScene(const QString& page, const QString& properties)
{
    return uR"(
Item {
    id: root
    Binding { target: Ui; property: "windowWidth"; value: root.width }
    Binding { target: Ui; property: "windowHeight"; value: root.height }
    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        initialItem: Item {}
        Component.onCompleted: stack.push("qrc:/qt/qml/Korvantis/%1",
                                          Object.assign({ services: sceneServices }, %2),
                                          StackView.Immediate)
    }
}
)"_s.arg(page, properties)
        .toUtf8();
}

QmlScene::QmlScene(const QByteArray& qml, QSize size, MessageCollector* collector,
                   ServicesContextHolder* services)
{
    m_engine.addImportPath(u"qrc:/qt/qml"_s);
    m_engine.rootContext()->setContextProperty(
        u"sceneServices"_s, QVariant::fromValue(services ? services : s_defaultServices.data()));
    m_engine.setOutputWarningsToStandardError(false);
    QObject::connect(&m_engine, &QQmlEngine::warnings, &m_engine,
                     [this, collector](const QList<QQmlError>& errors) {
                         for (const QQmlError& error : errors) {
                             m_warnings.append(error.toString());
                             if (collector)
                                 collector->add(error.toString());
                         }
                     });
    QQmlComponent component(&m_engine);
    component.setData("import QtQuick\nimport QtQuick.Controls\nimport Korvantis\n" + qml,
                      QUrl(u"qrc:/scene.qml"_s));
    m_root.reset(qobject_cast<QQuickItem*>(component.create()));
    if (!m_root) {
        qWarning("%s", qPrintable(component.errorString()));
        return;
    }
    m_window.resize(size);
    m_root->setParentItem(m_window.contentItem());
    m_root->setSize(m_window.size());
    m_window.show();
    if (!QTest::qWaitForWindowExposed(&m_window))
        qWarning("window not exposed");
}

// The root goes first, while the engine and the window it refers to still exist.
QmlScene::~QmlScene()
{
    m_root.reset();
}

QQuickItem* QmlScene::item(const QString& name) const
{
    return findItem(m_root.get(), name);
}

QList<QQuickItem*> QmlScene::items(const QString& name) const
{
    QList<QQuickItem*> found;
    collect(m_root.get(), name, found);
    return found;
}

QPoint QmlScene::centre(const QQuickItem* item) const
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void QmlScene::click(const QQuickItem* item)
{
    QTest::mouseClick(&m_window, Qt::LeftButton, {}, centre(item));
}

void QmlScene::shoot(const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANTIS_SCREENS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const QSize size = m_window.size();
    m_window.grabWindow().save(
        QDir(dir).filePath(u"%1-%2x%3.png"_s.arg(name).arg(size.width()).arg(size.height())));
}

QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

QQuickItem* visibleBelow(QQuickItem* from, const QString& name)
{
    if (!from || !from->isVisible())
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem* child : from->childItems()) {
        if (QQuickItem* found = visibleBelow(child, name))
            return found;
    }
    return nullptr;
}

bool waitForRest(QQuickItem* root, const std::function<bool(QQuickItem*)>& counts, int timeoutMs)
{
    struct Look
    {
        QQuickItem* item;
        QRectF box;
        bool visible;
        bool operator==(const Look&) const = default;
    };
    QList<Look> looks;
    const std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (!counts || counts(item))
            looks.append({item, item->mapRectToItem(root, QRectF(QPointF(), item->size())),
                          item->isVisible()});
        const QList<QQuickItem*> children = item->childItems();
        for (QQuickItem* child : children)
            visit(child);
    };
    const auto look = [&] {
        looks.clear();
        visit(root);
        return looks;
    };
    return waitUntilStill(root->window(), look, timeoutMs);
}

} // namespace korvantis::test
