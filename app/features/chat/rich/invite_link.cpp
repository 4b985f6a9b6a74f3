/*
 * Produces the link a community is shared by. request() starts a coroutine that asks the backend,
 * linkFromAnswer() picks the text out of the reply, and _normalizeCommunityInviteLink() reduces
 * that text to an id. The result is built by CommunityLinkService::buildCommunityUrl() in every
 * case, so backend text contributes an id at most and is not passed on as it came. The community
 * id and the services are read when request() runs, so both have to be set before it.
 */
#include "invite_link.h"

#include "data/community_repository.h"
#include "features/communities/community_link_service.h"
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

InviteLink::InviteLink(QObject* parent) : ServicesUser(parent) {}

QString InviteLink::_normalizeCommunityInviteLink(const CommunityLinkService& links,
                                                  const QString& link, const QString& communityId)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return links.buildCommunityUrl(communityId);
    if (const std::optional<QString> id = links.extractCommunityId(url))
        return links.buildCommunityUrl(*id);

    QStringList segments;
    // Splitting "/c/42/" gives "", "c", "42" and ""; dropping the blank pieces leaves "c" and
    // "42", so leading, doubled or trailing slashes don't shift the id's place.
    for (const QString& segment : url.path().split(u'/')) {
        if (!segment.trimmed().isEmpty())
            segments.append(segment);
    }
    if (segments.size() >= 2) {
        // Only the prefix is compared in lower case; the id keeps its own case, and later segments
        // are ignored.
        const QString first = segments.first().toLower();
        if (first == "c"_L1 || first == "community"_L1)
            return links.buildCommunityUrl(segments.at(1));
    }
    return links.buildCommunityUrl(communityId);
}

QString InviteLink::linkFromAnswer(const CommunityLinkService& links, const QJsonValue& answer,
                                   const QString& communityId)
{
    if (answer.isObject()) {
        const QJsonObject object = answer.toObject();
        for (const QString& key : {u"invite_link"_s, u"link"_s, u"url"_s}) {
            const QJsonValue value = object.value(key);
            // A null moves on to the next key, but an empty string ends the search: with
            // invite_link "" and a filled url, the community's own link is used.
            if (value.isUndefined() || value.isNull())
                continue;
            // The first key with a value decides, even when its text is empty.
            const QString text = value.isString() ? value.toString() : value.toVariant().toString();
            if (!text.isEmpty())
                return _normalizeCommunityInviteLink(links, text, communityId);
            break;
        }
    }
    return links.buildCommunityUrl(communityId);
}

// The arguments are taken by value so that the coroutine's own copies outlive the suspension at
// co_await.
QCoro::Task<QString> InviteLink::_getOrCreateInviteLink(ServicesContext services,
                                                        QString communityId)
{
    const CommunityLinkService links(services);
    if (!services.backend())
        co_return links.buildCommunityUrl(communityId);
    const auto answer = co_await CommunityRepository(services.backend()).inviteLink(communityId);
    // A failure is not reported: the community's own link does.
    co_return linkFromAnswer(links, answer ? answer.value() : QJsonValue(), communityId);
}

void InviteLink::request()
{
    // Raising the number first makes the answers of earlier requests stale before the new one
    // starts.
    fetch(++m_generation);
}

QCoro::Task<void> InviteLink::fetch(int generation)
{
    QPointer<InviteLink> self(this);
    const QString link = co_await _getOrCreateInviteLink(m_services, m_communityId);
    // The pointer is tested first, because the object may have been destroyed during the wait and
    // m_generation is read through it.
    if (self && generation == self->m_generation)
        Q_EMIT self->linkReady(link);
}

void InviteLink::copyToClipboard(const QString& link)
{
    if (Clipboard* clipboard = m_services.clipboard())
        clipboard->setText(link);
    else if (QGuiApplication::clipboard())
        QGuiApplication::clipboard()->setText(link);
}

} // namespace korvantis::chat
