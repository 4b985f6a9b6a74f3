/*
 * Registers the device's push token for the current user in one pass through a chain of steps,
 * each able to end the run. It settles the user id, then the notification permission, then asks
 * the host for the token and the device details, and only then writes to the backend. The write is
 * an upsert, with a plain insert as second try when row-level security refuses it. Failures are
 * logged and not returned to the caller.
 */
#include "community_push_registration_service.h"

#include "data/profile_repository.h"
#include "data/push_token_repository.h"
#include "platform/native_channels.h"
#include "platform/notification_permission.h"
#include "utils/logging.h"
#include "utils/notification_handler.h"
#include "utils/row_values.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QVariantMap>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// Kept as a Latin-1 literal so that it can be constexpr, hence the QString conversion in tokenRow.
constexpr auto AppName = "velto_vudadizud_erovarir"_L1;

// The host's value as text, or the fallback when it is missing or null.
QString textOr(const QVariantMap& map, const QString& key, const QString& fallback)
{
    const QVariant value = map.value(key);
    return isMissing(value) ? fallback : textValue(value);
}

// Either sign is enough, the error code or the message text, so a refusal is still recognised when
// only one of them reaches the client.
bool isRowLevelSecurityRefusal(const supabase::Error& error)
{
    return error.code == "42501"_L1 || error.message.contains("row-level security"_L1);
}

// Built outside the coroutine: GCC 12 cannot keep initializer lists in coroutine frames.
QJsonObject tokenRow(const QString& target, const QString& token, const QString& deviceId,
                     const QVariantMap& device)
{
    return {
        {u"user_id"_s, target},
        {u"token"_s, token},
        {u"app_name"_s, QString(AppName)},
        {u"is_active"_s, true},
        {u"device_id"_s, deviceId},
        {u"device_model"_s, textOr(device, u"device_model"_s, u"Android device"_s)},
        {u"platform"_s, textOr(device, u"platform"_s, u"android"_s)},
    };
}

void logFailure(const QString& error)
{
    qCWarning(lcPush).noquote() << "[CommunityPush] token registration failed:" << error;
}

} // namespace

// The dependencies are taken by value so that they live in the coroutine frame; a reference could
// dangle after the first suspension.
QCoro::Task<void> CommunityPushRegistrationService::registerCurrentDevice(Dependencies deps)
{
    QPointer<supabase::Client> backend = deps.services.backend();
    NativeChannels* channels = deps.services.nativeChannels();
    // The lambda holds its own copy of the services, so it does not depend on deps staying in
    // place.
    if (!deps.savedAccountId)
        deps.savedAccountId = [services = deps.services] { return firstSavedAccountId(services); };
    // Declared at function level because deps.permission may point to it across the co_awaits
    // below; in a narrower scope the pointer would dangle.
    UnavailableNotificationPermission desktopPermission;
    if (!deps.permission)
        deps.permission = &desktopPermission;

    // The signed-in session wins; the saved account is looked up only when there is no session
    // user.
    QString target = sessionUserId(backend);
    if (target.isEmpty())
        target = co_await deps.savedAccountId();
    if (target.isEmpty()) {
        qCInfo(lcPush).noquote()
            << "[CommunityPush] target user ID unavailable; skipping registration";
        co_return;
    }

    NotificationPermission::Answer permission = co_await deps.permission->status();
    if (!permission.ok()) {
        logFailure(permission.error);
        co_return;
    }
    // Stops silently and without a request, unlike other states short of Granted, which get one
    // request below.
    if (permission.status == NotificationPermission::Status::PermanentlyDenied)
        co_return;
    if (permission.status != NotificationPermission::Status::Granted) {
        permission = co_await deps.permission->request();
        if (!permission.ok()) {
            logFailure(permission.error);
            co_return;
        }
        if (permission.status != NotificationPermission::Status::Granted)
            co_return;
    }

    if (!channels) {
        logFailure(u"no application to reach the host through"_s);
        co_return;
    }
    const QString tokenMethod = u"getFcmToken"_s;
    const NativeChannels::CallResult tokenAnswer =
        co_await channels->invokeMethod(channels::Notifications, tokenMethod);
    if (!tokenAnswer.ok()) {
        logFailure(NotificationHandler::describeFailure(tokenAnswer, tokenMethod));
        co_return;
    }
    const QString token = tokenAnswer.value.toString().trimmed();
    if (token.isEmpty())
        co_return;

    const QString deviceMethod = u"getFcmDeviceInfo"_s;
    const NativeChannels::CallResult deviceAnswer =
        co_await channels->invokeMethod(channels::Notifications, deviceMethod);
    if (!deviceAnswer.ok()) {
        logFailure(NotificationHandler::describeFailure(deviceAnswer, deviceMethod));
        co_return;
    }
    const QVariantMap device = deviceAnswer.value.toMap();
    const QString deviceId = textOr(device, u"device_id"_s, QString()).trimmed();
    if (deviceId.isEmpty()) {
        qCWarning(lcPush).noquote()
            << "[CommunityPush] device ID unavailable; token not registered";
        co_return;
    }

    // The first place where a missing client ends the run. The waits above may have outlived it,
    // so it is tested here and again after each later wait.
    if (!backend) {
        logFailure(u"no backend client"_s);
        co_return;
    }

    const PushTokenRepository tokens(backend);
    const auto profile = co_await ProfileRepository(backend.data()).profileIdFor(target);
    if (!backend)
        co_return;
    // When the lookup fails or finds nothing, the id from the session or saved account is used as
    // it is.
    if (profile.ok() && !profile.value().isEmpty())
        target = profile.value();

    // Kept without updated_at for the fallback insert; only the upsert's copy carries the time.
    const QJsonObject row = tokenRow(target, token, deviceId, device);
    QJsonObject upsertRow = row;
    upsertRow.insert(u"updated_at"_s, deps.services.now().toUTC().toString(Qt::ISODateWithMs));
    const auto upserted = co_await tokens.upsertToken(upsertRow);
    if (!backend)
        co_return;
    if (upserted.ok()) {
        qCInfo(lcPush).noquote() << "[CommunityPush] registered token for" << target;
        co_return;
    }
    if (!isRowLevelSecurityRefusal(upserted.error())) {
        logFailure(upserted.error().toString());
        co_return;
    }
    // In PostgreSQL an upsert can also be held to the policies for updating, a plain insert only
    // to those for inserting, so this may pass where the upsert was refused.
    const auto inserted = co_await tokens.insertToken(row);
    if (!backend)
        co_return;
    if (inserted.ok())
        qCInfo(lcPush).noquote() << "[CommunityPush] registered token via fallback insert for:"
                                 << target;
    else
        qCWarning(lcPush).noquote()
            << "[CommunityPush] RLS fallback insert error:" << inserted.error().toString();
}

} // namespace korvantis
