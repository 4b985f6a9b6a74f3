#pragma once

#include "platform/app_config.h"
#include "services_context.h"

#include <QHash>
#include <QProcessEnvironment>
#include <QString>

namespace korvantis::test {

// A context whose configuration holds the given settings (by name, e.g. "ITUNES_HOST") and
// nothing from the process environment; no backend. As a holder for the states that take one.
class SettingsContext
{
public:
    explicit SettingsContext(const QHash<QString, QString>& values)
        : m_config(QProcessEnvironment(), values),
          m_holder(ServicesContext(nullptr, nullptr, nullptr, nullptr, nullptr, &m_config))
    {
    }
    SettingsContext(const SettingsContext&) = delete;
    SettingsContext& operator=(const SettingsContext&) = delete;

    const ServicesContext& context() const { return m_holder.context(); }
    ServicesContextHolder* holder() { return &m_holder; }

private:
    AppConfig m_config;
    ServicesContextHolder m_holder;
};

} // namespace korvantis::test
