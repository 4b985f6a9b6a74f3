#pragma once

#include "features/management/member_rules.h"
#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The members of one community as its settings page lists them, and what the viewer does to
// them: promote and demote (the owner), mute, rename and kick (admins), add someone, and leave.
// The page gives the community, the opener's profile id and the viewer's resolved role; the
// state finds the viewer's other ids and the community's owner itself.
//
// Moderation goes through the backend's procedures, which check the caller's standing again;
// a refused or failed write only reaches the log and the list stays as it was.
class CommunityMembersState : public korvantis::ServicesUser, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // Read when the state starts.
    Q_PROPERTY(QString communityId READ communityId WRITE setCommunityId NOTIFY communityIdChanged)
    Q_PROPERTY(QString profileId READ profileId WRITE setProfileId NOTIFY profileIdChanged)
    // The viewer's role as the page resolved it ("member" until it has).
    Q_PROPERTY(QString myRole READ myRole WRITE setMyRole NOTIFY myRoleChanged)
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY myRoleChanged)
    Q_PROPERTY(int memberCount READ memberCount NOTIFY membersChanged)
    // Every listed member. Roles: row, key, userId, name, avatarUrl, initial, roleLabel,
    // roleIcon, isPartner, isYou.
    Q_PROPERTY(korvantis::KeyedRowModel* members READ members CONSTANT)
    // The first five of them, for the settings page.
    Q_PROPERTY(korvantis::KeyedRowModel* preview READ preview CONSTANT)
    // The members the "View all" list's filter finds (see memberFilter); same roles.
    Q_PROPERTY(korvantis::KeyedRowModel* filteredMembers READ filteredMembers CONSTANT)
    // Matched against usernames and bios only.
    Q_PROPERTY(
        QString memberFilter READ memberFilter WRITE setMemberFilter NOTIFY memberFilterChanged)
    Q_PROPERTY(bool leaving READ leaving NOTIFY leavingChanged)

public:
    static constexpr int PreviewCount = 5;

    explicit CommunityMembersState(QObject* parent = nullptr);

    void setServices(ServicesContext services) override;

    void classBegin() override {}
    void componentComplete() override { start(); }

    QString communityId() const { return m_communityId; }
    void setCommunityId(const QString& id);
    QString profileId() const { return m_profileId; }
    void setProfileId(const QString& id);
    QString myRole() const { return m_viewer.role; }
    void setMyRole(const QString& role);
    bool isAdmin() const { return m_viewer.isAdmin(); }
    int memberCount() const { return int(m_members.size()); }
    KeyedRowModel* members() { return &m_model; }
    KeyedRowModel* preview() { return &m_preview; }
    KeyedRowModel* filteredMembers() { return &m_filtered; }
    QString memberFilter() const { return m_memberFilter; }
    void setMemberFilter(const QString& text);
    bool leaving() const { return m_leaving; }
    QVariantList memberRows() const { return m_members; }
    const members::Viewer& viewer() const { return m_viewer; }

    // Resolves the viewer's ids and the owner, then loads the list (once).
    Q_INVOKABLE void start();
    Q_INVOKABLE void reload();
    // What the member sheet shows for the listed member with this key, taken now: displayName,
    // username, avatarUrl, initial, roleLabel, userId, isSelf, nickname, actions.
    Q_INVOKABLE QVariantMap sheetFor(const QString& key) const;
    // The user ids of the listed members, as stored (the add sheet leaves them out).
    Q_INVOKABLE QStringList memberIds() const;

    Q_INVOKABLE void setMemberRole(const QString& userId, const QString& role);
    Q_INVOKABLE void setMemberMuted(const QString& userId, bool muted);
    // After the page's confirmation.
    Q_INVOKABLE void removeMember(const QString& userId, const QString& displayName);
    Q_INVOKABLE void saveNickname(const QString& userId, const QString& nickname);
    Q_INVOKABLE void addMember(const QString& userId, const QString& username);
    // The member sheet's "Exit community": asks for confirmation, or says why not.
    Q_INVOKABLE void exitCommunity();
    // The confirmed leave.
    Q_INVOKABLE void confirmExit();

    // The operations behind the above; public so that tests can await them.
    QCoro::Task<void> _resolveViewer();
    QCoro::Task<void> _loadMembers();
    QCoro::Task<bool> _setMemberRole(QString userId, QString role);
    QCoro::Task<bool> _setMemberMuted(QString userId, bool muted);
    QCoro::Task<bool> _removeMember(QString userId, QString displayName);
    QCoro::Task<bool> _saveNickname(QString userId, QString nickname);
    QCoro::Task<bool> _addMember(QString userId, QString username);
    // True when at least one membership row was marked left (or removed).
    QCoro::Task<bool> _leave();

    // Shows a merged list (the member load's last step; benchmarks feed their own).
    void setMembers(QVariantList members);

Q_SIGNALS:
    void communityIdChanged();
    void profileIdChanged();
    void myRoleChanged();
    void membersChanged();
    void leavingChanged();
    // A message for the page's snack bar; `floating` as the page shows it.
    void notice(const QString& text, bool floating);
    // The rename sheet may close (the nickname was stored).
    void nicknameSaved(const QString& userId);
    // The nickname was not stored; `reason` says why, for the open rename sheet.
    void nicknameRefused(const QString& reason);
    // An add ended, stored or not.
    void addFinished();
    void exitConfirmationNeeded();
    // The viewer left: the page closes everything above the app's first page and says `text`.
    void leftCommunity(const QString& text);
    void viewerResolved();
    void memberFilterChanged();

private:
    ServicesContext m_services;
    QString m_communityId;
    QString m_profileId;
    members::Viewer m_viewer;
    QString m_ownerId;
    bool m_started = false;
    bool m_leaving = false;
    // The viewer's ids and the owner are resolved once; every member load waits for that.
    bool m_resolved = false;
    // Bumped per load: only the newest load's answer is applied.
    quint64 m_loadGeneration = 0;
    QVariantList m_members;
    KeyedRowModel m_model;
    KeyedRowModel m_preview;
    KeyedRowModel m_filtered;
    QString m_memberFilter;
};

} // namespace korvantis
