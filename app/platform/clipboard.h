#pragma once

#include <QString>

namespace korvantis {

// The system clipboard (text only).
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    virtual QString text() const;
    virtual void setText(const QString& text);
};

} // namespace korvantis
