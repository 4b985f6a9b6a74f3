#pragma once

#include "data/live_channel.h"
#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace korvantis {

// The state of CommunityPreviewScreen: the acting user's relation to one community (owner or
// member, pending request, rejoin delay after leaving, or none) and the actions that fit it:
// join or ask to join, withdraw the request, open the chat.
//
// The acting user is the opener's profile id, else the installation's first saved account, else
// the session user; it is worked out anew for every check, join and withdrawal. Answers that
// come back after the page closed are dropped with the state.
class CommunityPreviewScreenState : public korvantis::ServicesUser, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    // Set once by the page before it starts.
    Q_PROPERTY(QString communityId MEMBER m_communityId NOTIFY openerChanged)
    Q_PROPERTY(QString profileId MEMBER m_profileId NOTIFY openerChanged)
    // The visibility the opener knows; the community row replaces it.
    Q_PROPERTY(bool givenIsPublic MEMBER m_givenIsPublic NOTIFY openerChanged)
    // A desktop tab never closes itself.
    Q_PROPERTY(bool isDesktopTab MEMBER m_isDesktopTab NOTIFY openerChanged)

    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isMember READ isMember NOTIFY changed)
    Q_PROPERTY(bool hasPendingRequest READ hasPendingRequest NOTIFY changed)
    Q_PROPERTY(bool isJoining READ isJoining NOTIFY changed)
    Q_PROPERTY(bool isPublic READ isPublic NOTIFY changed)
    Q_PROPERTY(bool isVerified READ isVerified NOTIFY changed)
    // The rejoin delay runs; the main button is disabled and reads "Rejoin in " + cooldownText.
    Q_PROPERTY(bool inCooldown READ inCooldown NOTIFY cooldownChanged)
    // "6m" while the delay runs: the whole minutes left. It is checked each second so that the
    // button comes back by itself when the delay ends.
    Q_PROPERTY(QString cooldownText READ cooldownText NOTIFY cooldownChanged)
    // "loading", "member", "pending", "cooldown" or "open".
    Q_PROPERTY(QString pageState READ pageState NOTIFY pageStateChanged)

public:
    explicit CommunityPreviewScreenState(QObject* parent = nullptr);
    ~CommunityPreviewScreenState() override;

    // What the state reaches the backend, the saved accounts and the clock through.
    void setServices(ServicesContext services) override;

    void classBegin() override {}
    void componentComplete() override { start(); }

    bool isLoading() const { return m_isLoading; }
    bool isMember() const { return m_isMember; }
    bool hasPendingRequest() const { return m_hasPendingRequest; }
    bool isJoining() const { return m_isJoining; }
    bool isPublic() const { return m_isPublic; }
    bool isVerified() const { return m_isVerified; }
    bool inCooldown() const;
    QString cooldownText() const;
    QString pageState() const;
    std::optional<QDateTime> rejoinAfter() const { return m_rejoinAfter; }

    // Runs the membership check once.
    Q_INVOKABLE void start();
    // The main button.
    Q_INVOKABLE void join();
    // "Cancel Request".
    Q_INVOKABLE void cancelRequest();
    // The member count as the page shows it ("1.5k").
    Q_INVOKABLE static QString compactMembers(qint64 count);

    // The operations behind the above; public so that tests can await them.
    QCoro::Task<QString> _resolveProfileId();
    // `quiet`: a re-check while the page shows (a live change): the page keeps its face until
    // the answer is known.
    QCoro::Task<void> _checkMembershipStatus(bool quiet = false);
    QCoro::Task<void> _handleJoin();
    QCoro::Task<void> _handleDecline();

Q_SIGNALS:
    void openerChanged();
    void changed();
    void cooldownChanged();
    void pageStateChanged();
    // A dialog: "Error", or "Status Error" for a failed membership check.
    void errorRaised(const QString& title, const QString& message);
    // A snack bar.
    void notice(const QString& text);
    // The user may go in: the page opens the chat (or hands it to the shell).
    void chatRequested();
    // The page closes itself (never sent in a desktop tab).
    void closeRequested();

private:
    void setFlags(bool isMember, bool hasPendingRequest, std::optional<QDateTime> rejoinAfter);
    void setLoading(bool loading);
    void setJoining(bool joining);
    void setRejoinAfter(std::optional<QDateTime> rejoinAfter);
    // Follows the clock while the rejoin delay runs.
    void tick();
    // Checks again whenever a member row of `me` in this community changes (a request approved,
    // a removal), while the page lives.
    void listenForMembership(const QString& me);
    void stopListening();

    ServicesContext m_services;
    QString m_communityId;
    QString m_profileId;
    bool m_givenIsPublic = true;
    bool m_isDesktopTab = false;
    bool m_started = false;
    bool m_isMember = false;
    bool m_hasPendingRequest = false;
    // Join and cancel answers applied: a membership check begun before one of them read the
    // state before it, so it applies nothing (a slow check never undoes a request).
    quint64 m_joinAnswers = 0;
    bool m_isLoading = true;
    bool m_isJoining = false;
    bool m_isPublic = true;
    bool m_isVerified = false;
    std::optional<QDateTime> m_rejoinAfter;
    QString m_pageState;
    QTimer m_cooldownTimer;
    LiveChannel m_membershipChannel;
    QString m_listeningAs;
};

} // namespace korvantis
