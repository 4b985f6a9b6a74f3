#include "features/forward/message_forward_screen.h"

#include "utils/logging.h"
#include "utils/row_values.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis {

MessageForwardScreenState::MessageForwardScreenState(QObject* parent)
    : ServicesUser(parent),
      m_model({
          {"name", [](const QVariantMap& row) { return row.value(u"name"_s); }},
          {"slug", [](const QVariantMap& row) { return row.value(u"slug"_s); }},
          {"avatarUrl", [](const QVariantMap& row) { return row.value(u"avatar_url"_s); }},
          {"initial",
           [](const QVariantMap& row) {
               const QString name = textOf(row, u"name"_s);
               return name.isEmpty() ? u"C"_s : name.left(1).toUpper();
           }},
          {"selected",
           [this](const QVariantMap& row) { return m_selectedIds.contains(textOf(row, u"id"_s)); }},
      })
{
}

MessageForwardScreenState::~MessageForwardScreenState() = default;

void MessageForwardScreenState::setServices(ServicesContext services)
{
    m_services = std::move(services);
}

void MessageForwardScreenState::setPayload(const QVariantMap& payload)
{
    if (payload == m_payloadMap)
        return;
    m_payloadMap = payload;
    m_payload = forward::payloadFrom(payload);
    Q_EMIT payloadChanged();
}

void MessageForwardScreenState::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    m_query = text.trimmed().toLower();
    _applyFilter();
    Q_EMIT queryChanged();
}

QString MessageForwardScreenState::forwardLabel() const
{
    return u"Forward to "_s + forward::communityCount(selectedCount());
}

bool MessageForwardScreenState::hasPreview() const
{
    return !m_payload.messageText.isEmpty() || !forward::mediaOf(m_payload).isEmpty();
}

QString MessageForwardScreenState::previewText() const
{
    return forward::bannerText(m_payload.messageText);
}

void MessageForwardScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    _loadCommunities();
}

void MessageForwardScreenState::toggle(const QString& communityId)
{
    if (m_selectedIds.contains(communityId))
        m_selectedIds.removeAll(communityId);
    else
        m_selectedIds.append(communityId);
    m_model.recompute();
    Q_EMIT selectionChanged();
}

QString MessageForwardScreenState::senderId() const
{
    // The chat's own user: an account approved by the mobile app has a profile and no session.
    return m_payload.profileId.isEmpty() ? MessageRepository(m_services).sessionUserId()
                                         : m_payload.profileId;
}

void MessageForwardScreenState::forward()
{
    _forward();
}

QCoro::Task<void> MessageForwardScreenState::_loadCommunities()
{
    m_started = true;
    QPointer<MessageForwardScreenState> self(this);
    const QString userId = senderId();
    if (userId.isEmpty()) {
        setLoading(false);
        Q_EMIT loadFinished();
        co_return;
    }
    const MemberRepository members(m_services);
    const auto memberships = co_await members.memberships(userId);
    if (!self)
        co_return;
    if (!memberships.ok()) {
        qCWarning(lcForward).noquote()
            << "[ForwardScreen] load error:" << memberships.error().toString();
        setLoading(false);
        Q_EMIT loadFinished();
        co_return;
    }
    QVariantList entries;
    for (const QVariant& row : memberships.value()) {
        if (const auto entry = forward::targetFrom(row.toMap(), userId))
            entries.append(*entry);
    }
    m_communities = entries;
    // A search typed while the list was loading applies to it at once.
    _applyFilter();
    setLoading(false);
    Q_EMIT loadFinished();
}

void MessageForwardScreenState::_applyFilter()
{
    m_filtered = forward::filtered(m_communities, m_query);
    m_model.setRows(m_filtered);
}

QCoro::Task<int> MessageForwardScreenState::_forward()
{
    if (m_selectedIds.isEmpty() || m_isSending)
        co_return 0;
    const QString userId = senderId();
    if (userId.isEmpty())
        co_return 0;
    QPointer<MessageForwardScreenState> self(this);
    setSending(true);
    MessageRepository messages(m_services);
    const forward::IncomingSharePayload payload = m_payload;
    const QStringList targets = m_selectedIds;
    int succeeded = 0;
    for (const QString& communityId : targets) {
        const auto inserted = co_await messages.insertMessageRow(
            forward::forwardedRow(communityId, userId, payload).toVariantMap());
        if (inserted.ok())
            ++succeeded;
        else
            qCWarning(lcForward).noquote() << u"[ForwardScreen] insert error for "_s + communityId +
                                                  u": "_s + inserted.error().toString();
    }
    if (!self)
        co_return succeeded;
    setSending(false);
    if (succeeded > 0)
        Q_EMIT forwarded(forward::resultText(succeeded, int(targets.size())));
    else
        Q_EMIT forwardFailed(targets.size() == 1
                                 ? u"The message could not be forwarded. Try again."_s
                                 : u"The message could not be forwarded to any of the "_s +
                                       forward::communityCount(int(targets.size())) +
                                       u". Try again."_s);
    co_return succeeded;
}

void MessageForwardScreenState::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void MessageForwardScreenState::setSending(bool sending)
{
    if (sending == m_isSending)
        return;
    m_isSending = sending;
    Q_EMIT isSendingChanged();
}

} // namespace korvantis
