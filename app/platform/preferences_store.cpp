/*
 * Forwards reads and writes to one owned QSettings object, bound by the constructor to the
 * application's own store or to a given INI file.
 */
#include "preferences_store.h"

namespace korvantis {

PreferencesStore::PreferencesStore() : m_settings(std::make_unique<QSettings>()) {}

PreferencesStore::PreferencesStore(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

QVariant PreferencesStore::value(const QString& key, const QVariant& fallback) const
{
    return m_settings->value(key, fallback);
}

bool PreferencesStore::boolValue(const QString& key, bool fallback) const
{
    // An INI file gives text back, which QVariant converts: "false" and "0" read as false.
    return m_settings->value(key, fallback).toBool();
}

QString PreferencesStore::stringValue(const QString& key, const QString& fallback) const
{
    return m_settings->value(key, fallback).toString();
}

void PreferencesStore::setValue(const QString& key, const QVariant& value)
{
    m_settings->setValue(key, value);
}

void PreferencesStore::remove(const QString& key)
{
    // QSettings also removes the keys below this one: removing "a" drops "a/b" too.
    m_settings->remove(key);
}

bool PreferencesStore::contains(const QString& key) const
{
    return m_settings->contains(key);
}

void PreferencesStore::sync()
{
    m_settings->sync();
}

} // namespace korvantis
