#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <optional>

namespace korvantis {

// What a link preview may cost. The defaults are the program's; tests shorten the time and
// open loopback for a fixture server on 127.0.0.1.
struct LinkFetchLimits
{
    std::chrono::milliseconds timeout{5000}; // the whole fetch, look-ups and redirects included
    qint64 maxBodyBytes = 1024 * 1024;
    int maxRedirects = 5;
    // Loopback addresses are refused unless this is set; private ones always are.
    bool allowLoopback = false;
};

// Fetches a web page for a link preview and reads its title, description and og:image. Only
// http(s) pages on public addresses are fetched: the host is resolved and every address it
// has is checked before each request, redirects included. Never fails: every problem answers
// nothing and logs "Link fetch error: " with the reason.
class LinkMetadataFetcher
{
public:
    explicit LinkMetadataFetcher(LinkFetchLimits limits = {});

    // The link metadata map (see links::parseLinkMetadata) of the page at `url`.
    QCoro::Task<std::optional<QVariantMap>> fetch(QString url) const;

private:
    LinkFetchLimits m_limits;
};

} // namespace korvantis
