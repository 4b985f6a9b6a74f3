#pragma once

#include "platform/url_opener.h"

#include <QList>

namespace korvantis::test {

// Records what would have been opened and answers as told.
class FakeUrlOpener final : public UrlOpener
{
public:
    struct Opened
    {
        QUrl url;
        UrlOpenMode mode;
    };

    bool answer = true;
    QList<Opened> opened;

    bool canOpen(const QUrl&, UrlOpenMode) const override { return answer; }
    bool open(const QUrl& url, UrlOpenMode mode) override
    {
        opened.append({url, mode});
        return answer;
    }
};

} // namespace korvantis::test
