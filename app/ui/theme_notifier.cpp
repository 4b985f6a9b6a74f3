#include "theme_notifier.h"

namespace korvantis {

ThemeNotifier::ThemeMode ThemeNotifier::toggle()
{
    setMode(m_mode == ThemeMode::Dark ? ThemeMode::Light : ThemeMode::Dark);
    return m_mode;
}

void ThemeNotifier::setMode(ThemeMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged(m_mode);
}

} // namespace korvantis
