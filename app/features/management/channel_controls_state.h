#pragma once

#include "features/management/community_settings_screen.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The settings page's community-wide controls: the channel-controls switches and visibility,
// disappearing messages, the joining lock and in-community monetisation. It works on the page's
// state (settings, visibility, role), which shows each change at once; a change the backend
// does not store is put back and a snack bar says so.
//
// Settings are written as a patch of the changed keys that the backend merges into the stored
// object; where the procedure is missing, the stored object is read again just before the
// patch is merged into it and written, so keys changed by others survive.
class ChannelControlsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvantis::CommunitySettingsScreenState* screen READ screen WRITE setScreen NOTIFY
                   screenChanged)
    // The switches of the channel-controls sheet: {key, title}; "Public community" has no key.
    Q_PROPERTY(QVariantList switches READ switches CONSTANT)
    // The disappearing-messages choices: {label, seconds}.
    Q_PROPERTY(QVariantList disappearingChoices READ disappearingChoices CONSTANT)

    // What the sheets and the card show, following the page's state.
    // Each switch's value by key; the visibility under "is_public".
    Q_PROPERTY(QVariantMap values READ values NOTIFY changed)
    Q_PROPERTY(bool canEditControls READ canEditControls NOTIFY changed)
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY changed)
    Q_PROPERTY(int disappearingSeconds READ disappearingSeconds NOTIFY changed)
    Q_PROPERTY(bool isLocked READ isLocked NOTIFY changed)
    Q_PROPERTY(QString lockType READ lockType NOTIFY changed)
    Q_PROPERTY(bool monetizationEnabled READ monetizationEnabled NOTIFY changed)

public:
    explicit ChannelControlsState(QObject* parent = nullptr);

    CommunitySettingsScreenState* screen() const { return m_screen; }
    void setScreen(CommunitySettingsScreenState* screen);
    QVariantList switches() const;
    QVariantList disappearingChoices() const;

    QVariantMap values() const;
    bool canEditControls() const;
    bool isAdmin() const;
    int disappearingSeconds() const;
    bool isLocked() const;
    QString lockType() const;
    bool monetizationEnabled() const;

    Q_INVOKABLE QString lockExplanation(bool locked) const;
    // The card's rules for the given state (bindings name what they depend on).
    Q_INVOKABLE bool monetizationEligible(bool enabled, int memberCount) const;
    Q_INVOKABLE QString monetizationLine(bool enabled, int memberCount) const;

    // The switch of `key` ("" for the community's visibility) changed to `value`.
    Q_INVOKABLE void toggle(const QString& key, bool value);
    Q_INVOKABLE void chooseDisappearing(int seconds);
    // Whether the caller may open the lock sheet; when not, a snack bar says so.
    Q_INVOKABLE bool mayChangeLock();
    // False (nothing sent) for a secret of blanks; the sheet stays open then.
    Q_INVOKABLE bool submitLock(const QString& lockType, const QString& secret);
    Q_INVOKABLE void removeLock();
    Q_INVOKABLE void toggleMonetization(bool enabled, int memberCount);

    // The operations behind the above; public so that tests can await them. Each answers
    // whether the backend stored the change.
    QCoro::Task<bool> _patchCommunitySettings(QVariantMap patch);
    QCoro::Task<void> _ensureAuthUserOwnerSync();
    QCoro::Task<bool> _setIsPublic(bool value);
    QCoro::Task<bool> _toggleSetting(QString key, bool value);
    QCoro::Task<bool> _setCommunityLock(QString lockType, QString secret);
    QCoro::Task<bool> _removeCommunityLock();
    QCoro::Task<bool> _toggleInCommunityMonetization(bool enabled, int memberCount);

Q_SIGNALS:
    void screenChanged();
    void changed();
    // A snack bar's text.
    void notice(const QString& text);

private:
    QString editorId() const;
    QString updatedAt() const;

    QPointer<CommunitySettingsScreenState> m_screen;
};

} // namespace korvantis
