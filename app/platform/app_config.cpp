/*
 * Resolves a setting by name, stopping at the first source that holds it.
 */
#include "app_config.h"

namespace korvantis {

AppConfig::AppConfig(QProcessEnvironment environment,
                     std::optional<QHash<QString, QString>> envAsset)
    : m_environment(std::move(environment)), m_envAsset(std::move(envAsset))
{
}

QString AppConfig::value(const Setting& setting) const
{
    const QString name = QString::fromLatin1(setting.name);
    // Presence decides, not content: a variable set to an empty string still hides the .env value
    // and the default.
    if (m_environment.contains(name))
        return m_environment.value(name);
    if (m_envAsset && m_envAsset->contains(name))
        return m_envAsset->value(name);
    return QString::fromLatin1(setting.defaultValue);
}

} // namespace korvantis
