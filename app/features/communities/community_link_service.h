#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>

Q_MOC_INCLUDE("platform/app_link_source.h")
Q_MOC_INCLUDE("services_context.h")

namespace korvantis {

class AppLinkSource;
class ServicesContext;

// Community links "https://<community link host>/c/<id or slug>" of one context's site host
// (the COMMUNITIES_SITE_HOST setting): building and recognising them, and, given a link source,
// the ids of the links the program is opened with.
class CommunityLinkService : public QObject
{
    Q_OBJECT

public:
    explicit CommunityLinkService(const ServicesContext& services, AppLinkSource* source = nullptr,
                                  QObject* parent = nullptr);

    // The link host in force, lower-cased.
    const QString& host() const { return m_host; }

    QString buildCommunityUrl(const QString& idOrSlug) const;
    // The id or slug of a community link; nothing for any other address.
    std::optional<QString> extractCommunityId(const QUrl& url) const;

    // The id or slug of the link that launched the program, or nothing; answered once.
    std::optional<QString> takeInitialCommunityId();

Q_SIGNALS:
    // The id or slug of each community link the source delivers; other links are dropped.
    void communityIdReceived(const QString& communityId);

private:
    QString m_host;
    QPointer<AppLinkSource> m_source;
};

} // namespace korvantis
