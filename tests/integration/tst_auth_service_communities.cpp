#include "data/community_repository.h"
#include "data/member_repository.h"
#include "fake_http_server.h"
#include "live_backend.h"
#include "live_seed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using korvantis::test::FakeHttpServer;

namespace {

QStringList idsOf(const supabase::Result<QVariantList>& rows)
{
    QStringList ids;
    for (const QVariant& row : rows.value())
        ids.append(row.toMap().value(u"id"_s).toString());
    return ids;
}

ServicesContext servicesFor(supabase::Client* client)
{
    return ServicesContext(client);
}

supabase::ClientOptions optionsFor(const QUrl& url)
{
    supabase::ClientOptions options;
    options.url = url;
    options.anonKey = u"anon"_s;
    options.autoRefreshToken = false;
    return options;
}

} // namespace

class TestCommunityRepository : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::LiveBackend> m_backend;

private Q_SLOTS:
    void initTestCase() { KORVANTIS_LIVE_BACKEND(m_backend); }

    void userCommunitiesNeedAProfile()
    {
        FakeHttpServer server(
            [](const FakeHttpServer::Request&) { return FakeHttpServer::Reply{}; });
        supabase::Client client(optionsFor(server.url()));
        CommunityRepository repository(servicesFor(&client));
        const auto rows = test::awaitResult(repository.userCommunities(QString()));
        QVERIFY(rows.ok());
        QCOMPARE(rows.value(), QVariantList{});
        QVERIFY(server.requests().isEmpty());
    }

    // The procedure's answer is used as it is; only its failure leads to the owner query. An
    // answer that is no list, or both reads failing, is an error, never "no communities".
    void userCommunities_data()
    {
        QTest::addColumn<int>("rpcStatus");
        QTest::addColumn<QByteArray>("rpcBody");
        QTest::addColumn<int>("selectStatus");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("requests");
        QTest::newRow("procedure list") << 200 << QByteArray(R"([{"id":"a"},{"id":"b"}])") << 200
                                        << true << QStringList{u"a"_s, u"b"_s} << 1;
        QTest::newRow("procedure object: no fallback")
            << 200 << QByteArray(R"({"id":"a"})") << 200 << false << QStringList{} << 1;
        QTest::newRow("procedure fails: owner's communities")
            << 500 << QByteArray(R"({"message":"boom"})") << 200 << true << QStringList{u"o"_s}
            << 2;
        QTest::newRow("both fail")
            << 404 << QByteArray(R"({"message":"gone"})") << 500 << false << QStringList{} << 2;
    }
    void userCommunities()
    {
        QFETCH(int, rpcStatus);
        QFETCH(QByteArray, rpcBody);
        QFETCH(int, selectStatus);
        QFETCH(bool, ok);
        QFETCH(QStringList, ids);
        QFETCH(int, requests);
        FakeHttpServer server([&](const FakeHttpServer::Request& request) {
            if (request.url.path().startsWith(u"/rest/v1/rpc/"_s))
                return FakeHttpServer::Reply{rpcStatus, rpcBody, 0};
            return FakeHttpServer::Reply{selectStatus,
                                         selectStatus == 200 ? QByteArray(R"([{"id":"o"}])")
                                                             : QByteArray(R"({"message":"x"})"),
                                         0};
        });
        supabase::Client client(optionsFor(server.url()));
        CommunityRepository repository(servicesFor(&client));
        if (rpcStatus != 200)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(u"^get_launcher_communities failed"_s));

        const auto rows = test::awaitResult(repository.userCommunities(u"prof-1"_s));
        QCOMPARE(rows.ok(), ok);
        QCOMPARE(idsOf(rows), ids);
        QCOMPARE(server.requests().size(), requests);

        const FakeHttpServer::Request& rpc = server.requests().constFirst();
        QCOMPARE(rpc.url.path(), u"/rest/v1/rpc/get_launcher_communities"_s);
        QCOMPARE(QJsonDocument::fromJson(rpc.body).object(),
                 (QJsonObject{{u"p_profile_id"_s, u"prof-1"_s}, {u"p_limit"_s, 50}}));
        if (requests == 2) {
            const FakeHttpServer::Request& select = server.requests().at(1);
            QCOMPARE(select.url.path(), u"/rest/v1/communities"_s);
            const QUrlQuery query(select.url);
            QCOMPARE(query.queryItemValue(u"select"_s),
                     CommunityRepository::OwnedColumns.split(u", "_s).join(u','));
            QCOMPARE(query.queryItemValue(u"owner_id"_s), u"eq.prof-1"_s);
            QCOMPARE(query.queryItemValue(u"order"_s), u"created_at.desc"_s);
            QCOMPARE(query.queryItemValue(u"limit"_s), u"50"_s);
        }
    }

    void publicCommunitiesAreTheBiggestPublicOnes()
    {
        const QString suffix = test::uniqueSuffix();
        QVERIFY(!test::CommunitySeed(u"pub_"_s + suffix)
                     .set(u"member_count"_s, 2000000000)
                     .create(*m_backend)
                     .isEmpty());
        QVERIFY(!test::CommunitySeed(u"priv_"_s + suffix)
                     .closed()
                     .set(u"member_count"_s, 2100000000)
                     .create(*m_backend)
                     .isEmpty());

        auto client = m_backend->makeClient();
        CommunityRepository repository(servicesFor(client.get()));
        const auto answer = test::awaitResult(repository.publicCommunities());
        QVERIFY(answer.ok());
        const QVariantList rows = answer.value();
        QVERIFY(!rows.isEmpty());
        QVERIFY(rows.size() <= 50);
        QStringList names;
        qint64 previous = std::numeric_limits<qint64>::max();
        for (const QVariant& row : rows) {
            const QVariantMap map = row.toMap();
            names.append(map.value(u"name"_s).toString());
            QVERIFY(map.value(u"member_count"_s).toLongLong() <= previous);
            previous = map.value(u"member_count"_s).toLongLong();
            QVERIFY(!map.contains(u"is_public"_s));
        }
        QVERIFY(names.contains(u"pub_"_s + suffix));
        QVERIFY(!names.contains(u"priv_"_s + suffix));
    }

    void publicCommunitiesFailure()
    {
        FakeHttpServer server([](const FakeHttpServer::Request&) {
            return FakeHttpServer::Reply{503, R"({"message":"down"})", 0};
        });
        supabase::Client client(optionsFor(server.url()));
        const auto failed =
            test::awaitResult(CommunityRepository(servicesFor(&client)).publicCommunities());
        QVERIFY(!failed.ok());
        QCOMPARE(failed.error().status, 503);
        const auto unconfigured =
            test::awaitResult(CommunityRepository(servicesFor(nullptr)).publicCommunities());
        QVERIFY(!unconfigured.ok());
        QVERIFY(!CommunityRepository(servicesFor(nullptr)).hasBackend());
    }

    // The one member-list read: each filter of the query narrows the rows, and every row carries
    // its member's profile under "profile".
    void membersByQuery_data()
    {
        QTest::addColumn<bool>("activeOnly");
        QTest::addColumn<QStringList>("only");
        QTest::addColumn<QString>("excluding");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("names");
        const QStringList everyone{u"ann"_s, u"ben"_s, u"cid"_s};
        QTest::newRow("every row") << false << QStringList() << QString() << 0 << everyone;
        QTest::newRow("active only")
            << true << QStringList() << QString() << 0 << QStringList{u"ann"_s, u"ben"_s};
        QTest::newRow("these users") << false << QStringList{u"ben"_s, u"cid"_s} << QString() << 0
                                     << QStringList{u"ben"_s, u"cid"_s};
        QTest::newRow("all but one")
            << false << QStringList() << u"ann"_s << 0 << QStringList{u"ben"_s, u"cid"_s};
        QTest::newRow("bounded") << false << QStringList() << QString() << 2 << QStringList();
    }
    void membersByQuery()
    {
        QFETCH(bool, activeOnly);
        QFETCH(QStringList, only);
        QFETCH(QString, excluding);
        QFETCH(int, limit);
        QFETCH(QStringList, names);
        // ann and ben active, cid left; each profile named by its key.
        const QString suffix = test::uniqueSuffix();
        const QString community =
            m_backend->sqlOrWarn(u"INSERT INTO public.communities (name) VALUES ('m_%1') "
                                 "RETURNING id"_s.arg(suffix));
        QHash<QString, QString> ids;
        for (const QString& name : {u"ann"_s, u"ben"_s, u"cid"_s}) {
            ids.insert(name, m_backend->sqlOrWarn(
                                 u"INSERT INTO public.profiles (username) VALUES ('%1_%2') "
                                 "RETURNING id"_s.arg(name, suffix)));
            m_backend->sqlOrWarn(
                u"INSERT INTO public.community_members (community_id, user_id, status) "
                "VALUES ('%1', '%2', '%3'); SELECT 1"_s.arg(
                    community, ids.value(name), name == u"cid"_s ? u"left"_s : u"active"_s));
        }
        MemberQuery query;
        query.activeOnly = activeOnly;
        for (const QString& name : std::as_const(only))
            query.userIds.append(ids.value(name));
        query.excluding = ids.value(excluding);
        query.limit = limit;

        auto client = m_backend->makeClient();
        const auto rows = test::awaitResult(
            MemberRepository(servicesFor(client.get())).members(community, query));
        QVERIFY(rows.ok());
        QStringList found;
        for (const QVariant& row : rows.value()) {
            const QVariantMap member = row.toMap();
            QVERIFY(!member.contains(u"profiles"_s));
            const QVariantMap profile = member.value(u"profile"_s).toMap();
            QCOMPARE(profile.value(u"id"_s), member.value(u"user_id"_s));
            found.append(profile.value(u"username"_s).toString().section(u'_', 0, 0));
        }
        found.sort();
        if (limit > 0)
            QCOMPARE(found.size(), limit);
        else
            QCOMPARE(found, names);
    }
};

QTEST_GUILESS_MAIN(TestCommunityRepository)
#include "tst_auth_service_communities.moc"
