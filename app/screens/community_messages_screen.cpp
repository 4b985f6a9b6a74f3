#include "screens/community_messages_screen.h"

#include "screens/chat/chat_logging.h"
#include "screens/chat/chat_repository.h"
#include "screens/chat/chat_rows.h"
#include "screens/chat/chat_timeline.h"
#include "screens/chat/send_permission_loader.h"
#include "screens/chat/sender_directory.h"
#include "services/auth_service.h"
#include "utils/row_values.h"

using namespace Qt::StringLiterals;

namespace korvantis {

CommunityMessagesScreenState::CommunityMessagesScreenState(QObject* parent) : QObject(parent)
{
    m_permissionRecheck.setSingleShot(true);
    m_permissionRecheck.setInterval(PermissionRecheckMs);
}

CommunityMessagesScreenState::~CommunityMessagesScreenState()
{
    close();
}

void CommunityMessagesScreenState::setServices(ServicesContext services,
                                               std::shared_ptr<chat::ChatRepository> repository)
{
    m_services = std::move(services);
    m_repository = std::move(repository);
    m_servicesSet = true;
}

QString CommunityMessagesScreenState::me() const
{
    const QString given = textValue(m_profileId).trimmed();
    if (!given.isEmpty())
        return given;
    return m_repository ? m_repository->sessionUserId() : QString();
}

chat::ChatTimelineModel* CommunityMessagesScreenState::messages() const
{
    return m_timeline ? m_timeline->model() : nullptr;
}

QString CommunityMessagesScreenState::subtitle() const
{
    const QString slug = textValue(m_communitySlug);
    const int live = m_senders ? m_senders->liveMemberCount() : 0;
    const int count = live >= 1 ? live : m_memberCount;
    return (slug.isEmpty() ? u"community"_s : slug) + u" • "_s + chat::compactMembers(count) +
           u" members"_s;
}

void CommunityMessagesScreenState::clearSelection()
{
    if (!m_selectionMode && m_selectedCount == 0)
        return;
    m_selectionMode = false;
    m_selectedCount = 0;
    Q_EMIT selectionChanged();
}

void CommunityMessagesScreenState::start()
{
    if (m_started || m_closed)
        return;
    m_started = true;
    if (!m_servicesSet)
        m_services = ServicesContext::ofApplication();
    if (!m_repository)
        m_repository = std::make_shared<chat::ChatRepository>(m_services);
    if (!m_tracker)
        m_tracker = &NotificationVisibilityTracker::instance();

    const auto meOf = [this] { return me(); };
    const ServicesContext services = m_services;
    m_timeline = new chat::ChatTimeline(m_communityId,
                                        {m_repository, services.preferences(), meOf,
                                         [services] {
                                             return chat::ChatClock{
                                                 services.now().toMSecsSinceEpoch(),
                                                 services.now().toLocalTime().offsetFromUtc()};
                                         }},
                                        this);
    m_senders = new chat::SenderDirectory(m_communityId, m_repository, this);
    m_permission =
        new chat::SendPermissionLoader(m_communityId,
                                       {m_repository, meOf,
                                        [services]() -> QCoro::Task<QString> {
                                            const auto id =
                                                co_await AuthService::getInstallationId(services);
                                            co_return id.ok() ? id.value() : QString();
                                        }},
                                       this);
    connect(m_timeline, &chat::ChatTimeline::rowsShown, m_senders,
            [senders = m_senders](const QList<QVariantMap>& rows) { senders->hydrate(rows); });
    connect(m_senders, &chat::SenderDirectory::factsChanged, this,
            &CommunityMessagesScreenState::subtitleChanged);
    connect(this, &CommunityMessagesScreenState::openerChanged, this,
            &CommunityMessagesScreenState::subtitleChanged);
    connect(&m_permissionRecheck, &QTimer::timeout, m_permission,
            [permission = m_permission] { permission->check(); });
    Q_EMIT startedChanged();

    if (!m_repository->hasBackend()) {
        // Running without a backend (it was never configured): what the cache holds, no more.
        qCInfo(lcChat) << "no backend client: the chat shows its cached rows only";
        m_timeline->paintCached();
        return;
    }
    m_presenceSet = true;
    // The order matters: presence first, then the reads, then the timeline and its sync.
    m_tracker->setActiveCommunityChat(m_communityId);
    m_senders->preloadMembers();
    m_permission->check();
    m_permissionRecheck.start();
    m_senders->loadMemberCount(m_memberCount);
    m_senders->loadVerification();
    m_timeline->paintCached();
    m_timeline->loadFirstPage();
    m_timeline->startSync([permission = m_permission] {
        return permission->checked() && !permission->hasLeftCommunity();
    });
}

void CommunityMessagesScreenState::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (!m_started)
        return;
    if (m_tracker && m_presenceSet)
        m_tracker->clearActiveCommunityChat(m_communityId);
    m_timeline->close();
    m_permissionRecheck.stop();
    m_permission->close();
    m_senders->close();
}

} // namespace korvantis
