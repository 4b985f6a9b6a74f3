#pragma once

#include "data/chat_lookup_repository.h"
#include "features/chat/composer/send_permission.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

namespace korvantis::chat {

// Reads what the send permission is decided from and keeps the latest outcome. The person's ids
// are gathered in at most three sequential round trips (the linked accounts in one `or` query,
// their expansion in one more, then the member rows of all ids together with the community row);
// a community without a member row of any id costs one scan more. A re-check keeps the outcome
// shown until its own is known; only the newest check's outcome is applied.
class SendPermissionLoader : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    // A check has reached its outcome (stays true through later re-checks).
    Q_PROPERTY(bool checked READ checked NOTIFY changed)
    Q_PROPERTY(bool canSendMessages READ canSendMessages NOTIFY changed)
    Q_PROPERTY(bool canSendDrops READ canSendDrops NOTIFY changed)
    Q_PROPERTY(bool hasLeftCommunity READ hasLeftCommunity NOTIFY changed)
    Q_PROPERTY(
        bool inCommunityMonetizationEnabled READ inCommunityMonetizationEnabled NOTIFY changed)
    Q_PROPERTY(QString myRole READ myRole NOTIFY changed)
    // The composer's blocked face: icon, title and explanation (fixed texts only).
    Q_PROPERTY(QVariantMap blockedFace READ blockedFaceMap NOTIFY changed)

public:
    struct Dependencies
    {
        std::shared_ptr<ChatLookupRepository> repository;
        std::function<QString()> me; // the chat's current user ("" for none)
    };

    SendPermissionLoader(QString communityId, Dependencies dependencies, QObject* parent = nullptr);

    bool checked() const { return m_checked; }
    bool canSendMessages() const { return m_checked && m_result.canSendMessages; }
    bool canSendDrops() const { return m_checked && m_result.canSendDrops; }
    bool hasLeftCommunity() const { return m_result.hasLeftCommunity; }
    bool inCommunityMonetizationEnabled() const
    {
        return m_result.inCommunityMonetizationEnabled.value_or(false);
    }
    QString myRole() const { return m_result.myRole; }
    QVariantMap blockedFaceMap() const;
    const PermissionResult& result() const { return m_result; }
    // The latest check read the member rows (an empty answer included): its lack of a member row
    // means the person has none, not that the read failed.
    bool membersRead() const { return m_membersRead; }

    // The person's ids, lower-cased, in the order they were found.
    QCoro::Task<QStringList> gatherIdentity(QString me);
    QCoro::Task<void> check();

    void close() { m_closed = true; }

Q_SIGNALS:
    void changed();
    void checkFinished();

private:
    QString m_communityId;
    Dependencies m_deps;
    PermissionResult m_result;
    bool m_checked = false;
    bool m_membersRead = false;
    bool m_closed = false;
    int m_generation = 0;
};

} // namespace korvantis::chat
