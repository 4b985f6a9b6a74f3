#pragma once

#include <QObject>

namespace korvantis {

// The process-wide theme mode. It starts dark at every start and is never stored.
class ThemeNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ThemeMode mode READ mode NOTIFY modeChanged)

public:
    enum class ThemeMode { Dark, Light, System };
    Q_ENUM(ThemeMode)

    using QObject::QObject;

    ThemeMode mode() const { return m_mode; }

    // Dark becomes light; light and system become dark. Answers the new mode.
    Q_INVOKABLE korvantis::ThemeNotifier::ThemeMode toggle();
    void setMode(ThemeMode mode);

Q_SIGNALS:
    void modeChanged(korvantis::ThemeNotifier::ThemeMode mode);

private:
    ThemeMode m_mode = ThemeMode::Dark;
};

} // namespace korvantis
