#include "features/files/file_chooser_look.h"

#include <QColor>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

namespace korvantis {

namespace {

QObject* paletteOf(QObject* control)
{
    return control ? control->property("palette").value<QObject*>() : nullptr;
}

QQuickItem* findShownInheriting(QQuickItem* item, const char* className)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->inherits(className))
        return item;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findShownInheriting(child, className))
            return found;
    }
    return nullptr;
}

// The open file dialog's path bar among the window's popups.
QQuickItem* shownPathBar(QQuickWindow* window)
{
    if (!window)
        return nullptr;
    const QList<QQuickItem*> layers = window->contentItem()->childItems();
    for (QQuickItem* layer : layers) {
        if (!layer->inherits("QQuickOverlay"))
            continue;
        if (QQuickItem* bar = findShownInheriting(layer, "QQuickFolderBreadcrumbBar"))
            return bar;
    }
    return nullptr;
}

// The stock row puts the file's size at the start and its date at the end of a strip as wide as
// the filter box, which a narrow window shrinks until the two overlap: the strip takes the row's
// own width instead.
void widenDetails(QQuickItem* row)
{
    if (!row || !row->objectName().startsWith(u"fileDialogDelegate"))
        return;
    const auto fit = [row] {
        row->setProperty("fileDetailRowWidth",
                         row->width() - row->property("rightPadding").toReal());
    };
    fit();
    if (row->property("korvantisWidened").toBool())
        return;
    row->setProperty("korvantisWidened", true);
    QObject::connect(row, &QQuickItem::widthChanged, row, fit);
}

void widenRows(QQuickItem* rows)
{
    const QList<QQuickItem*> children = rows->childItems();
    for (QQuickItem* row : children)
        widenDetails(row);
}

// The file list of the drawn dialog: the stock filter matches extensions case by case, so
// "photo.PNG" was hidden under "Images (*.png)"; rows are mended as the list makes them.
void mendFileList(QObject* drawn)
{
    auto* list = drawn->property("contentItem").value<QQuickItem*>();
    if (!list || list->objectName() != u"fileDialogListView")
        return;
    if (QObject* model = list->property("model").value<QObject*>())
        model->setProperty("caseSensitive", false);
    auto* rows = list->property("contentItem").value<QQuickItem*>();
    if (!rows)
        return;
    widenRows(rows);
    if (rows->property("korvantisWidened").toBool())
        return;
    rows->setProperty("korvantisWidened", true);
    QObject::connect(rows, &QQuickItem::childrenChanged, rows, [rows] { widenRows(rows); });
}

} // namespace

bool FileChooserLook::apply(QObject* dialog) const
{
    // The drawn dialog is a popup in the window's overlay; its path bar is declared in the
    // dialog's own document, whose context object is the dialog.
    QQuickItem* pathBar =
        shownPathBar(dialog ? dialog->property("parentWindow").value<QQuickWindow*>() : nullptr);
    QQmlContext* context = pathBar ? qmlContext(pathBar) : nullptr;
    QObject* drawn = context ? context->contextObject() : nullptr;
    if (!drawn || !drawn->inherits("QQuickDialog"))
        return false;
    mendFileList(drawn);
    QObject* palette = paletteOf(drawn);
    QObject* pathPalette = paletteOf(pathBar);
    auto* fill = pathBar->property("background").value<QQuickItem*>();
    if (!palette || !pathPalette || !fill)
        return false;

    const QColor text = palette->property("text").value<QColor>();
    palette->setProperty("highlightedText", text);
    fill->setProperty("color", palette->property("base"));
    // Folder names are flat buttons (windowText), the up arrow a tool button (buttonText), the
    // separators and the frame take the button colour.
    pathPalette->setProperty("windowText", text);
    pathPalette->setProperty("buttonText", text);
    pathPalette->setProperty("button", palette->property("dark"));
    // The up arrow has no text, so screen readers had nothing to call it: a text they read,
    // kept off the drawn button.
    if (auto* up = pathBar->property("upButton").value<QQuickItem*>()) {
        up->setProperty("display", 0); // AbstractButton.IconOnly
        up->setProperty("text", QStringLiteral("Up one folder"));
    }
    return true;
}

} // namespace korvantis
