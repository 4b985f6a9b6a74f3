#include "features/files/file_chooser_look.h"

#include "ui/layout_metrics.h"

#include <QColor>
#include <QMetaMethod>
#include <QPointer>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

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

// Runs `run` whenever `property` of `object` changes, for as long as `owner` lives: for the
// drawn dialog's types, which are private to Qt and so have no signals to connect to by name.
class PropertyWatch : public QObject
{
    Q_OBJECT

public:
    PropertyWatch(QObject* object, const char* property, std::function<void()> run, QObject* owner)
        : QObject(owner), m_run(std::move(run))
    {
        const QMetaObject* meta = object->metaObject();
        const QMetaMethod notify = meta->property(meta->indexOfProperty(property)).notifySignal();
        connect(object, notify, this, metaObject()->method(metaObject()->indexOfSlot("changed()")));
    }

public Q_SLOTS:
    void changed() { m_run(); }

private:
    std::function<void()> m_run;
};

// Room kept between the dialog and the edges of the area it is centred in.
constexpr qreal PlacementMargin = 12;

// Keeps the drawn dialog centred on `area` (the pane of the wide shell the chooser belongs to,
// else the window) and no larger than it. Qt centres it in the window, which in the wide shell
// put a chooser of the left pane across the divider.
void placeIn(QObject* drawn, QQuickItem* area)
{
    // Each opening replaces the last one's watches.
    const QString name = u"korvantisPlacement"_s;
    delete drawn->findChild<QObject*>(name, Qt::FindDirectChildrenOnly);
    if (!area)
        return;
    auto* placement = new QObject(drawn);
    placement->setObjectName(name);
    drawn->setProperty("parent", QVariant::fromValue(area));
    if (auto* anchors = drawn->property("anchors").value<QObject*>())
        anchors->setProperty("centerIn", QVariant::fromValue(area));
    const auto fit = [drawn, area = QPointer<QQuickItem>(area)] {
        if (!area)
            return;
        const auto room = [](qreal wanted, qreal available) {
            return std::max(0.0, std::min(wanted, available - 2 * PlacementMargin));
        };
        drawn->setProperty("width", room(drawn->property("implicitWidth").toReal(), area->width()));
        drawn->setProperty("height",
                           room(drawn->property("implicitHeight").toReal(), area->height()));
    };
    for (const char* size : {"width", "height"})
        new PropertyWatch(area, size, fit, placement);
    for (const char* size : {"implicitWidth", "implicitHeight"})
        new PropertyWatch(drawn, size, fit, placement);
    fit();
}

void setLayout(QQuickItem* item, const char* name, const QVariant& value)
{
    QQmlProperty(item, QString::fromLatin1(name), qmlContext(item)).write(value);
}

// The stock footer puts the filter between its label and the buttons, which leave it a sliver
// in a narrow dialog ("Imag"): the buttons take a row of their own under it, and a filter
// longer than its box wraps rather than being cut.
void unfoldFooter(QObject* drawn)
{
    auto* footer = drawn->property("footer").value<QQuickItem*>();
    if (!footer || footer->childItems().isEmpty())
        return;
    QQuickItem* grid = footer->childItems().constFirst();
    if (!grid->inherits("QQuickGridLayout") || grid->property("korvantisUnfolded").toBool())
        return;
    grid->setProperty("korvantisUnfolded", true);
    const QList<QQuickItem*> cells = grid->childItems();
    for (QQuickItem* cell : cells) {
        if (cell->inherits("QQuickComboBox")) {
            setLayout(cell, "Layout.rightMargin", 20);
            if (auto* text = cell->property("contentItem").value<QQuickItem*>()) {
                text->setProperty("wrapMode", 4); // TextInput.Wrap
                // The box grows to the lines; its text field does not say it needs more.
                const auto grow = [cell, text] {
                    const auto padding = [](QQuickItem* item) {
                        return item->property("topPadding").toReal() +
                               item->property("bottomPadding").toReal();
                    };
                    const qreal lines = text->property("contentHeight").toReal();
                    setLayout(
                        cell, "Layout.preferredHeight",
                        std::max(cell->implicitHeight(), lines + padding(text) + padding(cell)));
                };
                new PropertyWatch(text, "contentHeight", grow, text);
                grow();
            }
        } else if (cell->inherits("QQuickTextField")) {
            setLayout(cell, "Layout.rightMargin", 20);
        } else if (cell->inherits("QQuickDialogButtonBox")) {
            setLayout(cell, "Layout.row", 2);
            setLayout(cell, "Layout.column", 0);
            setLayout(cell, "Layout.columnSpan", 2);
            setLayout(cell, "Layout.alignment", int(Qt::AlignRight | Qt::AlignVCenter));
        }
    }
    grid->setProperty("columns", 2);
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
    unfoldFooter(drawn);
    auto* area = LayoutMetrics::paneUnder(dialog);
    placeIn(drawn, area ? area : drawn->property("parent").value<QQuickItem*>());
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

#include "file_chooser_look.moc"
