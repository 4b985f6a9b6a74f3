#pragma once

#include "features/chat/rich/community_poll_service.h"
#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The state of PollCard.qml: what the card shows of a poll view (CommunityPollService::getPoll)
// and the creator's badge.
class PollCardState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVariantMap data READ data WRITE setData NOTIFY dataChanged)
    // Without a poll the card is empty.
    Q_PROPERTY(bool hasPoll READ hasPoll NOTIFY dataChanged)
    Q_PROPERTY(QString question READ question NOTIFY dataChanged)
    // The options shown: the first four until "View all" was tapped. Each adds `voted`.
    Q_PROPERTY(QVariantList visibleOptions READ visibleOptions NOTIFY optionsChanged)
    Q_PROPERTY(int optionCount READ optionCount NOTIFY dataChanged)
    Q_PROPERTY(bool showsViewAll READ showsViewAll NOTIFY optionsChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY dataChanged)
    // The creator's badge: "" none, "avatar" (creatorAvatarUrl), "initial" (creatorInitial).
    Q_PROPERTY(QString badge READ badge NOTIFY creatorChanged)
    Q_PROPERTY(QString creatorAvatarUrl READ creatorAvatarUrl NOTIFY creatorChanged)
    Q_PROPERTY(QString creatorInitial READ creatorInitial NOTIFY creatorChanged)

public:
    static constexpr int CollapsedOptions = 4;

    explicit PollCardState(QObject* parent = nullptr);

    // What the creator lookup reads through; the application's unless set.
    void setServices(ServicesContext services) override { m_services = std::move(services); }

    QVariantMap data() const { return m_data; }
    void setData(const QVariantMap& data);
    bool hasPoll() const;
    QString question() const;
    QVariantList visibleOptions() const;
    int optionCount() const { return int(options().size()); }
    bool showsViewAll() const { return !m_showAll && options().size() > CollapsedOptions; }
    QString footerText() const { return footerFor(m_data.value(QStringLiteral("total_votes"))); }
    QString badge() const;
    QString creatorAvatarUrl() const;
    QString creatorInitial() const;

    // "View all": every option from now on.
    Q_INVOKABLE void showAllOptions();

    // Rules on plain values.
    // One decimal place and "%": 33.3%, 0.0%.
    Q_INVOKABLE static QString percentText(double percentage);
    // The filled part of an option's bar for the window's width.
    Q_INVOKABLE static double barWidth(double percentage, double windowWidth);
    static QString footerFor(const QVariant& totalVotes);
    // The tile letter of a creator without an avatar: display_name when present (even empty),
    // else username; its first character in upper case, "" for none.
    static QString initialOf(const QVariantMap& profile);

    QCoro::Task<void> _lookUpCreator();

Q_SIGNALS:
    void dataChanged();
    void optionsChanged();
    void creatorChanged();

private:
    QVariantList options() const;
    void setCreator(std::optional<QVariantMap> creator);

    ServicesContext m_services;
    QVariantMap m_data;
    bool m_showAll = false;
    std::optional<QVariantMap> m_creator;
    // Numbers the lookups: only the latest one sets the badge.
    quint64 m_lookup = 0;
};

} // namespace korvantis
