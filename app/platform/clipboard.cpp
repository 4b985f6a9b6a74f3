/*
 * Passes text to and from the system clipboard through QGuiApplication, which must exist first.
 */
#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace korvantis {

QString Clipboard::text() const
{
    return QGuiApplication::clipboard()->text();
}

void Clipboard::setText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace korvantis
