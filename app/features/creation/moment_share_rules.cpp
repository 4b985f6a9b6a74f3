#include "features/creation/moment_share_rules.h"

#include <QVariantMap>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvantis::sharerules {

int effectiveUnlockLimit(bool monetize, int count)
{
    return monetize ? std::clamp(count, 1, 5) : 0;
}

QVariantList publishedLinks(const QVariantList& entries)
{
    QVariantList links;
    for (const QVariant& entry : entries) {
        const QVariantMap map = entry.toMap();
        const QString url = map.value(u"url"_s).toString().trimmed();
        if (url.isEmpty())
            continue;
        const QString title = map.value(u"title"_s).toString().trimmed();
        links.append(
            QVariantMap{{u"title"_s, title.isEmpty() ? url : title},
                        {u"url"_s, url.startsWith(u"http"_s) ? url : u"https://"_s + url}});
    }
    return links;
}

QStringList publishedPollOptions(const QStringList& options)
{
    QStringList out;
    for (const QString& option : options) {
        if (!option.trimmed().isEmpty())
            out.append(option.trimmed());
    }
    return out;
}

QString dropLabel(int fileCount, bool uploading)
{
    if (uploading)
        return u"Dropping..."_s;
    return fileCount > 0 ? u"Drop (%1)"_s.arg(fileCount) : u"Drop "_s;
}

} // namespace korvantis::sharerules
