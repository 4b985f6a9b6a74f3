#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

namespace korvantis {

class AppLinkSource;
class CommunityIdStream;

// Community links "https://<community link host>/c/<id or slug>": building and recognising
// them, and the ones the program is opened with. Static operations only.
class CommunityLinkService
{
public:
    CommunityLinkService() = delete;

    static QString buildCommunityUrl(const QString& idOrSlug);
    // The id or slug of a community link; nothing for any other address.
    static std::optional<QString> extractCommunityId(const QUrl& url);

    // Emits the id or slug of each community link delivered while it is connected to; other
    // links are dropped.
    static CommunityIdStream& communityIdStream();
    // The id or slug of the link that launched the program, or nothing.
    static QCoro::Task<std::optional<QString>> getInitialCommunityId();

    // The link host in force (the COMMUNITIES_SITE_HOST setting, lower-cased).
    static QString communityLinkHost();
    // Tests: replaces the host and the link source (nullptr restores the defaults).
    static void overrideForTests(std::optional<QString> host, AppLinkSource* source);
};

// The object behind CommunityLinkService::communityIdStream().
class CommunityIdStream : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void communityIdReceived(const QString& communityId);
};

} // namespace korvantis
