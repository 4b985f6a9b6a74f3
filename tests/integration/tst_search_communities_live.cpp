#include "features/communities/search_communities_screen.h"
#include "live_backend.h"
#include "live_seed.h"

#include <QCoro/QCoroTask>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

QStringList columnOf(const QVariantList& rows, const QString& column)
{
    QStringList values;
    for (const QVariant& row : rows)
        values.append(row.toMap().value(column).toString());
    values.sort();
    return values;
}

} // namespace

// The search screen's queries against the local backend, each case on rows of its own.
class TestSearchCommunitiesLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::LiveBackend> m_backend;
    std::unique_ptr<supabase::Client> m_client;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_client = m_backend->makeClient();
    }

    // Names match anywhere, in any case, private communities included; the typed text's own
    // wildcards stay wildcards.
    void communitiesByName()
    {
        const QString token = test::uniqueSuffix();
        test::CommunitySeed(u"Owls %1 Club"_s.arg(token))
            .set(u"member_count"_s, 3)
            .create(*m_backend);
        test::CommunitySeed(u"%1 Secret"_s.arg(token))
            .closed()
            .set(u"member_count"_s, 2)
            .create(*m_backend);
        test::CommunitySeed(u"Other "_s + test::uniqueSuffix())
            .set(u"member_count"_s, 1)
            .create(*m_backend);

        SearchCommunitiesScreenState state;
        state.setServices(ServicesContext(m_client.get()));
        QCoro::waitFor(state._onSearchChanged(u"  "_s + token.toUpper() + u" "_s));
        QStringList expected{u"%1 Secret"_s.arg(token), u"Owls %1 Club"_s.arg(token)};
        expected.sort();
        QCOMPARE(columnOf(state.communityResults(), u"name"_s), expected);
        const QVariantList rows = state.communityResults();
        const auto secretRow = std::find_if(rows.cbegin(), rows.cend(), [](const QVariant& row) {
            return row.toMap().value(u"name"_s).toString().endsWith(u" Secret"_s);
        });
        QVERIFY(secretRow != rows.cend());
        const QVariantMap secret = secretRow->toMap();
        QCOMPARE(secret.value(u"is_public"_s).toBool(), false);
        QVERIFY(secret.contains(u"last_activity_at"_s));
        QVERIFY(!secret.contains(u"card_asset"_s));

        QString wildcard = token;
        wildcard[3] = u'_';
        QCoro::waitFor(state._onSearchChanged(u"owls "_s + wildcard));
        QCOMPARE(columnOf(state.communityResults(), u"name"_s),
                 QStringList{u"Owls %1 Club"_s.arg(token)});
    }

    // A chip matches profile_platform exactly: "korvantis" does not take a row without one.
    void accountsByPlatform_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("suffixes");
        QTest::newRow("all") << u"all"_s << QStringList{u"b"_s, u"c"_s, u"k"_s, u"n"_s};
        QTest::newRow("korvantis") << u"korvantis"_s << QStringList{u"k"_s};
        QTest::newRow("communities") << u"communities"_s << QStringList{u"c"_s};
        QTest::newRow("both") << u"both"_s << QStringList{u"b"_s};
    }
    void accountsByPlatform()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, suffixes);
        const QString base = u"s"_s + test::uniqueSuffix();
        m_backend->sqlOrWarn(
            u"INSERT INTO public.profiles (username, profile_platform) VALUES "
            "('%1k', 'korvantis'), ('%1n', NULL), ('%1c', 'communities'), ('%1b', 'both')"_s.arg(
                base));

        SearchCommunitiesScreenState state;
        state.setServices(ServicesContext(m_client.get()));
        state.selectPlatform(filter);
        QCoro::waitFor(state._onSearchChanged(base));
        QStringList expected;
        for (const QString& suffix : suffixes)
            expected.append(base + suffix);
        QCOMPARE(columnOf(state.accountResults(), u"username"_s), expected);
    }

    // Verified rows only, at most five, with the card picture.
    void verifiedCommunities()
    {
        const QString token = test::uniqueSuffix();
        for (int i = 0; i < 6; ++i)
            test::CommunitySeed(u"Verified %1 %2"_s.arg(token).arg(i))
                .set(u"is_verified"_s, true)
                .set(u"card_asset"_s, u"card.png"_s)
                .create(*m_backend);

        SearchCommunitiesScreenState state;
        state.setServices(ServicesContext(m_client.get()));
        QCoro::waitFor(state._loadVerifiedCommunities());
        const QVariantList rows = state.verifiedCommunities();
        QCOMPARE(rows.size(), 5);
        for (const QVariant& row : rows) {
            QCOMPARE(row.toMap().value(u"is_verified"_s).toBool(), true);
            QVERIFY(row.toMap().contains(u"card_asset"_s));
        }
    }
};

QTEST_GUILESS_MAIN(TestSearchCommunitiesLive)
#include "tst_search_communities_live.moc"
