#include "shell_pane.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace korvantis {

ShellPane* ShellPane::qmlAttachedProperties(QObject* object)
{
    return new ShellPane(object);
}

ShellPane* ShellPane::of(QQuickItem* item)
{
    // Asked without making one: an item the shell never marked has none.
    auto* pane = qobject_cast<ShellPane*>(qmlAttachedPropertiesObject<ShellPane>(item, false));
    return pane && pane->isPane() ? pane : nullptr;
}

void ShellPane::setIsPane(bool isPane)
{
    if (m_isPane == isPane)
        return;
    m_isPane = isPane;
    Q_EMIT isPaneChanged();
}

void ShellPane::setFootHeight(double footHeight)
{
    if (m_footHeight == footHeight)
        return;
    m_footHeight = footHeight;
    Q_EMIT footHeightChanged();
}

} // namespace korvantis
