#include "features/forward/message_forward_screen.h"
#include "live_backend.h"
#include "live_seed.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

namespace {

QStringList idsOf(const QVariantList& rows)
{
    QStringList ids;
    for (const QVariant& row : rows)
        ids.append(row.toMap().value(u"id"_s).toString());
    return ids;
}

QStringList sorted(QStringList values)
{
    values.sort();
    return values;
}

} // namespace

// The forward screen against the local backend: the communities a signed-in user may post in,
// forwarded rows of one message and of a bulk selection as another client reads them, and
// forwards that fail in part or in whole.
class TestForwardLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<supabase::Client> m_client;
    std::unique_ptr<supabase::Client> m_reader;
    QString m_userId;
    QString m_owner;

    // A public community owned by someone else with the user's membership; its id.
    QString community(CommunitySeed seed, const QString& memberStatus = u"active"_s)
    {
        const QString id = seed.owner(m_owner).create(*m_backend);
        addMembers(*m_backend, id, {{m_userId, u"member"_s, memberStatus}});
        return id;
    }
    QString community(const QString& name) { return community(CommunitySeed(name)); }

    std::unique_ptr<MessageForwardScreenState> open(const QVariantMap& payload)
    {
        auto state = std::make_unique<MessageForwardScreenState>();
        state->setServices(ServicesContext(m_client.get()));
        state->setPayload(payload);
        QCoro::waitFor(state->_loadCommunities());
        return state;
    }

    // The forwarded rows of the user in the community as another client reads them.
    QVariantList forwardedRows(const QString& communityId)
    {
        const auto answer = awaitResult(m_reader->from(u"community_messages"_s)
                                            .select(u"*"_s)
                                            .eq(u"community_id"_s, communityId)
                                            .eq(u"sender_id"_s, m_userId)
                                            .order(u"created_at"_s)
                                            .execute());
        if (!answer.ok() || !answer.value().data.isArray())
            return {};
        return answer.value().data.toArray().toVariantList();
    }

    QString createdAt(const QString& communityId)
    {
        return m_backend->sqlOrWarn(
            u"SELECT to_char(created_at, 'YYYY-MM-DD HH24:MI:SS.US') FROM "
            u"public.community_messages "
            "WHERE community_id = '%1' ORDER BY created_at DESC LIMIT 1"_s.arg(communityId));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_client = m_backend->makeClient();
        m_reader = m_backend->makeClient();
        m_userId = m_backend->signInNewUser(*m_client);
        QVERIFY(!m_userId.isEmpty());
        m_backend->sqlOrWarn(
            u"INSERT INTO public.profiles (id, username) VALUES ('%1', '%2')"_s.arg(
                m_userId, uniqueUsername()));
        m_owner = m_backend->createProfileOrWarn();
    }

    // Only communities the user may send in are listed; the search matches name or slug.
    void listsSendableCommunities()
    {
        const QString token = uniqueSuffix();
        const QString plain = community(u"Open "_s + token);
        const QString flagged =
            community(CommunitySeed(u"Flagged "_s + token).set(u"can_send_messages"_s, true));
        community(CommunitySeed(u"Closed "_s + token).set(u"can_send_messages"_s, false));
        community(CommunitySeed(u"Left "_s + token), u"left"_s);
        community(CommunitySeed(u"Banned "_s + token), u"banned"_s);
        community(CommunitySeed(u"Quiet "_s + token).set(u"chat_enabled"_s, false));
        community(
            CommunitySeed(u"Admins "_s + token).settings(uR"({"only_admins_can_send": true})"_s));

        const auto state = open({});
        QCOMPARE(state->isLoading(), false);
        const QStringList listed = idsOf(state->communities());
        QVERIFY2(listed.contains(plain) && listed.contains(flagged), qPrintable(listed.join(u',')));
        QStringList mine;
        for (const QVariant& row : state->communities()) {
            if (row.toMap().value(u"name"_s).toString().endsWith(token))
                mine.append(row.toMap().value(u"id"_s).toString());
        }
        QCOMPARE(sorted(mine), sorted({plain, flagged}));

        state->setSearchText(u"  FLAGGED "_s + token.toUpper() + u" "_s);
        QCOMPARE(idsOf(state->filteredCommunities()), QStringList{flagged});
        QCOMPARE(state->communityModel()->count(), 1);
        state->setSearchText(u"open-"_s + token.toLower());
        QCOMPARE(idsOf(state->filteredCommunities()), QStringList{plain});

        // A search typed while the list loads applies when it arrives.
        MessageForwardScreenState early;
        early.setServices(ServicesContext(m_client.get()));
        early.setSearchText(u"flagged "_s + token);
        QCoro::waitFor(early._loadCommunities());
        QCOMPARE(idsOf(early.filteredCommunities()), QStringList{flagged});
    }

    // One message to two communities in ticking order, then a bulk selection with a file; the
    // rows keep their kinds and a second client reads them.
    void forwardsOneMessageAndABulkSelection()
    {
        const QString first = community(u"First"_s);
        const QString second = community(u"Second"_s);
        const QString voice = u"https://media.example/voice/hello.m4a"_s;
        auto state = open({{u"messageText"_s, u"Listen"_s},
                           {u"files"_s, QStringList{voice}},
                           {u"mimeType"_s, u"audio/mp4"_s},
                           {u"messageType"_s, u"voice_note"_s}});
        QSignalSpy forwarded(state.get(), &MessageForwardScreenState::forwarded);
        state->toggle(second);
        state->toggle(first);
        QCOMPARE(state->forwardLabel(), u"Forward to 2 communities"_s);
        QCOMPARE(QCoro::waitFor(state->_forward()), 2);
        QCOMPARE(forwarded.count(), 1);
        QCOMPARE(forwarded.first().first().toString(), u"Message forwarded to 2 communities"_s);
        for (const QString& id : {first, second}) {
            const QVariantList rows = forwardedRows(id);
            QCOMPARE(rows.size(), 1);
            const QVariantMap row = rows.first().toMap();
            QCOMPARE(row.value(u"message_type"_s).toString(), u"voice_note"_s);
            QCOMPARE(row.value(u"media_url"_s).toString(), voice);
            QCOMPARE(row.value(u"message_text"_s).toString(), u"Listen"_s);
            QCOMPARE(row.value(u"is_forwarded"_s).toBool(), true);
            QCOMPARE(row.value(u"metadata"_s).toMap().value(u"forwarded_label"_s).toString(),
                     u"Forwarded message"_s);
        }
        QVERIFY(createdAt(second) <= createdAt(first));

        const QString pdf = u"https://media.example/files/minutes.pdf"_s;
        state = open({{u"messageText"_s, u"One\n\nTwo"_s}, {u"files"_s, QStringList{pdf}}});
        state->toggle(first);
        state->toggle(second);
        QCOMPARE(QCoro::waitFor(state->_forward()), 2);
        for (const QString& id : {first, second}) {
            const QVariantList rows = forwardedRows(id);
            QCOMPARE(rows.size(), 2);
            const QVariantMap row = rows.last().toMap();
            QCOMPARE(row.value(u"message_type"_s).toString(), u"file"_s);
            QCOMPARE(row.value(u"message_text"_s).toString(), u"One\n\nTwo"_s);
            QCOMPARE(row.value(u"attachment_metadata"_s).toMap().value(u"filename"_s).toString(),
                     u"minutes.pdf"_s);
        }
    }

    // An account approved by the mobile app has a profile and no backend session: the chat hands
    // its profile id over, its communities are listed under it with the send rule, and the
    // forwarded file shows under the name it had in the chat.
    void accountWithoutSessionForwardsANamedFile()
    {
        auto anon = m_backend->makeClient();
        const QString profile = m_backend->createProfileOrWarn();
        const QString token = uniqueSuffix();
        const auto joined = [&](const QString& name, const QString& status) {
            const QString id = CommunitySeed(name).owner(m_owner).create(*m_backend);
            addMembers(*m_backend, id, {{profile, u"member"_s, status}});
            return id;
        };
        const QString open = joined(u"Open "_s + token, u"active"_s);
        joined(u"Left "_s + token, u"left"_s);

        MessageForwardScreenState state;
        state.setServices(ServicesContext(anon.get()));
        state.setPayload({{u"messageText"_s, QString()},
                          {u"files"_s, QStringList{u"https://media.example/o/8c1e"_s}},
                          {u"mimeType"_s, u"application/octet-stream"_s},
                          {u"messageType"_s, u"file"_s},
                          {u"fileName"_s, u"Budget 2026.xlsx"_s},
                          {u"profileId"_s, profile}});
        QCoro::waitFor(state._loadCommunities());
        QCOMPARE(idsOf(state.communities()), QStringList{open});
        state.toggle(open);
        QCOMPARE(QCoro::waitFor(state._forward()), 1);
        const QString stored = m_backend->sqlOrWarn(
            u"SELECT sender_id || ' ' || (attachment_metadata->>'filename') FROM "
            "public.community_messages WHERE community_id = '%1'"_s.arg(open));
        QCOMPARE(stored, profile + u" Budget 2026.xlsx"_s);
    }

    // A forward that reaches some communities says how many; one that reaches none keeps the
    // screen's selection and says so.
    void failedInserts()
    {
        const QString a = community(u"Alpha"_s);
        const QString b = community(u"Beta"_s);
        const QString c = community(u"Gamma"_s);
        auto state = open({{u"messageText"_s, u"Hello"_s}, {u"files"_s, QStringList()}});
        QSignalSpy forwarded(state.get(), &MessageForwardScreenState::forwarded);
        QSignalSpy failed(state.get(), &MessageForwardScreenState::forwardFailed);
        state->toggle(a);
        state->toggle(b);
        state->toggle(c);
        m_backend->sqlOrWarn(u"DELETE FROM public.communities WHERE id = '%1'"_s.arg(b));
        QCOMPARE(QCoro::waitFor(state->_forward()), 2);
        QCOMPARE(forwarded.count(), 1);
        QCOMPARE(forwarded.first().first().toString(), u"Forwarded to 2 of 3 communities"_s);
        QCOMPARE(forwardedRows(a).size(), 1);
        QCOMPARE(forwardedRows(c).size(), 1);
        QCOMPARE(forwardedRows(a).first().toMap().value(u"message_type"_s).toString(), u"text"_s);

        const QString d = community(u"Delta"_s);
        state = open({{u"messageText"_s, u"Again"_s}});
        QSignalSpy failedAgain(state.get(), &MessageForwardScreenState::forwardFailed);
        QSignalSpy forwardedAgain(state.get(), &MessageForwardScreenState::forwarded);
        state->toggle(d);
        m_backend->sqlOrWarn(u"DELETE FROM public.communities WHERE id = '%1'"_s.arg(d));
        QCOMPARE(QCoro::waitFor(state->_forward()), 0);
        QCOMPARE(forwardedAgain.count(), 0);
        QCOMPARE(failedAgain.count(), 1);
        QCOMPARE(state->selectedIds(), QStringList{d});
        QCOMPARE(state->isSending(), false);
        QCOMPARE(failed.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestForwardLive)
#include "tst_forward_live.moc"
