#include "control_overlaps.h"

#include "control_names.h"
#include "wait_still.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <utility>

using namespace Qt::StringLiterals;

namespace korvantis::test {
namespace {

// The part of the item's box that shows in the window, in scene coordinates.
QRectF shownBox(QQuickItem* item, const QQuickWindow* window)
{
    QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    box = box.intersected(QRectF(QPointF(), window->size()));
    for (QQuickItem* above = item->parentItem(); above; above = above->parentItem()) {
        if (above->clip())
            box = box.intersected(
                above->mapRectToScene(QRectF(0, 0, above->width(), above->height())));
    }
    return box;
}

// A vertical list holding `item` that can still scroll on and does not hold `other`.
bool scrollsOutFromUnder(QQuickItem* item, QQuickItem* other)
{
    for (QQuickItem* above = item->parentItem(); above; above = above->parentItem()) {
        if (!above->inherits("QQuickFlickable") || above->isAncestorOf(other))
            continue;
        const bool scrolls =
            above->property("contentHeight").toReal() > above->height() + 1 &&
            above->property("flickableDirection").toInt() != 1; // 1: horizontal only
        if (scrolls && !above->property("atYEnd").toBool())
            return true;
    }
    return false;
}

// Where the item is painted among the others: per level from the window's root down, its z
// and its place among its siblings. A later key paints over an earlier one.
QList<std::pair<qreal, qsizetype>> paintKey(QQuickItem* item)
{
    QList<std::pair<qreal, qsizetype>> key;
    for (; item->parentItem(); item = item->parentItem())
        key.prepend({item->z(), item->parentItem()->childItems().indexOf(item)});
    return key;
}

// One box wholly on another many times its size both ways (a button over a page-wide tap
// area) is seen on what it sits on; the rest of that is reached around it.
bool liesOnBackdrop(const QRectF& upper, const QRectF& lower, qreal slack)
{
    return lower.adjusted(-slack, -slack, slack, slack).contains(upper) &&
           lower.width() >= 3 * upper.width() && lower.height() >= 3 * upper.height();
}

// A vertical list holding `item`, other than one holding `floating` too.
bool scrollsUnder(QQuickItem* item, QQuickItem* floating)
{
    for (QQuickItem* above = item->parentItem(); above; above = above->parentItem()) {
        if (above->inherits("QQuickFlickable") && !above->isAncestorOf(floating) &&
            above->property("flickableDirection").toInt() != 1) // 1: horizontal only
            return true;
    }
    return false;
}

QString describe(QQuickItem* item, const QRectF& box)
{
    QString name = accessibleNameOf(item);
    if (name.isEmpty())
        name = item->property("text").toString();
    return u"%1 \"%2\" '%3' at %4,%5 %6x%7"_s
        .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName(),
             name.left(40))
        .arg(qRound(box.x()))
        .arg(qRound(box.y()))
        .arg(qRound(box.width()))
        .arg(qRound(box.height()));
}

} // namespace

bool waitForControlsAtRest(QQuickWindow* window, int timeoutMs)
{
    const auto look = [window] {
        QList<std::pair<QQuickItem*, QRectF>> controls;
        for (QQuickItem* control : usableControls(window))
            controls.append({control, shownBox(control, window)});
        return controls;
    };
    return waitUntilStill(window, look, timeoutMs);
}

QStringList overlappingControls(QQuickWindow* window)
{
    // A sliver along an edge (anti-aliased borders, rounding) covers nothing a person aims at.
    constexpr qreal Slack = 2;
    const QList<QQuickItem*> controls = usableControls(window);
    QList<QRectF> boxes;
    QList<QList<std::pair<qreal, qsizetype>>> paintKeys;
    for (QQuickItem* control : controls) {
        boxes.append(shownBox(control, window));
        paintKeys.append(paintKey(control));
    }
    QStringList faults;
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            QQuickItem* a = controls[i];
            QQuickItem* b = controls[j];
            const QRectF common = boxes[i].intersected(boxes[j]);
            if (common.width() <= Slack || common.height() <= Slack || a->isAncestorOf(b) ||
                b->isAncestorOf(a) || scrollsOutFromUnder(a, b) || scrollsOutFromUnder(b, a))
                continue;
            const bool aOnTop = paintKeys[j] < paintKeys[i];
            if (liesOnBackdrop(aOnTop ? boxes[i] : boxes[j], aOnTop ? boxes[j] : boxes[i], Slack))
                continue;
            faults.append(describe(a, boxes[i]) + u" and "_s + describe(b, boxes[j]) +
                          u" cover each other"_s);
        }
    }
    return faults;
}

QStringList controlsUnder(QQuickWindow* window, QQuickItem* floating, Passing passing)
{
    constexpr qreal Slack = 2; // as above
    const QRectF over = shownBox(floating, window);
    QStringList faults;
    if (over.isEmpty())
        return faults;
    for (QQuickItem* control : usableControls(window)) {
        if (control == floating || floating->isAncestorOf(control) ||
            control->isAncestorOf(floating))
            continue;
        const QRectF box = shownBox(control, window);
        const QRectF common = over.intersected(box);
        if (common.width() <= Slack || common.height() <= Slack ||
            liesOnBackdrop(over, box, Slack) ||
            (passing == Passing::ContentScrollsBy && scrollsUnder(control, floating)))
            continue;
        faults.append(describe(control, box) + u" lies under "_s + describe(floating, over));
    }
    return faults;
}

} // namespace korvantis::test
