#include "accessible_names.h"

#include <QFont>
#include <QQuickItem>
#include <QRegularExpression>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvantis {
namespace {

struct Heading
{
    QString text;
    double size = 0;
};

double typeSize(const QQuickItem* text)
{
    const QFont font = text->property("font").value<QFont>();
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
}

QString plainText(const QQuickItem* text)
{
    static const QRegularExpression tag(u"<[^>]*>"_s);
    QString plain = text->property("text").toString();
    if (text->property("textFormat").toInt() != Qt::PlainText)
        plain.remove(tag);
    return plain.simplified();
}

bool saysSomething(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

void collect(const QQuickItem* item, Heading& best)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    // A button's or field's text says what it does, not what the panel is.
    if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextInput") ||
        item->inherits("QQuickTextEdit"))
        return;
    if (item->inherits("QQuickText")) {
        const QString text = plainText(item);
        const double size = typeSize(item);
        if (saysSomething(text) && size > best.size)
            best = {text, size};
    }
    const QList<QQuickItem*> children = item->childItems();
    for (const QQuickItem* child : children)
        collect(child, best);
}

} // namespace

QString AccessibleNames::headingOf(QQuickItem* root)
{
    Heading best;
    if (root)
        collect(root, best);
    return best.text;
}

} // namespace korvantis
