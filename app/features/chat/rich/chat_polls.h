#pragma once

#include "features/chat/rich/community_poll_service.h"
#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace korvantis::chat {

// The polls one chat shows: each poll id is loaded once, the first time a bubble asks for it,
// and every bubble of that poll shares the load. A failed load stays failed until the reader asks
// to load it again; the reader's own vote reloads the poll. Votes from others do not reach an
// open chat.
class ChatPolls : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    // Whose vote the polls show and cast ("" for the session's user).
    Q_PROPERTY(QString voterId MEMBER m_voterId NOTIFY voterIdChanged)

public:
    explicit ChatPolls(QObject* parent = nullptr);

    void setServices(ServicesContext services) override;

    // {status: "loading" | "loaded" | "failed", view: the poll view when loaded}. The first ask
    // for a poll id starts its load.
    Q_INVOKABLE QVariantMap pollState(const QString& pollId);
    // A failed poll is loaded again (a loaded or loading one is left as it is).
    Q_INVOKABLE void reload(const QString& pollId);
    // Casts the vote; the outcome reaches the snack bar. Option ids of a poll shown from its row
    // ("preview_<n>") are refused: they name no option and would remove the reader's real vote.
    Q_INVOKABLE void vote(const QString& pollId, const QString& optionId);

    static bool isPreviewOption(const QString& optionId);

Q_SIGNALS:
    void voterIdChanged();
    // The poll's state changed; bubbles of that poll read it again.
    void pollChanged(const QString& pollId);
    void snackRequested(const QString& text, bool isError, int durationMs = 3000);

private:
    struct Entry
    {
        int generation = 0;
        bool loading = true;
        std::optional<QVariantMap> view;
    };

    void startLoad(const QString& pollId);
    QCoro::Task<void> load(QString pollId, int generation);
    QCoro::Task<void> castVote(QString pollId, QString optionId);

    std::unique_ptr<CommunityPollService> m_service;
    QString m_voterId;
    QHash<QString, Entry> m_entries;
    int m_generation = 0;
};

} // namespace korvantis::chat
