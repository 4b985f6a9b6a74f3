#pragma once

#include "platform/image_picker.h"
#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>

namespace korvantis {

// The state of SettingsScreen: the own profile's header (photo, banner, name, privacy, bio, song,
// partner badge, counts) and its edits. The header starts from the account map and is filled in
// as each load answers; a late answer is dropped once the page is gone.
//
// Edits work on the account map's profile id; the counts and the badge fall back to the session's
// user. A picture change and a rename are also reported through accountValueChanged, so the
// shell's account map shows them without a reload.
class SettingsScreenState : public korvantis::ServicesUser, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The shell's active account; read when the page starts and by each edit.
    Q_PROPERTY(QVariantMap account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(QString profileId READ profileId NOTIFY accountChanged)
    Q_PROPERTY(bool isPrivate READ isPrivate NOTIFY privacyChanged)
    Q_PROPERTY(bool savingPrivacy READ savingPrivacy NOTIFY privacyChanged)
    Q_PROPERTY(QString username READ username NOTIFY profileChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY profileChanged)
    Q_PROPERTY(QString bannerUrl READ bannerUrl NOTIFY profileChanged)
    Q_PROPERTY(QString bio READ bio NOTIFY profileChanged)
    // The active profile_music row (song_title, song_artist, song_cover_url, song_preview_url);
    // empty without a song.
    Q_PROPERTY(QVariantMap activeSong READ activeSong NOTIFY profileChanged)
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY profileChanged)
    // The pill's title ("Music" for a song without one), cover and preview address.
    Q_PROPERTY(QString songTitle READ songTitle NOTIFY profileChanged)
    Q_PROPERTY(QString songCoverUrl READ songCoverUrl NOTIFY profileChanged)
    Q_PROPERTY(QString songPreviewUrl READ songPreviewUrl NOTIFY profileChanged)
    Q_PROPERTY(bool uploadingAvatar READ uploadingAvatar NOTIFY uploadingChanged)
    Q_PROPERTY(bool uploadingBanner READ uploadingBanner NOTIFY uploadingChanged)
    // Chat sends still waiting for their answer while a sign-out waits for them (0 otherwise).
    Q_PROPERTY(int sendsToFinish READ sendsToFinish NOTIFY sendsToFinishChanged)
    Q_PROPERTY(bool showPartnerBadge READ showPartnerBadge NOTIFY showPartnerBadgeChanged)
    Q_PROPERTY(int followersCount READ followersCount NOTIFY countsChanged)
    Q_PROPERTY(int followingCount READ followingCount NOTIFY countsChanged)
    Q_PROPERTY(int communitiesCount READ communitiesCount NOTIFY countsChanged)

public:
    explicit SettingsScreenState(QObject* parent = nullptr);
    ~SettingsScreenState() override;

    void setServices(ServicesContext services) override;
    // The picker of photos and banners; the host's file dialog unless set.
    void setImagePicker(ImagePicker* picker) { m_imagePicker.setPicker(picker); }

    void classBegin() override {}
    void componentComplete() override { start(); }

    QVariantMap account() const { return m_account; }
    void setAccount(const QVariantMap& account);
    QString profileId() const;
    bool isPrivate() const { return m_isPrivate; }
    bool savingPrivacy() const { return m_savingPrivacy; }
    QString username() const { return m_username; }
    QString avatarUrl() const { return m_avatarUrl; }
    QString bannerUrl() const { return m_bannerUrl; }
    QString bio() const { return m_bio; }
    QVariantMap activeSong() const { return m_activeSong; }
    bool hasSong() const { return !m_activeSong.isEmpty(); }
    QString songTitle() const;
    QString songCoverUrl() const;
    QString songPreviewUrl() const;
    bool uploadingAvatar() const { return m_uploadingAvatar; }
    bool uploadingBanner() const { return m_uploadingBanner; }
    int sendsToFinish() const { return m_sendsToFinish; }
    bool showPartnerBadge() const { return m_showPartnerBadge; }
    int followersCount() const { return m_followersCount; }
    int followingCount() const { return m_followingCount; }
    int communitiesCount() const { return m_communitiesCount; }

    // Shows the account map's values and starts the badge, profile and count loads.
    Q_INVOKABLE void start();
    Q_INVOKABLE void refreshProfileAppearance() { _refreshProfileAppearance(); }
    Q_INVOKABLE void loadCounts() { _loadCounts(); }
    Q_INVOKABLE void togglePrivacy(bool value) { _togglePrivacy(value); }
    // False (and nothing written) for a name that is empty once trimmed.
    Q_INVOKABLE bool rename(const QString& typed);
    Q_INVOKABLE void pickAvatar() { _pickImage(false); }
    Q_INVOKABLE void pickBanner() { _pickImage(true); }
    Q_INVOKABLE void saveSong(const QVariantMap& song) { _saveSong(song); }
    // Copies the invite text to the clipboard; nothing without a profile id.
    Q_INVOKABLE void inviteFriend();
    Q_INVOKABLE void signOut() { _signOut(); }

    // The operations behind the above; public so that tests can await them.
    QCoro::Task<void> _checkPartnerStatus();
    QCoro::Task<void> _refreshProfileAppearance();
    QCoro::Task<void> _loadCounts();
    QCoro::Task<void> _togglePrivacy(bool value);
    QCoro::Task<void> _rename(QString name);
    // The photo or the banner: stored, then set on the profile and the account rows.
    QCoro::Task<void> _uploadPicture(bool banner, QString path);
    QCoro::Task<void> _saveSong(QVariantMap song);
    // Waits up to SendsWait for the chats' sends in flight (their requests carry the session that
    // the sign-out ends), then signs out.
    QCoro::Task<void> _signOut();
    static constexpr std::chrono::seconds SendsWait{10};

Q_SIGNALS:
    void accountChanged();
    void privacyChanged();
    void profileChanged();
    void uploadingChanged();
    void showPartnerBadgeChanged();
    void countsChanged();
    void appearanceRefreshed();
    // A picture column the shell's account map should now hold.
    void accountValueChanged(const QString& key, const QString& value);
    void signedOut();
    void sendsToFinishChanged();
    // A short text for the page's snack bar.
    void notice(const QString& text);

private:
    QCoro::Task<void> _pickImage(bool banner);
    QString countsUserId() const;

    ServicesContext m_services;
    ScreenImagePicker m_imagePicker{this};
    QVariantMap m_account;
    bool m_isPrivate = false;
    bool m_savingPrivacy = false;
    // Renames stored by this page: a read begun before one of them holds the old name.
    int m_renames = 0;
    QString m_username;
    QString m_avatarUrl;
    QString m_bannerUrl;
    QString m_bio;
    QVariantMap m_activeSong;
    bool m_uploadingAvatar = false;
    bool m_uploadingBanner = false;
    int m_sendsToFinish = 0;
    bool m_signingOut = false;
    bool m_showPartnerBadge = false;
    int m_followersCount = 0;
    int m_followingCount = 0;
    int m_communitiesCount = 0;
};

} // namespace korvantis
