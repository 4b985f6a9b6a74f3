#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

Q_MOC_INCLUDE("platform/preferences_store.h")
Q_MOC_INCLUDE("features/chat/composer/send_permission_loader.h")

namespace korvantis {
class PreferencesStore;
}

namespace korvantis::chat {

class SendPermissionLoader;

// The dialog that explains drops, once per community on this installation: shown after the send
// permission says the member may post drops, in one of 18 languages the member can switch.
class DropOnboarding : public QObject
{
    Q_OBJECT

    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
    // The copy's language code; every chat starts in English.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    // language, title, body, button and change of the current language.
    Q_PROPERTY(QVariantMap copy READ copy NOTIFY languageChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY languageChanged)
    // {code, language} of all languages in the drawer's order.
    Q_PROPERTY(QVariantList drawerLanguages READ drawerLanguages CONSTANT)

public:
    static constexpr int PermissionPolls = 10;
    static constexpr int PermissionPollMs = 250;

    DropOnboarding(QString communityId, PreferencesStore* preferences,
                   SendPermissionLoader* permission, QObject* parent = nullptr);

    // The preferences key of the flag of one community.
    static QString flagKey(const QString& communityId);
    // The language codes in the copy table's order.
    static QStringList languageCodes();
    // The copy of `code`, the English one for a code without an entry.
    static QVariantMap copyFor(const QString& code);
    // The languages sorted by their own names in plain character-code order.
    static QVariantList drawerLanguages();
    static bool isRightToLeft(const QString& code);
    // The dialog may show: the permission is known, the member stays and may post drops.
    static bool shouldShow(bool permissionChecked, bool hasLeft, bool canSendDrops);

    bool showing() const { return m_showing; }
    QString language() const { return m_language; }
    void setLanguage(const QString& code);
    QVariantMap copy() const { return copyFor(m_language); }
    bool rightToLeft() const { return isRightToLeft(m_language); }

    // The whole check, once per chat; nothing when the flag is set or the permission refuses.
    QCoro::Task<void> check();
    // The confirming button: the flag is stored and the dialog goes.
    Q_INVOKABLE void confirm();
    // The back action: the dialog goes and shows again next time.
    Q_INVOKABLE void dismiss();
    // Late answers are dropped from now on.
    void close() { m_closed = true; }

Q_SIGNALS:
    void showingChanged();
    void languageChanged();

private:
    QString m_communityId;
    PreferencesStore* m_preferences = nullptr;
    QPointer<SendPermissionLoader> m_permission;
    QString m_language = QStringLiteral("en");
    bool m_showing = false;
    bool m_checked = false;
    bool m_closed = false;
};

} // namespace korvantis::chat
