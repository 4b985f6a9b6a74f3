#include "features/profiles/settings_screen.h"

#include "data/account_session.h"
#include "data/auth_repository.h"
#include "data/auth_service.h"
#include "data/follow_repository.h"
#include "data/member_repository.h"
#include "data/profile_music_repository.h"
#include "data/storage_repository.h"
#include "features/chat/composer/composer_drafts.h"
#include "features/chat/composer/message_sender.h"
#include "features/chat/composer/send_queue.h"
#include "features/profiles/settings_rules.h"
#include "platform/app_config.h"
#include "platform/clipboard.h"
#include "platform/image_picker.h"
#include "utils/picked_picture.h"
#include "utils/row_values.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

Q_LOGGING_CATEGORY(lcProfileSettings, "korvantis.profilesettings")

QString optionalText(const QVariantMap& row, const QString& key)
{
    const QVariant value = row.value(key);
    return value.isNull() ? QString() : value.toString();
}

} // namespace

SettingsScreenState::SettingsScreenState(QObject* parent) : ServicesUser(parent) {}

SettingsScreenState::~SettingsScreenState() = default;

void SettingsScreenState::setServices(ServicesContext services)
{
    m_services = std::move(services);
}

void SettingsScreenState::setAccount(const QVariantMap& account)
{
    if (account == m_account)
        return;
    m_account = account;
    Q_EMIT accountChanged();
}

QString SettingsScreenState::profileId() const
{
    return settings_rules::profileIdOf(m_account);
}

QString SettingsScreenState::songTitle() const
{
    const QString title = optionalText(m_activeSong, u"song_title"_s);
    return title.isEmpty() ? u"Music"_s : title;
}

QString SettingsScreenState::songCoverUrl() const
{
    return optionalText(m_activeSong, u"song_cover_url"_s);
}

QString SettingsScreenState::songPreviewUrl() const
{
    return optionalText(m_activeSong, u"song_preview_url"_s).trimmed();
}

QString SettingsScreenState::countsUserId() const
{
    const QString id = profileId();
    return !id.isEmpty() ? id : AuthRepository(m_services).sessionUserId();
}

void SettingsScreenState::start()
{
    m_isPrivate = m_account.value(u"is_private"_s).toBool();
    m_username = optionalText(m_account, u"username"_s);
    m_avatarUrl = settings_rules::shownPhoto(m_account);
    m_bannerUrl = optionalText(m_account, u"banner_url"_s);
    Q_EMIT privacyChanged();
    Q_EMIT profileChanged();
    _checkPartnerStatus();
    _refreshProfileAppearance();
    _loadCounts();
}

QCoro::Task<void> SettingsScreenState::_checkPartnerStatus()
{
    QPointer<SettingsScreenState> self(this);
    const QString id = countsUserId();
    if (id.isEmpty())
        co_return;
    // The partner programme, not profiles.is_verified, earns the badge here.
    QPointer<AccountSession> session = AccountSession::of(m_services.backend());
    if (!session)
        co_return;
    const QStringList ids{id};
    const auto verified = co_await session->verifiedPartners(ids);
    if (!self || !verified.ok() || !verified.value().contains(id))
        co_return;
    m_showPartnerBadge = true;
    Q_EMIT showPartnerBadgeChanged();
}

QCoro::Task<void> SettingsScreenState::_refreshProfileAppearance()
{
    QPointer<SettingsScreenState> self(this);
    const QString id = profileId();
    if (id.isEmpty())
        co_return;
    const int renames = m_renames;
    QPointer<AccountSession> session = AccountSession::of(m_services.backend());
    if (!session)
        co_return;
    const auto row = co_await session->appearance(id);
    if (!self || !row.ok() || !row.value())
        co_return;
    if (renames != m_renames) {
        // A rename landed meanwhile: read again rather than show the name it replaced.
        _refreshProfileAppearance();
        co_return;
    }
    const QVariantMap profile = *row.value();
    m_bannerUrl = optionalText(profile, u"banner_url"_s);
    m_avatarUrl = settings_rules::shownPhoto(profile);
    if (!profile.value(u"username"_s).isNull())
        m_username = profile.value(u"username"_s).toString();
    m_bio = optionalText(profile, u"bio"_s);
    // The switch follows what is stored, not what the account map remembered.
    if (!m_savingPrivacy && m_isPrivate != profile.value(u"is_private"_s).toBool()) {
        m_isPrivate = !m_isPrivate;
        Q_EMIT privacyChanged();
    }
    Q_EMIT profileChanged();

    const auto song = co_await ProfileMusicRepository(m_services).activeSong(id);
    if (!self)
        co_return;
    if (song.ok()) {
        m_activeSong = song.value().value_or(QVariantMap());
        Q_EMIT profileChanged();
    }
    Q_EMIT appearanceRefreshed();
}

QCoro::Task<void> SettingsScreenState::_loadCounts()
{
    QPointer<SettingsScreenState> self(this);
    const QString id = countsUserId();
    if (id.isEmpty())
        co_return;
    const FollowRepository follows(m_services);
    const auto followers = co_await follows.acceptedCount(id, false);
    if (!self)
        co_return;
    m_followersCount = followers.ok() ? followers.value() : 0;
    const auto following = co_await follows.acceptedCount(id, true);
    if (!self)
        co_return;
    m_followingCount = following.ok() ? following.value() : 0;
    // Communities the account is in now: one left, or removed or banned from, is not.
    const auto communities = co_await MemberRepository(m_services).activeCommunityIds(id);
    if (!self)
        co_return;
    m_communitiesCount = communities.ok() ? int(communities.value().size()) : 0;
    Q_EMIT countsChanged();
}

QCoro::Task<void> SettingsScreenState::_togglePrivacy(bool value)
{
    QPointer<SettingsScreenState> self(this);
    if (m_savingPrivacy)
        co_return;
    m_isPrivate = value;
    m_savingPrivacy = true;
    Q_EMIT privacyChanged();
    const QString id = profileId();
    if (!id.isEmpty()) {
        supabase::Result<void> saved = noBackendError();
        if (QPointer<AccountSession> session = AccountSession::of(m_services.backend()))
            saved = co_await session->setPrivate(id, value);
        if (!self)
            co_return;
        if (!saved.ok()) {
            m_isPrivate = !value;
            Q_EMIT notice(u"Could not change your account's privacy"_s);
        }
    }
    m_savingPrivacy = false;
    Q_EMIT privacyChanged();
}

bool SettingsScreenState::rename(const QString& typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return false;
    _rename(name);
    return true;
}

QCoro::Task<void> SettingsScreenState::_rename(QString name)
{
    QPointer<SettingsScreenState> self(this);
    const QString id = profileId();
    if (id.isEmpty())
        co_return;
    supabase::Result<void> saved = noBackendError();
    if (QPointer<AccountSession> session = AccountSession::of(m_services.backend()))
        saved = co_await session->setUsername(id, name);
    if (!self)
        co_return;
    if (!saved.ok()) {
        Q_EMIT notice(u"Failed: "_s + saved.error().message);
        co_return;
    }
    m_username = name;
    ++m_renames;
    Q_EMIT profileChanged();
    // The account switcher shows the new @name too.
    Q_EMIT accountValueChanged(u"username"_s, name);
}

QCoro::Task<void> SettingsScreenState::_pickImage(bool banner)
{
    QPointer<SettingsScreenState> self(this);
    const ImagePicker::Pick pick = co_await m_imagePicker.pickImage();
    if (!self)
        co_return;
    if (!pick.error.isEmpty()) {
        qCWarning(lcProfileSettings).noquote() << "Error picking image:" << pick.error;
        co_return;
    }
    if (pick.path.isEmpty())
        co_return;
    co_await _uploadPicture(banner, pick.path);
}

namespace {

// The picked file's bytes and how to store them; an error text when it cannot be stored.
struct PickedImage
{
    QByteArray bytes;
    settings_rules::ImageUpload upload;
    QString error;
};

// The photo is written again at quality 85; the banner at quality 88 and at most 1800 wide.
constexpr PictureLimit PhotoLimit{0, 0, 85};
constexpr PictureLimit BannerLimit{1800, 0, 88};

PickedImage readPickedImage(const QString& path, const PictureLimit& limit)
{
    PickedImage picked;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        picked.error = file.errorString();
        return picked;
    }
    picked.bytes = reducedPicture(file.readAll(), limit);
    picked.upload = settings_rules::imageUpload(QFileInfo(path).fileName(), picked.bytes);
    if (!picked.upload.ok)
        picked.error = u"The file is not an image"_s;
    return picked;
}

} // namespace

QCoro::Task<void> SettingsScreenState::_uploadPicture(bool banner, QString path)
{
    QPointer<SettingsScreenState> self(this);
    bool& uploading = banner ? m_uploadingBanner : m_uploadingAvatar;
    const QString id = profileId();
    if (id.isEmpty() || uploading)
        co_return;
    uploading = true;
    Q_EMIT uploadingChanged();
    const PickedImage picked = readPickedImage(path, banner ? BannerLimit : PhotoLimit);
    QString failure = picked.error;
    if (failure.isEmpty()) {
        // A banner's path carries the time so that each new banner is a new address.
        const QDateTime now = m_services.now().toUTC();
        const QString stored = banner ? settings_rules::bannerPath(id, now.toMSecsSinceEpoch(),
                                                                   picked.upload.extension)
                                      : settings_rules::photoPath(id, picked.upload.extension);
        const auto url = co_await StorageRepository(m_services)
                             .uploadPublicImage(stored, picked.bytes, picked.upload.contentType);
        if (!self)
            co_return;
        if (url.ok()) {
            supabase::Result<void> saved = noBackendError();
            // Statements, not a conditional: GCC 12 may run both awaits of a ?: operator.
            if (QPointer<AccountSession> session = AccountSession::of(m_services.backend())) {
                if (banner)
                    saved = co_await session->setBanner(id, url.value(),
                                                        now.toString(Qt::ISODateWithMs));
                else
                    saved = co_await session->setPhoto(id, url.value());
            }
            if (!self)
                co_return;
            if (saved.ok()) {
                // The shell's account rows follow; a failure there leaves the profile changed.
                AuthRepository accounts(m_services);
                if (banner)
                    co_await accounts.setAccountBanner(id, url.value());
                else
                    co_await accounts.setAccountPhoto(id, url.value());
                if (!self)
                    co_return;
                (banner ? m_bannerUrl : m_avatarUrl) = url.value();
                Q_EMIT profileChanged();
                if (banner) {
                    Q_EMIT accountValueChanged(u"banner_url"_s, url.value());
                } else {
                    Q_EMIT accountValueChanged(u"avatar_url"_s, url.value());
                    Q_EMIT accountValueChanged(u"profile_url"_s, url.value());
                }
            } else {
                failure = saved.error().message;
            }
        } else {
            failure = url.error().message;
        }
    }
    if (!failure.isEmpty())
        Q_EMIT notice((banner ? u"Failed to update banner: "_s : u"Failed to update photo: "_s) +
                      failure);
    uploading = false;
    Q_EMIT uploadingChanged();
}

QCoro::Task<void> SettingsScreenState::_saveSong(QVariantMap song)
{
    QPointer<SettingsScreenState> self(this);
    const QString id = profileId();
    if (id.isEmpty() || song.isEmpty())
        co_return;
    const auto saved = co_await ProfileMusicRepository(m_services).setActiveSong(id, song);
    if (!self)
        co_return;
    if (!saved.ok()) {
        qCWarning(lcProfileSettings).noquote()
            << "Saving the profile song failed:" << saved.error().message;
        Q_EMIT notice(u"Unable to save profile music."_s);
        co_return;
    }
    co_await _refreshProfileAppearance();
    if (self)
        Q_EMIT notice(u"Profile music updated"_s);
}

void SettingsScreenState::inviteFriend()
{
    const QString id = profileId();
    if (id.isEmpty())
        return;
    const QString text =
        settings_rules::inviteText(m_services.setting(settings::InviteSiteHost), id);
    // The desktop has no share sheet: the invitation goes to the clipboard.
    if (Clipboard* clipboard = m_services.clipboard())
        clipboard->setText(text);
    else
        return;
    Q_EMIT notice(u"Invite link copied to clipboard"_s);
}

QCoro::Task<void> SettingsScreenState::_signOut()
{
    if (m_signingOut)
        co_return;
    m_signingOut = true;
    QPointer<SettingsScreenState> self(this);
    const QString account = profileId();
    const auto setWaiting = [this](int count) {
        if (m_sendsToFinish == count)
            return;
        m_sendsToFinish = count;
        Q_EMIT sendsToFinishChanged();
    };
    // A send answered after the sign-out would be refused and lost; one that is still out when
    // the wait ends fails and stays in its chat as not sent.
    const std::function<void(int)> waiting = [self, setWaiting](int count) {
        if (self)
            setWaiting(count);
    };
    co_await chat::MessageSender::settle(chat::MessageSender::of(m_services), SendsWait, waiting);
    if (!self)
        co_return;
    const auto done = co_await AuthService::signOutLauncher(m_services);
    if (!self)
        co_return;
    m_signingOut = false;
    if (!done.ok()) {
        qCWarning(lcProfileSettings).noquote() << "Sign-out failed:" << done.error().message;
        co_return;
    }
    // What the account had typed, or sent and not yet stored, leaves the device with it.
    if (chat::ComposerDrafts* drafts = chat::ComposerDrafts::of(m_services))
        drafts->forgetAccount(account);
    if (chat::SendQueue* unsent = chat::SendQueue::of(m_services))
        unsent->forgetAccount(account);
    Q_EMIT signedOut();
}

} // namespace korvantis
