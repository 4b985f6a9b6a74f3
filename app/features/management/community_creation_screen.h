#pragma once

#include "platform/image_picker.h"
#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace korvantis {

// The state of CommunityCreationScreen, the four-step wizard that sets up a new community: what
// the person typed, picked and chose, the member search, and the write sequence behind
// "Create Community." that ends by handing the new community's chat to the view.
//
// Nothing reaches the backend before that button but the member search. The sequence runs
// once at a time; it finishes its writes even when the page closes, and only then skips the
// message and the navigation.
class CommunityCreationScreenState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    // The opener's profile id: the owner-to-be when given.
    Q_PROPERTY(QString profileId MEMBER m_profileId NOTIFY profileIdChanged)
    // 0 intro, 1 profile, 2 details, 3 invite.
    Q_PROPERTY(int currentStep READ currentStep NOTIFY currentStepChanged)
    Q_PROPERTY(bool isCreating READ isCreating NOTIFY isCreatingChanged)

    Q_PROPERTY(QString name MEMBER m_name NOTIFY textChanged)
    Q_PROPERTY(QString handle MEMBER m_handle NOTIFY textChanged)
    Q_PROPERTY(QString description MEMBER m_description NOTIFY textChanged)
    // The link the invite step shows: the communities-site link of the effective handle.
    Q_PROPERTY(QString inviteLink READ inviteLink NOTIFY textChanged)

    // The picked picture, for the tile; empty without one.
    Q_PROPERTY(QUrl avatarSource READ avatarSource NOTIFY avatarChanged)
    Q_PROPERTY(QStringList cardAssets READ cardAssets CONSTANT)
    // The chosen card's asset path ("assets/3.png"), "" for none.
    Q_PROPERTY(QString selectedCardAsset MEMBER m_selectedCardAsset NOTIFY choicesChanged)
    Q_PROPERTY(bool isPublic MEMBER m_isPublic NOTIFY choicesChanged)
    Q_PROPERTY(bool autoJoinEnabled MEMBER m_autoJoinEnabled NOTIFY choicesChanged)
    Q_PROPERTY(bool chatEnabled MEMBER m_chatEnabled NOTIFY choicesChanged)
    // "members" or "admins".
    Q_PROPERTY(QString postingPermission MEMBER m_postingPermission NOTIFY choicesChanged)

    // The first 8 profiles of the newest search. Roles: row, key, name, picture, initial,
    // selected.
    Q_PROPERTY(korvantis::KeyedRowModel* searchResults READ searchResults CONSTANT)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)

public:
    static constexpr int SearchLimit = 12;
    static constexpr int SearchShown = 8;

    explicit CommunityCreationScreenState(QObject* parent = nullptr);
    ~CommunityCreationScreenState() override;

    void setServices(ServicesContext services) override { m_services = std::move(services); }
    // Tests hand in their picker; otherwise the desktop dialog over the view's window. Not owned.
    void setImagePicker(ImagePicker* picker) { m_imagePicker.setPicker(picker); }

    int currentStep() const { return m_currentStep; }
    bool isCreating() const { return m_isCreating; }
    QString inviteLink() const;
    QUrl avatarSource() const { return m_avatarSource; }
    QStringList cardAssets() const;
    KeyedRowModel* searchResults() { return &m_results; }
    bool isSearching() const { return m_isSearching; }
    int selectedCount() const { return int(m_selectedMemberIds.size()); }
    QStringList selectedMemberIds() const { return m_selectedMemberIds; }

    Q_INVOKABLE void nextStep();
    Q_INVOKABLE void previousStep();
    // The handle rule, for the handle field's refill.
    Q_INVOKABLE QString generateHandle(const QString& name) const;
    Q_INVOKABLE void pickAvatar();
    Q_INVOKABLE void searchMembers(const QString& query);
    // Selects the profile, or drops it when it was selected; an empty id does nothing.
    Q_INVOKABLE void toggleMember(const QString& id);
    Q_INVOKABLE void copyLink();
    Q_INVOKABLE void createCommunity();

    // The operations behind the above; public so that tests can await them.
    QCoro::Task<void> _pickAvatar();
    QCoro::Task<void> _searchMembers(QString query);
    QCoro::Task<void> _createCommunity();
    // The public URL of the uploaded picture; "" without a picture or when the upload fails.
    QCoro::Task<QString> _uploadAvatar();
    // The stored installation id; "" when there is none. Never makes one.
    QCoro::Task<QString> _getInstallId();

Q_SIGNALS:
    void profileIdChanged();
    void currentStepChanged();
    void isCreatingChanged();
    void textChanged();
    void avatarChanged();
    void choicesChanged();
    void isSearchingChanged();
    void selectionChanged();
    // A short text for the page's snack bar.
    void toast(const QString& text);
    // The creation succeeded: the view replaces the wizard with the chat built from these values
    // (communityName, memberCount, communityId, communitySlug, avatarUrl, cardAsset, profileId).
    void chatRequested(const QVariantMap& values);

private:
    void setCreating(bool creating);
    void setSearching(bool searching);
    QCoro::Task<QString> resolveOwner();

    ServicesContext m_services;
    QString m_profileId;
    int m_currentStep = 0;
    bool m_isCreating = false;
    QString m_name;
    QString m_handle;
    QString m_description;
    QString m_avatarPath;
    QByteArray m_avatarBytes;
    QUrl m_avatarSource;
    QString m_selectedCardAsset;
    bool m_isPublic = true;
    bool m_autoJoinEnabled = true;
    bool m_chatEnabled = true;
    QString m_postingPermission = QStringLiteral("members");
    KeyedRowModel m_results;
    QStringList m_selectedMemberIds;
    bool m_isSearching = false;
    // Only the newest search's answer is shown; older ones are dropped when they arrive.
    int m_searchGeneration = 0;
    ScreenImagePicker m_imagePicker{this};
};

} // namespace korvantis
