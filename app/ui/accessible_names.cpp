#include "accessible_names.h"

#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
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

PanelHeading::PanelHeading(QObject* parent) : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(150);
    connect(&m_settle, &QTimer::timeout, this, &PanelHeading::update);
}

void PanelHeading::setRoot(QQuickItem* root)
{
    if (m_root == root)
        return;
    m_root = root;
    Q_EMIT rootChanged();
    follow();
}

void PanelHeading::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    follow();
}

void PanelHeading::follow()
{
    disconnect(m_frames);
    disconnect(m_window);
    m_settle.stop();
    if (!m_active || !m_root)
        return;
    // A panel moved to another window (or shown in none yet) is followed there.
    m_window = connect(m_root, &QQuickItem::windowChanged, this, &PanelHeading::follow);
    if (QQuickWindow* window = m_root->window())
        m_frames = connect(window, &QQuickWindow::afterAnimating, this, [this] {
            if (!m_settle.isActive())
                m_settle.start();
        });
    update();
}

void PanelHeading::update()
{
    const QString text = m_root ? AccessibleNames::headingOf(m_root) : QString();
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

} // namespace korvantis
