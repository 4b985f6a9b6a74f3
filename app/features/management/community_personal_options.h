#pragma once

#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace korvantis {

// The caller's own switches on a community, for the settings page: favourite, mute, meme
// autoplay, clearing the chat for oneself and reporting the community.
//
// Favourite, mute and clear are confirmed (the flag changes once the backend stored it; a
// failure is only logged); meme autoplay moves at once and goes back when the write fails. The
// page seeds the flags from what its own load read (`reset`).
class CommunityPersonalOptions : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString communityId MEMBER m_communityId NOTIFY inputsChanged)
    // The caller's own id for writes on its own rows ("" when the page has none yet).
    Q_PROPERTY(QString currentUserId MEMBER m_currentUserId NOTIFY inputsChanged)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY flagsChanged)
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY flagsChanged)
    Q_PROPERTY(bool memeAutoplayEnabled READ memeAutoplayEnabled NOTIFY flagsChanged)
    // A report is being sent.
    Q_PROPERTY(bool isReporting READ isReporting NOTIFY isReportingChanged)

public:
    explicit CommunityPersonalOptions(QObject* parent = nullptr);

    void setServices(ServicesContext services) override { m_services = std::move(services); }

    bool isFavorite() const { return m_isFavorite; }
    bool isMuted() const { return m_isMuted; }
    bool memeAutoplayEnabled() const { return m_memeAutoplay; }
    bool isReporting() const { return m_isReporting; }

    // The flags as the page's load read them.
    Q_INVOKABLE void reset(bool muted, bool favorite, bool memeAutoplay);
    Q_INVOKABLE void toggleFavorite() { _toggleFavorite(); }
    Q_INVOKABLE void toggleMute() { _toggleMute(); }
    Q_INVOKABLE void clearChatForMe() { _clearChatForMe(); }
    Q_INVOKABLE void setMemeAutoplay(bool enabled) { _setMemeAutoplay(enabled); }
    // reportSent follows when the row was stored.
    Q_INVOKABLE void submitReport(const QString& reason) { _submitReport(reason); }

    // The operations behind the above; public so that tests can await them.
    QCoro::Task<void> _toggleFavorite();
    QCoro::Task<void> _toggleMute();
    QCoro::Task<void> _clearChatForMe();
    QCoro::Task<void> _setMemeAutoplay(bool enabled);
    QCoro::Task<bool> _submitReport(QString reason);

Q_SIGNALS:
    void inputsChanged();
    void flagsChanged();
    void isReportingChanged();
    // A snack bar's text.
    void notice(const QString& text);
    void reportSent();

private:
    struct Flags
    {
        bool muted;
        bool favorite;
        bool memeAutoplay;
    };

    ServicesContext m_services;
    QString m_communityId;
    QString m_currentUserId;
    bool m_isFavorite = false;
    bool m_isMuted = false;
    bool m_memeAutoplay = true;
    bool m_isReporting = false;
    std::optional<Flags> m_seed;
};

} // namespace korvantis
