#pragma once

#include "platform/image_picker.h"
#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace korvantis {

// The state of CommunitySettingsScreen: the community's profile and the caller's identity and
// role in it, the profile save, the invite link and the review of join requests.
//
// The caller is every id it may appear under (the opener's profile id, the session's user and
// the ids linked to either in saved accounts). Its role is "owner" by the community's owner
// column, else the best active membership among those ids; left, removed and banned members
// count as plain members. Join requests are read only for owners and admins.
class CommunitySettingsScreenState : public korvantis::ServicesUser, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    // What the chat opened the page with; read once when it starts.
    Q_PROPERTY(QString communityId MEMBER m_communityId NOTIFY inputsChanged)
    Q_PROPERTY(QString communityName MEMBER m_communityName NOTIFY inputsChanged)
    Q_PROPERTY(QString avatarUrl MEMBER m_avatarUrl NOTIFY inputsChanged)
    Q_PROPERTY(QString communitySlug MEMBER m_communitySlug NOTIFY inputsChanged)
    // Null when the chat had no profile id; an empty text is still "given".
    Q_PROPERTY(QVariant profileId MEMBER m_profileId NOTIFY inputsChanged)

    // The name and description fields (the page writes them as the user types).
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    // The name the title row shows: the trimmed field, else the name the chat gave.
    Q_PROPERTY(QString shownName READ shownName NOTIFY nameChanged)
    // The name or description differs from what the community holds: leaving would drop it.
    Q_PROPERTY(bool edited READ edited NOTIFY editedChanged)

    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    Q_PROPERTY(QString myRole READ myRole NOTIFY roleChanged)
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY roleChanged)
    Q_PROPERTY(bool canEditSettings READ canEditSettings NOTIFY roleChanged)
    Q_PROPERTY(bool canEditAdmins READ canEditAdmins NOTIFY roleChanged)
    Q_PROPERTY(QString currentUserId READ currentUserId NOTIFY roleChanged)
    Q_PROPERTY(QStringList myIds READ myIds NOTIFY roleChanged)
    Q_PROPERTY(QString ownerId READ ownerId NOTIFY detailsChanged)
    Q_PROPERTY(QVariantMap settings READ settings NOTIFY detailsChanged)
    Q_PROPERTY(bool isPublic READ isPublic NOTIFY detailsChanged)
    Q_PROPERTY(bool isVerified READ isVerified NOTIFY detailsChanged)
    Q_PROPERTY(bool inCommunityMonetizationEnabled READ inCommunityMonetizationEnabled NOTIFY
                   detailsChanged)
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY detailsChanged)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY detailsChanged)
    Q_PROPERTY(bool memeAutoplayEnabled READ memeAutoplayEnabled NOTIFY detailsChanged)

    // The picture shown: a picked local file, else a picked or known address; empty for none.
    Q_PROPERTY(QString avatarSource READ avatarSource NOTIFY avatarChanged)
    // The first character of the chat's name, unchanged, or "C".
    Q_PROPERTY(QString avatarLetter READ avatarLetter NOTIFY inputsChanged)
    // The community's own link (the "Invite link" row's subtitle).
    Q_PROPERTY(QString builtInviteLink READ builtInviteLink NOTIFY inputsChanged)

    // Pending requests, newest first. Roles: row, key, username, picture, letter, age, message.
    Q_PROPERTY(korvantis::KeyedRowModel* joinRequests READ joinRequestModel CONSTANT)
    // The same requests filtered by the "view all" sheet's search.
    Q_PROPERTY(korvantis::KeyedRowModel* shownJoinRequests READ shownJoinRequestModel CONSTANT)

public:
    explicit CommunitySettingsScreenState(QObject* parent = nullptr);
    ~CommunitySettingsScreenState() override;

    void setServices(ServicesContext services) override;
    // Tests pick files without a dialog.
    void setImagePicker(ImagePicker* picker) { m_imagePicker.setPicker(picker); }

    void classBegin() override {}
    void componentComplete() override { start(); }

    QString name() const { return m_name; }
    void setName(const QString& name);
    QString description() const { return m_description; }
    void setDescription(const QString& description);
    QString shownName() const;
    bool edited() const;
    bool isLoading() const { return m_isLoading; }
    bool isSaving() const { return m_isSaving; }
    QString myRole() const { return m_myRole; }
    bool isAdmin() const;
    bool canEditSettings() const;
    bool canEditAdmins() const { return m_myRole == QLatin1String("owner"); }
    QString currentUserId() const { return m_currentUserId; }
    QStringList myIds() const { return m_myIds; }
    QString ownerId() const { return m_ownerId; }
    QVariantMap settings() const { return m_settings; }
    bool isPublic() const { return m_isPublic; }
    bool isVerified() const { return m_isVerified; }
    bool inCommunityMonetizationEnabled() const { return m_monetization; }
    bool isMuted() const { return m_isMuted; }
    bool isFavorite() const { return m_isFavorite; }
    bool memeAutoplayEnabled() const { return m_memeAutoplay; }
    QString avatarSource() const;
    QString avatarLetter() const;
    QString builtInviteLink() const;
    QString shareLink() const { return m_shareLink; }
    KeyedRowModel* joinRequestModel() { return &m_requestModel; }
    KeyedRowModel* shownJoinRequestModel() { return &m_shownRequestModel; }
    QVariantList joinRequests() const { return m_joinRequests; }

    // A settings flag: only a real boolean counts, anything else is the fallback.
    Q_INVOKABLE bool settingBool(const QString& key, bool fallback) const;

    // Starts the loads once.
    Q_INVOKABLE void start();
    Q_INVOKABLE void pickAvatar();
    Q_INVOKABLE void save();
    // inviteLinkReady follows with the link (never empty).
    Q_INVOKABLE void requestInviteLink();
    // The desktop's share: the link on the clipboard and a note.
    Q_INVOKABLE void shareInviteLink(const QString& link);
    Q_INVOKABLE void acceptRequest(const QString& id);
    Q_INVOKABLE void rejectRequest(const QString& id);
    // Filters shownJoinRequests.
    Q_INVOKABLE void setRequestSearch(const QString& search);

    // The page's pieces that change the community show their changes through these.
    const ServicesContext& services() const { return m_services; }
    QString communityId() const { return m_communityId; }
    void setShownSettings(QVariantMap settings);
    void setShownPublic(bool isPublic);
    void setShownMonetization(bool enabled);

    // The operations behind the above; public so that tests can await them.
    QCoro::Task<void> _loadCommunityData();
    QCoro::Task<void> _loadJoinRequests();
    QCoro::Task<void> _pickAvatar();
    QCoro::Task<void> _updateCommunity();
    QCoro::Task<QString> _getOrCreateInviteLink();
    QCoro::Task<void> _reviewRequest(QString id, bool accept);
    void setPickedAvatarPath(const QString& path);

Q_SIGNALS:
    void inputsChanged();
    void nameChanged();
    void descriptionChanged();
    void editedChanged();
    void isLoadingChanged();
    void isSavingChanged();
    void roleChanged();
    void detailsChanged();
    void avatarChanged();
    // A snack bar's text.
    void notice(const QString& text);
    void inviteLinkReady(const QString& link);
    // A request was approved: the member list has a new member.
    void membersChanged();
    // The profile save ended (stored or not).
    void saveFinished(bool stored);

private:
    void setLoading(bool loading);
    void setRole(const QString& role);
    void setJoinRequests(QVariantList rows);
    QCoro::Task<void> loadThenRequests();
    QCoro::Task<void> fetchInviteLink();

    ServicesContext m_services;
    ScreenImagePicker m_imagePicker{this};
    bool m_started = false;

    QString m_communityId;
    QString m_communityName;
    QString m_avatarUrl;
    QString m_communitySlug;
    QVariant m_profileId;

    QString m_name;
    QString m_handle;
    QString m_description;
    // What the community holds, as last read or stored.
    QString m_storedName;
    QString m_storedDescription;
    QVariantList m_joinRequests;
    QVariantMap m_settings;
    bool m_isPublic = true;
    bool m_isVerified = false;
    bool m_isLoading = true;
    bool m_isSaving = false;
    bool m_isMuted = false;
    bool m_isFavorite = false;
    bool m_memeAutoplay = true;
    bool m_monetization = false;
    QString m_pickedAvatarPath;
    QString m_shareLink;
    QString m_ownerId;
    QString m_myRole = QStringLiteral("member");
    QString m_currentUserId;
    QStringList m_myIds;
    QString m_requestSearch;
    KeyedRowModel m_requestModel;
    KeyedRowModel m_shownRequestModel;
};

} // namespace korvantis
