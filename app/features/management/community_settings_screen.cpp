#include "features/management/community_settings_screen.h"

#include "data/account_session.h"
#include "data/community_repository.h"
#include "data/community_settings_repository.h"
#include "data/join_request_repository.h"
#include "data/member_repository.h"
#include "data/saved_account_lookup.h"
#include "data/storage_repository.h"
#include "features/communities/community_link_service.h"
#include "features/management/community_settings_rules.h"
#include "platform/clipboard.h"
#include "platform/image_picker.h"
#include "utils/picked_picture.h"
#include "utils/row_values.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

Q_LOGGING_CATEGORY(lcSettings, "korvantis.communitysettings")

// The picked picture is scaled down to fit 1024 x 1024, at quality 85, before it is uploaded.
constexpr PictureLimit AvatarLimit{1024, 1024, 85};

QString errorText(const supabase::Error& error)
{
    return error.message.isEmpty() ? u"unknown error"_s : error.message;
}

// A refused write: the backend's policies or the procedure's role check said no.
bool isRefusal(const supabase::Error& error)
{
    return error.code == "42501"_L1 || error.status == 401 || error.status == 403;
}

QList<KeyedRowModel::Field> requestFields(const ServicesContext* services)
{
    const auto profileOf = [](const QVariantMap& row) { return row.value(u"profile"_s).toMap(); };
    const auto nameOf = [profileOf](const QVariantMap& row) {
        const QString name = textOf(profileOf(row), u"username"_s);
        return name.isEmpty() ? u"User"_s : name;
    };
    return {
        {"username", nameOf},
        {"picture",
         [profileOf](const QVariantMap& row) -> QVariant {
             // An empty profile_url does not fall back: only a missing one does.
             const QVariantMap profile = profileOf(row);
             const QVariant url = profile.value(u"profile_url"_s);
             return isMissing(url) ? textOf(profile, u"avatar_url"_s) : textValue(url);
         }},
        {"letter",
         [nameOf, profileOf](const QVariantMap& row) -> QVariant {
             const QString name = textOf(profileOf(row), u"username"_s);
             return name.isEmpty() ? u"U"_s : name.left(1).toUpper();
         }},
        {"age",
         [services](const QVariantMap& row) -> QVariant {
             return management::formatRequestAge(textOf(row, u"created_at"_s), services->now());
         }},
        {"message", [](const QVariantMap& row) -> QVariant { return textOf(row, u"message"_s); }},
    };
}

} // namespace

CommunitySettingsScreenState::CommunitySettingsScreenState(QObject* parent)
    : ServicesUser(parent), m_requestModel(requestFields(&m_services)),
      m_shownRequestModel(requestFields(&m_services))
{
    // The picture shown follows the opener's address as well as a picked file.
    connect(this, &CommunitySettingsScreenState::inputsChanged, this,
            &CommunitySettingsScreenState::avatarChanged);
}

CommunitySettingsScreenState::~CommunitySettingsScreenState() = default;

void CommunitySettingsScreenState::setServices(ServicesContext services)
{
    m_services = std::move(services);
}

void CommunitySettingsScreenState::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
    Q_EMIT editedChanged();
}

void CommunitySettingsScreenState::setDescription(const QString& description)
{
    if (description == m_description)
        return;
    m_description = description;
    Q_EMIT descriptionChanged();
    Q_EMIT editedChanged();
}

bool CommunitySettingsScreenState::edited() const
{
    return m_name.trimmed() != m_storedName.trimmed() ||
           m_description.trimmed() != m_storedDescription.trimmed();
}

QString CommunitySettingsScreenState::shownName() const
{
    const QString name = m_name.trimmed();
    return name.isEmpty() ? m_communityName : name;
}

bool CommunitySettingsScreenState::isAdmin() const
{
    return m_myRole == "owner"_L1 || m_myRole == "admin"_L1;
}

bool CommunitySettingsScreenState::canEditSettings() const
{
    return isAdmin() || settingBool(u"members_can_edit_settings"_s, false);
}

bool CommunitySettingsScreenState::settingBool(const QString& key, bool fallback) const
{
    const QVariant value = m_settings.value(key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

void CommunitySettingsScreenState::setShownSettings(QVariantMap settings)
{
    m_settings = std::move(settings);
    Q_EMIT detailsChanged();
    // members_can_edit_settings decides what a member may edit.
    Q_EMIT roleChanged();
}

void CommunitySettingsScreenState::setShownPublic(bool isPublic)
{
    m_isPublic = isPublic;
    Q_EMIT detailsChanged();
}

void CommunitySettingsScreenState::setShownMonetization(bool enabled)
{
    m_monetization = enabled;
    Q_EMIT detailsChanged();
}

QString CommunitySettingsScreenState::avatarSource() const
{
    if (!m_pickedAvatarPath.isEmpty() && !m_pickedAvatarPath.startsWith("http"_L1))
        return QUrl::fromLocalFile(m_pickedAvatarPath).toString();
    return m_pickedAvatarPath.startsWith("http"_L1) ? m_pickedAvatarPath : m_avatarUrl;
}

QString CommunitySettingsScreenState::avatarLetter() const
{
    return m_communityName.isEmpty() ? u"C"_s : m_communityName.left(1);
}

QString CommunitySettingsScreenState::builtInviteLink() const
{
    return CommunityLinkService(m_services)
        .buildCommunityUrl(management::inviteLinkKey(m_communityId, m_communitySlug));
}

void CommunitySettingsScreenState::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void CommunitySettingsScreenState::setRole(const QString& role)
{
    m_myRole = role;
    Q_EMIT roleChanged();
}

void CommunitySettingsScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    m_storedName = m_communityName;
    setName(m_communityName);
    m_handle = m_communitySlug;
    Q_EMIT inputsChanged();
    loadThenRequests();
}

QCoro::Task<void> CommunitySettingsScreenState::loadThenRequests()
{
    QPointer<CommunitySettingsScreenState> self(this);
    co_await _loadCommunityData();
    // Requests are the owner's and admins' business: nobody else asks for them.
    if (self && self->isAdmin())
        co_await self->_loadJoinRequests();
}

QCoro::Task<void> CommunitySettingsScreenState::_loadCommunityData()
{
    QPointer<CommunitySettingsScreenState> self(this);
    setLoading(true);
    const CommunitySettingsRepository repository(m_services);
    const MemberRepository members(m_services);
    const QString communityId = m_communityId;

    const QString authUserId = repository.sessionUserId();
    const QString me = m_profileId.isNull() ? QString() : m_profileId.toString().trimmed();

    m_currentUserId = m_profileId.isNull() ? authUserId : me;
    // The personal options act as this id: known now, before any read returns.
    Q_EMIT roleChanged();
    // Read into a local first: the screen may be gone when the answer comes.
    const QStringList ids = co_await ownAccountIds(m_services, me, authUserId);
    if (!self)
        co_return;
    m_myIds = ids;
    if (!m_services.backend()) {
        // Without a backend (an unconfigured program) the page stays at its defaults.
        Q_EMIT roleChanged();
        setLoading(false);
        co_return;
    }

    const auto details = co_await repository.settingsDetails(communityId, m_currentUserId);
    if (!self)
        co_return;
    if (!details.ok()) {
        qCWarning(lcSettings).noquote()
            << "[CommunitySettings] Error loading community details:" << errorText(details.error());
        Q_EMIT roleChanged();
        setLoading(false);
        co_return;
    }
    QString ownerId;
    if (const std::optional<QVariantMap>& row = details.value()) {
        m_storedDescription = textOf(*row, u"description"_s);
        setDescription(m_storedDescription);
        Q_EMIT editedChanged();
        m_shareLink = textOf(*row, u"share_link"_s).trimmed();
        const QVariant settings = row->value(u"settings"_s);
        m_settings = settings.typeId() == QMetaType::QVariantMap ? settings.toMap() : QVariantMap();
        m_isPublic = isTrue(row->value(u"is_public"_s));
        m_isVerified = isTrue(row->value(u"is_verified"_s));
        m_monetization = isTrue(row->value(u"in_community_monetization_enabled"_s));
        m_ownerId = textOf(*row, u"owner_id"_s).trimmed();
        ownerId = m_ownerId;
    }

    QList<std::optional<QVariantMap>> rowsById;
    for (const QString& id : std::as_const(ids)) {
        const auto row = co_await members.membership(communityId, id);
        if (!self)
            co_return;
        rowsById.append(row.ok() ? row.value() : std::nullopt);
    }
    // The first pass misses rows stored under another spelling of an id and rows without a
    // role; only then are all rows read.
    QVariantList allRows;
    const bool firstPassFound =
        !management::resolveCallerRole(QString(), ids, rowsById, {}, QString()).role.isEmpty();
    if (!firstPassFound && !ids.isEmpty()) {
        const MemberQuery everyRow;
        const auto rows = co_await members.members(communityId, everyRow);
        if (!self)
            co_return;
        if (rows.ok())
            allRows = rows.value();
    }
    const management::CallerRole role =
        management::resolveCallerRole(ownerId, ids, rowsById, allRows, m_myRole);
    if (role.fromMembership) {
        m_isMuted = role.muted;
        m_isFavorite = role.favorite;
        m_memeAutoplay = role.memeAutoplay;
    }
    Q_EMIT detailsChanged();
    setRole(role.role);
    qCInfo(lcSettings).noquote() << u"[CommunitySettings] ownerId=%1, possibleUserIds=%2, "
                                    "resolvedRole=%3, isAdmin=%4"_s.arg(
                                        m_ownerId, ids.join(u','), m_myRole,
                                        isAdmin() ? u"true"_s : u"false"_s);
    setLoading(false);
}

void CommunitySettingsScreenState::setJoinRequests(QVariantList rows)
{
    m_joinRequests = std::move(rows);
    m_requestModel.setRows(m_joinRequests);
    m_shownRequestModel.setRows(management::filterJoinRequests(m_joinRequests, m_requestSearch));
}

void CommunitySettingsScreenState::setRequestSearch(const QString& search)
{
    m_requestSearch = search;
    m_shownRequestModel.setRows(management::filterJoinRequests(m_joinRequests, m_requestSearch));
}

QCoro::Task<void> CommunitySettingsScreenState::_loadJoinRequests()
{
    QPointer<CommunitySettingsScreenState> self(this);
    setLoading(true);
    const JoinRequestRepository repository(m_services);
    const auto rows = co_await repository.pendingJoinRequests(m_communityId, m_currentUserId);
    if (!self)
        co_return;
    if (!rows.ok()) {
        qCWarning(lcSettings).noquote()
            << "Error loading join requests:" << errorText(rows.error());
        setLoading(false);
        co_return;
    }
    QStringList userIds;
    for (const QVariant& row : rows.value()) {
        const QString id = textOf(row.toMap(), u"user_id"_s);
        if (!id.isEmpty() && !userIds.contains(id))
            userIds.append(id);
    }
    QHash<QString, QVariantMap> profiles;
    if (!userIds.isEmpty()) {
        QPointer<AccountSession> session = AccountSession::of(m_services.backend());
        if (!session) {
            setLoading(false);
            co_return;
        }
        const auto found = co_await session->profiles(userIds);
        if (!self)
            co_return;
        if (!found.ok()) {
            qCWarning(lcSettings).noquote()
                << "Error loading join requests:" << errorText(found.error());
            setLoading(false);
            co_return;
        }
        for (const QVariant& profile : found.value())
            profiles.insert(textOf(profile.toMap(), u"id"_s), profile.toMap());
    }
    QVariantList requests;
    for (const QVariant& value : rows.value()) {
        QVariantMap request = value.toMap();
        const QString userId = textOf(request, u"user_id"_s);
        if (profiles.contains(userId))
            request.insert(u"profile"_s, profiles.value(userId));
        requests.append(request);
    }
    setJoinRequests(requests);
    setLoading(false);
}

void CommunitySettingsScreenState::acceptRequest(const QString& id)
{
    _reviewRequest(id, true);
}

void CommunitySettingsScreenState::rejectRequest(const QString& id)
{
    _reviewRequest(id, false);
}

QCoro::Task<void> CommunitySettingsScreenState::_reviewRequest(QString id, bool accept)
{
    if (id.isEmpty())
        co_return;
    QPointer<CommunitySettingsScreenState> self(this);
    const QString status = accept ? u"approved"_s : u"rejected"_s;
    const auto reviewed = co_await JoinRequestRepository(m_services.backend())
                              .reviewJoinRequest(id, status, m_currentUserId);
    if (!self)
        co_return;
    if (!reviewed.ok()) {
        qCWarning(lcSettings).noquote()
            << (accept ? "Error accepting request:" : "Error rejecting request:")
            << errorText(reviewed.error());
        Q_EMIT notice(accept ? u"Failed to accept request"_s : u"Failed to reject request"_s);
        co_return;
    }
    QVariantList remaining;
    for (const QVariant& request : std::as_const(m_joinRequests)) {
        if (textOf(request.toMap(), u"id"_s) != id)
            remaining.append(request);
    }
    setJoinRequests(remaining);
    Q_EMIT notice(accept ? u"Join request accepted"_s : u"Join request rejected"_s);
    if (accept)
        Q_EMIT membersChanged();
}

void CommunitySettingsScreenState::pickAvatar()
{
    _pickAvatar();
}

void CommunitySettingsScreenState::setPickedAvatarPath(const QString& path)
{
    m_pickedAvatarPath = path;
    Q_EMIT avatarChanged();
}

QCoro::Task<void> CommunitySettingsScreenState::_pickAvatar()
{
    QPointer<CommunitySettingsScreenState> self(this);
    const ImagePicker::Pick pick = co_await m_imagePicker.pickImage();
    if (!self)
        co_return;
    if (!pick.error.isEmpty()) {
        qCWarning(lcSettings).noquote() << "Error picking image:" << pick.error;
        co_return;
    }
    if (!pick.path.isEmpty())
        setPickedAvatarPath(pick.path);
}

void CommunitySettingsScreenState::save()
{
    if (!m_isSaving)
        _updateCommunity();
}

QCoro::Task<void> CommunitySettingsScreenState::_updateCommunity()
{
    QPointer<CommunitySettingsScreenState> self(this);
    m_isSaving = true;
    Q_EMIT isSavingChanged();
    const auto finish = [self](bool stored) {
        if (!self)
            return;
        self->m_isSaving = false;
        Q_EMIT self->isSavingChanged();
        Q_EMIT self->saveFinished(stored);
    };
    const CommunityRepository repository(m_services);
    const QString communityId = m_communityId;
    const QString name = m_name.trimmed();
    const QString handle = m_handle.trimmed();
    const QString description = m_description.trimmed();
    const QString picked = m_pickedAvatarPath;

    // A picture that cannot be stored stops the save: half a profile change is not a success.
    QString avatarUrl;
    if (!picked.isEmpty()) {
        if (picked.startsWith("http"_L1)) {
            avatarUrl = picked;
        } else {
            QFile file(picked);
            QString failure;
            QByteArray bytes;
            if (!file.open(QIODevice::ReadOnly))
                failure = file.errorString();
            else
                bytes = reducedPicture(file.readAll(), AvatarLimit);
            if (failure.isEmpty()) {
                const QString extension =
                    picked.contains(u'.') ? picked.section(u'.', -1) : QString();
                const auto uploaded = co_await StorageRepository(m_services)
                                          .uploadCommunityAvatar(communityId, extension, bytes);
                if (!self)
                    co_return;
                if (uploaded.ok())
                    avatarUrl = uploaded.value();
                else
                    failure = errorText(uploaded.error());
            }
            if (!failure.isEmpty()) {
                qCWarning(lcSettings).noquote() << "Avatar upload error:" << failure;
                Q_EMIT notice(u"Failed to upload the community picture: "_s + failure);
                finish(false);
                co_return;
            }
        }
    }

    const auto procedure = co_await repository.updateProfileByProcedure(
        communityId, name, avatarUrl, description, m_currentUserId);
    if (!self)
        co_return;
    if (!procedure.ok()) {
        qCWarning(lcSettings).noquote()
            << "community_update_profile failed:" << errorText(procedure.error());
        // The backend says the caller may not edit: writing the row directly would only get
        // round that where the policies trust the client.
        if (isRefusal(procedure.error())) {
            Q_EMIT notice(u"Failed to update community: "_s + errorText(procedure.error()));
            finish(false);
            co_return;
        }
    }

    const QString updatedAt =
        m_services.now().toLocalTime().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s);
    const auto updated = co_await repository.updateProfileRow(communityId, updatedAt, name,
                                                              description, avatarUrl, handle);
    if (!self)
        co_return;
    // The procedure stores everything but a cleared description and the handle; a direct write
    // the policies refuse after it is no failure.
    const bool refused = updated.ok() ? updated.value() == 0 : isRefusal(updated.error());
    const bool stored = (updated.ok() && updated.value() > 0) || (procedure.ok() && refused);
    if (!stored) {
        const QString reason = !updated.ok()     ? errorText(updated.error())
                               : !procedure.ok() ? errorText(procedure.error())
                                                 : u"nothing was changed"_s;
        qCWarning(lcSettings).noquote() << "Error updating community:" << reason;
        Q_EMIT notice(u"Failed to update community: "_s + reason);
        finish(false);
        co_return;
    }
    co_await _loadCommunityData();
    if (!self)
        co_return;
    m_storedName = name;
    Q_EMIT editedChanged();
    Q_EMIT notice(u"Community updated successfully"_s);
    finish(true);
}

void CommunitySettingsScreenState::requestInviteLink()
{
    fetchInviteLink();
}

QCoro::Task<void> CommunitySettingsScreenState::fetchInviteLink()
{
    QPointer<CommunitySettingsScreenState> self(this);
    const QString link = co_await _getOrCreateInviteLink();
    if (self)
        Q_EMIT self->inviteLinkReady(link);
}

QCoro::Task<QString> CommunitySettingsScreenState::_getOrCreateInviteLink()
{
    QPointer<CommunitySettingsScreenState> self(this);
    const CommunityLinkService links(m_services);
    const QString communityId = m_communityId;
    const QString slug = m_communitySlug;
    if (!m_shareLink.isEmpty())
        co_return management::normalizeInviteLink(links, m_shareLink, communityId, slug);
    const auto answer = co_await CommunityRepository(m_services.backend()).inviteLink(communityId);
    if (answer.ok()) {
        const QString found = management::inviteLinkFromAnswer(answer.value());
        if (!found.isEmpty()) {
            const QString link = management::normalizeInviteLink(links, found, communityId, slug);
            if (self)
                self->m_shareLink = link;
            co_return link;
        }
    } else {
        qCWarning(lcSettings).noquote()
            << "Invite link generation failed:" << errorText(answer.error());
    }
    co_return links.buildCommunityUrl(management::inviteLinkKey(communityId, slug));
}

void CommunitySettingsScreenState::shareInviteLink(const QString& link)
{
    if (Clipboard* clipboard = m_services.clipboard())
        clipboard->setText(link);
    else if (QGuiApplication::clipboard())
        QGuiApplication::clipboard()->setText(link);
    Q_EMIT notice(u"Invite link copied to clipboard"_s);
}

} // namespace korvantis
