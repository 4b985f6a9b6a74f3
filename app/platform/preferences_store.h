#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>

namespace korvantis {

// The preferences store: small non-secret flags, kept by QSettings in the native format.
class PreferencesStore
{
public:
    // The user's store (organisation and application names of the running application).
    PreferencesStore();
    // A store in a given file (INI format), for tests and tools.
    explicit PreferencesStore(const QString& iniPath);

    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    bool boolValue(const QString& key, bool fallback = false) const;
    QString stringValue(const QString& key, const QString& fallback = {}) const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    bool contains(const QString& key) const;
    void sync();

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace korvantis
