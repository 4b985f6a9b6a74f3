#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <optional>

namespace korvantis {

// The key-value environment file shipped beside the program (".env").
// Lines are KEY=VALUE; blank lines and lines starting with '#' are skipped; an optional
// "export " prefix is accepted; values may be single-quoted (taken literally) or
// double-quoted (\n, \t, \" and \\ escapes); an unquoted value ends at " #".
class EnvAsset
{
public:
    struct LoadResult
    {
        std::optional<QHash<QString, QString>> values; // none when the file could not be used
        QString error;                                 // why, when there are no values
    };

    // A missing, unreadable or empty file yields no values and an error text.
    static LoadResult load(const QString& path);
    static QHash<QString, QString> parse(QStringView text);
};

} // namespace korvantis
