/*
 * Tests the search screen's state from three sides: static functions on plain rows, the real QML
 * page in a window, and searches answered by a local fake HTTP server. In the server tests a reply
 * function shapes the answers, clientFor points a client at the server, and the state receives
 * that client through ServicesContext. A search then starts through setSearchText, after which the
 * test polls, or through _onSearchChanged, whose task can be awaited. Server and client are
 * declared before the state, so they outlive it. Several tests index into server.requests(), which
 * relies on the community query going out before the account query.
 */
#include "fake_http_server.h"
#include "features/communities/search_communities_screen.h"
#include "test_platform.h"

#include <QCoro/QCoroTask>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUrlQuery>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using test::FakeHttpServer;

namespace {

// Stands for a key that is present with a JSON null. Unlike QVariant(), this variant is valid, so
// code that tests only isValid() would take it for a real value.
QVariant null()
{
    return QVariant::fromValue(nullptr);
}

std::unique_ptr<supabase::Client> clientFor(const FakeHttpServer& server)
{
    supabase::ClientOptions options;
    options.url = server.url();
    options.anonKey = u"anon"_s;
    // The tests count requests exactly, so the client must not send token refreshes of its own in
    // between.
    options.autoRefreshToken = false;
    return std::make_unique<supabase::Client>(options);
}

// The decoded value of a query parameter of a recorded request ("" when absent).
QString param(const FakeHttpServer::Request& request, const QString& key)
{
    // Full decoding turns %25 back into a percent sign, so a search pattern can be compared as it
    // was written, for example ilike.%owl%.
    return QUrlQuery(request.url).queryItemValue(key, QUrl::FullyDecoded);
}

// A row without a username yields an empty string and is not skipped, so the list is as long as
// the input and a missing value shows up in a comparison.
QStringList usernamesOf(const QVariantList& rows)
{
    QStringList names;
    for (const QVariant& row : rows)
        names.append(row.toMap().value(u"username"_s).toString());
    return names;
}

// The same for the name key, which the community rows carry.
QStringList namesOf(const QVariantList& rows)
{
    QStringList names;
    for (const QVariant& row : rows)
        names.append(row.toMap().value(u"name"_s).toString());
    return names;
}

// Awaits two search steps that run at once; `finished` gets their texts as they end.
QCoro::Task<void> both(QCoro::Task<void> first, QCoro::Task<void> second)
{
    // QCoro tasks start running when they are created, so both steps are already under way here.
    // The order of the two awaits only decides which one is collected first, not which one
    // finishes first.
    co_await std::move(first);
    co_await std::move(second);
}

// step and text are taken by value because they must live in the coroutine frame across the
// suspension. The list behind finished belongs to the caller and has to outlive the task.
QCoro::Task<void> noting(QCoro::Task<void> step, QString text, QStringList* finished)
{
    co_await std::move(step);
    finished->append(text);
}

// The screen pushed on a StackView in a window of the given width; `inShell` sets both flags
// by which the shell's tab takes the opens.
const QByteArray ScreenInWindow = R"(
import QtQuick
import QtQuick.Controls
import Korvantis

Window {
    property bool inShell
    property var screen: null
    readonly property alias stack: stack
    height: 800
    visible: true
    StackView { id: stack; anchors.fill: parent }
    Component { id: screenComponent; SearchCommunitiesScreen { services: sceneServices;} }
    Component.onCompleted: screen = stack.push(screenComponent, {
        opensPreviewInShell: inShell, opensProfileInShell: inShell, profileId: "p1" })
}
)";

} // namespace

// The search screen's state without a backend: display defaults, open rules and the mail link
// as pure functions; the search step's ordering, fallback and error paths against a fake REST
// server whose answers the test shapes and delays.
class TestSearchCommunities : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Sends the files that Qt's standard locations would hold to separate test folders, so a run
    // does not touch the user's own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void displayDefaults_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("members");
        QTest::addColumn<bool>("isPublic");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("korvantisUser");

        // The defaults themselves: one member, public, unverified, no picture, and the app's own
        // platform, which makes the account a user of the app.
        QTest::newRow("empty row")
            << QVariantMap{} << u"Community"_s << qint64(1) << true << u"Community member"_s
            << QString() << u"korvantis"_s << false << true;
        // A null profile_url lets avatar_url step in, while the other null fields fall back
        // exactly as if their keys were absent.
        QTest::newRow("nulls count as missing")
            << QVariantMap{{u"name"_s, null()},
                           {u"member_count"_s, null()},
                           {u"is_public"_s, null()},
                           {u"username"_s, null()},
                           {u"profile_url"_s, null()},
                           {u"avatar_url"_s, u"a.png"_s},
                           {u"profile_platform"_s, null()}}
            << u"Community"_s << qint64(1) << true << u"Community member"_s << u"a.png"_s
            << u"korvantis"_s << false << true;
        // Values that look like nothing must survive: 0 members stays 0 and does not become the
        // default 1, and false stays false. The platform is lowercased, and is_verified_max alone
        // is enough to count as verified.
        QTest::newRow("values as given") << QVariantMap{{u"name"_s, u"Owls"_s},
                                                        {u"member_count"_s, 0},
                                                        {u"is_public"_s, false},
                                                        {u"username"_s, u"ava"_s},
                                                        {u"profile_url"_s, u"p.png"_s},
                                                        {u"avatar_url"_s, u"a.png"_s},
                                                        {u"profile_platform"_s, u"Communities"_s},
                                                        {u"is_verified_max"_s, true}}
                                         << u"Owls"_s << qint64(0) << false << u"ava"_s
                                         << u"p.png"_s << u"communities"_s << true << false;
        // An empty string counts as given, unlike null, so a.png is not used and the picture stays
        // empty. BOTH is lowercased to both, which still counts as a user of the app.
        QTest::newRow("empty profile_url is present")
            << QVariantMap{{u"profile_url"_s, u""_s},
                           {u"avatar_url"_s, u"a.png"_s},
                           {u"profile_platform"_s, u"BOTH"_s},
                           {u"is_verified"_s, true}}
            << u"Community"_s << qint64(1) << true << u"Community member"_s << QString()
            << u"both"_s << true << true;
    }
    // One map plays the community row and the account row at once, which works because each
    // function picks out the keys it needs.
    void displayDefaults()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, name);
        QFETCH(qint64, members);
        QFETCH(bool, isPublic);
        QFETCH(QString, username);
        QFETCH(QString, picture);
        QFETCH(QString, platform);
        QFETCH(bool, verified);
        QFETCH(bool, korvantisUser);
        using S = SearchCommunitiesScreenState;
        QCOMPARE(S::communityName(row), name);
        QCOMPARE(S::memberCount(row), members);
        QCOMPARE(S::isPublic(row), isPublic);
        QCOMPARE(S::accountUsername(row), username);
        QCOMPARE(S::accountPicture(row), picture);
        QCOMPARE(S::accountPlatform(row), platform);
        QCOMPARE(S::accountVerified(row), verified);
        QCOMPARE(S::isKorvantisUser(row), korvantisUser);
    }

    void openRules_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("shellHandlesIt");
        QTest::addColumn<bool>("inShell");

        QTest::newRow("767, flag set") << 767.0 << true << false;
        // Shows that the width is compared as a fraction and not rounded: 767.5 would round up to
        // 768 but must still stay out of the shell.
        QTest::newRow("767.5, flag set") << 767.5 << true << false;
        QTest::newRow("768, flag set") << 768.0 << true << true;
        QTest::newRow("1280, flag set") << 1280.0 << true << true;
        // Width alone is not enough, since without the flag nobody in the shell takes the open.
        QTest::newRow("768, no flag") << 768.0 << false << false;
        QTest::newRow("390, no flag") << 390.0 << false << false;
    }
    void openRules()
    {
        QFETCH(qreal, width);
        QFETCH(bool, shellHandlesIt);
        QFETCH(bool, inShell);
        QCOMPARE(SearchCommunitiesScreenState::opensInShell(width, shellHandlesIt), inShell);
    }

    void communityPayload_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QVariant>("profileId");
        QTest::addColumn<QVariantMap>("payload");

        // An absent description becomes an empty text, but an absent slug, avatar, card or profile
        // id stays null. The keys are there in either case.
        QTest::newRow("bare search row")
            << QVariantMap{{u"id"_s, u"c1"_s}} << QVariant() // no active account
            << QVariantMap{{u"communityId"_s, u"c1"_s},   {u"communityName"_s, u"Community"_s},
                           {u"communitySlug"_s, null()},  {u"description"_s, u""_s},
                           {u"memberCount"_s, qint64(1)}, {u"isPublic"_s, true},
                           {u"avatarUrl"_s, null()},      {u"cardAsset"_s, null()},
                           {u"profileId"_s, null()}};
        // The numeric id 42 must leave as the text "42", while the remaining values pass through
        // under their new key names.
        QTest::newRow("verified row with card")
            << QVariantMap{{u"id"_s, 42},
                           {u"name"_s, u"Owls"_s},
                           {u"slug"_s, u"owls"_s},
                           {u"description"_s, u"Night birds"_s},
                           {u"member_count"_s, 7},
                           {u"is_public"_s, false},
                           {u"avatar_url"_s, u"https://x/a.png"_s},
                           {u"card_asset"_s, u"card.png"_s}}
            << QVariant(u"p1"_s)
            << QVariantMap{{u"communityId"_s, u"42"_s},
                           {u"communityName"_s, u"Owls"_s},
                           {u"communitySlug"_s, u"owls"_s},
                           {u"description"_s, u"Night birds"_s},
                           {u"memberCount"_s, qint64(7)},
                           {u"isPublic"_s, false},
                           {u"avatarUrl"_s, u"https://x/a.png"_s},
                           {u"cardAsset"_s, u"card.png"_s},
                           {u"profileId"_s, u"p1"_s}};
    }
    void communityPayload()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QVariant, profileId);
        QFETCH(QVariantMap, payload);
        const QVariantMap actual = SearchCommunitiesScreenState::communityPayload(row, profileId);
        // Comparing the sorted key lists first catches extra keys as well as missing ones, which
        // the loop over the expected payload alone would not.
        QCOMPARE(actual.keys(), payload.keys());
        for (auto it = payload.constBegin(); it != payload.constEnd(); ++it) {
            const QVariant value = actual.value(it.key());
            // Variants of different types can hold the same value, so nullness and text are
            // compared instead. Both parts are needed: null and an empty string have the same
            // text, and only isNull() separates a null slug from an empty one.
            QVERIFY2(value.isNull() == it->isNull() && value.toString() == it->toString(),
                     qPrintable(it.key()));
        }
    }

    void accountTarget()
    {
        // With no username the placeholder name goes into the target, and with no profile_url the
        // avatar_url is taken, by the same rules as in displayDefaults.
        const QVariantMap target = SearchCommunitiesScreenState::accountTarget(
            {{u"id"_s, u"u1"_s}, {u"avatar_url"_s, u"a.png"_s}});
        QCOMPARE(target, (QVariantMap{{u"userId"_s, u"u1"_s},
                                      {u"username"_s, u"Community member"_s},
                                      {u"avatarUrl"_s, u"a.png"_s}}));
        // Even an empty row yields the userId key: a missing key would give an invalid variant,
        // which does not equal an empty string.
        QCOMPARE(SearchCommunitiesScreenState::accountTarget({}).value(u"userId"_s), u""_s);
    }

    void supportMailLink()
    {
        // The map sorts its keys, so "a b" comes out before subject. Spaces become %20 and not a
        // plus sign, and the & and = inside a value are escaped so that they cannot split the
        // query; the exclamation mark stays as it is.
        QCOMPARE(SearchCommunitiesScreenState::encodeQueryParameters(
                     {{u"subject"_s, u"Velto-Help Centre Inquiry"_s}, {u"a b"_s, u"x&y=z!"_s}}),
                 u"a%20b=x%26y%3Dz!&subject=Velto-Help%20Centre%20Inquiry"_s);
        const QUrl url = SearchCommunitiesScreenState::supportMailUrl(u"help@example.test"_s);
        QCOMPARE(url.toString(QUrl::FullyEncoded),
                 u"mailto:help@example.test?subject=Velto-Help%20Centre%20Inquiry"_s);
        // Decoding the finished link must give the subject back unchanged, which would fail if the
        // percent signs had been escaped a second time.
        QCOMPARE(url.query(QUrl::FullyDecoded), u"subject=Velto-Help Centre Inquiry"_s);

        // Opened only when some program takes mail links; the address is the configured one.
        test::TestApplication app;
        SearchCommunitiesScreenState state;
        state.setServices(app.app().services());
        QCOMPARE(state.supportEmail(), u"support@korvantis.com"_s);
        state.openSupportMail();
        QCOMPARE(app.urlOpener().opened.size(), 1);
        QCOMPARE(app.urlOpener().opened.first().url,
                 SearchCommunitiesScreenState::supportMailUrl(u"support@korvantis.com"_s));
        QCOMPARE(app.urlOpener().opened.first().mode, UrlOpenMode::MailLink);
        // The opener now refuses. The count must stay at the 1 left by the first call, so this
        // second call opens nothing.
        app.urlOpener().answer = false;
        state.openSupportMail();
        QCOMPARE(app.urlOpener().opened.size(), 1);
    }

    // The page itself: a chosen row goes to the shell only from 768 px and with the flag set,
    // else a page with the row's values is pushed.
    void opensFromView_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("inShell");
        QTest::addColumn<bool>("emits");
        QTest::newRow("767, shell tab") << 767.0 << true << false;
        QTest::newRow("768, shell tab") << 768.0 << true << true;
        // Wide enough for the shell, but with the flags off, so the page must push by itself.
        QTest::newRow("1280, pushed page") << 1280.0 << false << false;
    }
    // Builds the window, types into the search bar, then opens one community and one account
    // through the page's own functions. The result shows up either as one signal of each kind with
    // an unchanged stack, or as two pushed pages and no signals.
    void opensFromView()
    {
        QFETCH(qreal, width);
        QFETCH(bool, inShell);
        QFETCH(bool, emits);
        test::TestApplication app;
        QQmlEngine engine;
        // Lets the import of the app's QML module in the scene text resolve from the resources
        // built into the test.
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData(ScreenInWindow, QUrl(u"qrc:/search_test.qml"_s));
        // Both values must be set at creation. The scene pushes the page from
        // Component.onCompleted and hands inShell over as a plain value there, so a later change
        // would not reach the page.
        std::unique_ptr<QObject> window(
            component.createWithInitialProperties({{u"width"_s, width}, {u"inShell"_s, inShell}}));
        QVERIFY2(window, qPrintable(component.errorString()));
        auto* screen = window->property("screen").value<QObject*>();
        auto* stack = window->property("stack").value<QObject*>();
        QVERIFY(screen && stack);
        // These signals are declared in QML and have no C++ member pointer, so the spies have to
        // name them by text. All spies must exist before the open functions are called.
        QSignalSpy previews(screen, SIGNAL(openCommunityPreview(QVariant)));
        QSignalSpy profiles(screen, SIGNAL(openUserProfile(QString, QVariant, QVariant)));

        // Typing hands the text to the search.
        auto* state = screen->findChild<SearchCommunitiesScreenState*>();
        QVERIFY(state);
        // No client is configured here, so typing makes the search fail with this warning. It has
        // to be announced before the text is set, and the test fails if it does not appear.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^search error: .*No backend client$"_s));
        screen->findChild<QObject*>(u"searchBar"_s)->setProperty("text", u"owl "_s);
        // The trailing space is kept in the state. Trimming happens only when the query pattern is
        // built, as searchRequests shows.
        QCOMPARE(state->searchText(), u"owl "_s);

        const QVariantMap community{{u"id"_s, u"c1"_s}, {u"name"_s, u"Owls"_s}};
        // The function lives in QML, so it is called by name, and its argument has to travel as a
        // QVariant.
        QMetaObject::invokeMethod(screen, "_openCommunity", Q_ARG(QVariant, community));
        const QVariantMap account{{u"id"_s, u"u1"_s}, {u"profile_url"_s, u"p.png"_s}};
        QMetaObject::invokeMethod(screen, "_openAccount", Q_ARG(QVariant, account));

        if (emits) {
            QCOMPARE(previews.size(), 1);
            // The shell gets the same payload that communityPayload builds, with the p1 that the
            // scene gave the page as its profile id.
            QCOMPARE(previews.first().first().toMap(),
                     SearchCommunitiesScreenState::communityPayload(community, u"p1"_s));
            QCOMPARE(profiles.size(), 1);
            QCOMPARE(profiles.first(), (QVariantList{u"u1"_s, u"Community member"_s, u"p.png"_s}));
            // Only the search page is on the stack, so emitting and pushing exclude each other.
            QCOMPARE(stack->property("depth").toInt(), 1);
            return;
        }
        QCOMPARE(previews.size() + profiles.size(), 0);
        // The search page, the community preview and the profile, in the order they were opened.
        // The profile is therefore the current item, and the preview sits below it at index 1.
        QCOMPARE(stack->property("depth").toInt(), 3);
        auto* profile = stack->property("currentItem").value<QObject*>();
        QCOMPARE(profile->objectName(), u"otherUsersProfileScreen"_s);
        QCOMPARE(profile->property("userId").toString(), u"u1"_s);
        QCOMPARE(profile->property("username").toString(), u"Community member"_s);
        QCOMPARE(profile->property("avatarUrl").toString(), u"p.png"_s);
        QVERIFY(profile->property("currentProfileId").isNull());
        QQuickItem* previewPage = nullptr;
        // StackView counts from the bottom: index 0 is the search page, so 1 is the page pushed by
        // _openCommunity.
        QVERIFY(QMetaObject::invokeMethod(stack, "get", Q_RETURN_ARG(QQuickItem*, previewPage),
                                          Q_ARG(int, 1)));
        QVERIFY(previewPage);
        QCOMPARE(previewPage->objectName(), u"communityPreviewScreen"_s);
        QCOMPARE(previewPage->property("communityId").toString(), u"c1"_s);
        QCOMPARE(previewPage->property("communityName").toString(), u"Owls"_s);
        // The chosen row had no member_count and no is_public, so the pushed page shows the
        // defaults, one member and public, just as the payload for the shell would.
        QCOMPARE(previewPage->property("memberCount").toInt(), 1);
        QCOMPARE(previewPage->property("isPublic").toBool(), true);
        QCOMPARE(previewPage->property("profileId").toString(), u"p1"_s);
        QVERIFY(previewPage->property("communitySlug").isNull());
    }

    // The search asks for the documented columns, pattern and limits, and only text changes
    // start it.
    void searchRequests()
    {
        // The default reply is enough, as this test looks at what is asked and not at what comes
        // back.
        FakeHttpServer server(
            [](const FakeHttpServer::Request&) { return FakeHttpServer::Reply{}; });
        const auto client = clientFor(server);
        SearchCommunitiesScreenState state;
        state.setServices(ServicesContext(client.get()));

        QSignalSpy searching(&state, &SearchCommunitiesScreenState::isSearchingChanged);
        state.setSearchText(u"  Owl_ "_s);
        // The flag is already set when setSearchText returns, before any answer can have arrived.
        QVERIFY(state.isSearching());
        QTRY_VERIFY(!state.isSearching());
        // One change to true and one to false: the two queries of a search share a single busy
        // period and do not make the spinner flicker.
        QCOMPARE(searching.count(), 2);
        QCOMPARE(server.requests().size(), 2);
        const auto& communities = server.requests().at(0);
        QCOMPARE(communities.url.path(), u"/rest/v1/communities"_s);
        // The surrounding spaces are trimmed away and percent signs are put around the word. Case
        // and the underscore go through unchanged.
        QCOMPARE(param(communities, u"name"_s), u"ilike.%Owl_%"_s);
        QCOMPARE(param(communities, u"limit"_s), u"20"_s);
        // The constant separates its columns with a comma and a space, while the request carries
        // bare commas, so the expected text is brought into that form first.
        QCOMPARE(param(communities, u"select"_s),
                 CommunityRepository::SearchColumns.split(u", "_s).join(u','));
        const auto& accounts = server.requests().at(1);
        QCOMPARE(accounts.url.path(), u"/rest/v1/profiles"_s);
        QCOMPARE(param(accounts, u"username"_s), u"ilike.%Owl_%"_s);
        QCOMPARE(param(accounts, u"limit"_s), u"30"_s);
        // No chip has been chosen yet, and no choice must mean no filter rather than a filter for
        // an empty platform.
        QVERIFY(!QUrlQuery(accounts.url).hasQueryItem(u"profile_platform"_s));

        // The same text again (a cursor move) asks nothing.
        state.setSearchText(u"  Owl_ "_s);
        QCOMPARE(server.requests().size(), 2);

        // A chip filters exactly, and the selected chip searches again.
        state.selectPlatform(u"korvantis"_s);
        // Each search sends two requests, so the counts go 2, 4, 6. Index 3 is the account query
        // of the second search, the one that carries the platform.
        QTRY_COMPARE(server.requests().size(), 4);
        QTRY_VERIFY(!state.isSearching());
        QCOMPARE(param(server.requests().at(3), u"profile_platform"_s), u"eq.korvantis"_s);
        state.selectPlatform(u"korvantis"_s);
        QTRY_COMPARE(server.requests().size(), 6);
        QTRY_VERIFY(!state.isSearching());

        // With an empty field a chip only changes the filter.
        state.setSearchText(u"   "_s);
        state.selectPlatform(u"both"_s);
        QCOMPARE(state.platformFilter(), u"both"_s);
        // There is no event to wait for when nothing should happen, so this gives a wrongly
        // started request time to reach the server before the count is read.
        QTest::qWait(50);
        QCOMPARE(server.requests().size(), 6);
    }

    // An older search whose answers arrive after a newer one started leaves the lists alone.
    void staleSearchIsDropped_data()
    {
        QTest::addColumn<QString>("slowPath"); // which answer of the first search is late
        QTest::newRow("communities answer late") << u"/rest/v1/communities"_s;
        QTest::newRow("accounts answer late") << u"/rest/v1/profiles"_s;
    }
    void staleSearchIsDropped()
    {
        QFETCH(QString, slowPath);
        FakeHttpServer server([slowPath](const FakeHttpServer::Request& request) {
            // A request carries either name or username, and param gives an empty string for the
            // other, so joining the two yields the pattern for both kinds of query.
            const QString pattern = param(request, u"name"_s) + param(request, u"username"_s);
            // The prefix "ilike.%" is 7 characters long: "ilike.%old%" becomes "old%", and
            // dropping the last character leaves "old".
            const QString word = pattern.mid(7).chopped(1); // "ilike.%word%"
            FakeHttpServer::Reply reply;
            // Each row is named after the word searched for, so the lists show later which search
            // filled them.
            reply.body = (u"[{\"name\":\"%1\",\"username\":\"%1\"}]"_s.arg(word)).toUtf8();
            // Only the older search is held back, and only on one path. The newer one is answered
            // at once and can overtake it.
            if (word == u"old"_s && request.url.path() == slowPath)
                reply.delayMs = 300;
            return reply;
        });
        const auto client = clientFor(server);
        SearchCommunitiesScreenState state;
        state.setServices(ServicesContext(client.get()));

        // The newer search starts once the older one's late request is out.
        QStringList finished;
        auto older = noting(state._onSearchChanged(u"old"_s), u"old"_s, &finished);
        // Starting the newer search too early could stop the older one before its late query was
        // sent, and the case named by the row would not be reached. For the accounts row this
        // means that the older community answer is already in.
        QTRY_VERIFY(std::any_of(server.requests().cbegin(), server.requests().cend(),
                                [&](const FakeHttpServer::Request& request) {
                                    return request.url.path() == slowPath;
                                }));
        auto newer = noting(state._onSearchChanged(u"new"_s), u"new"_s, &finished);
        QCoro::waitFor(both(std::move(older), std::move(newer)));
        // Proves that the overtaking took place: had the older search finished first, the list
        // checks below would hold even without any protection against late answers.
        QCOMPARE(finished, (QStringList{u"new"_s, u"old"_s}));
        QCOMPARE(namesOf(state.communityResults()), QStringList{u"new"_s});
        QCOMPARE(usernamesOf(state.accountResults()), QStringList{u"new"_s});
        QVERIFY(!state.isSearching());

        // Clearing the field overtakes a running search too.
        auto search = state._onSearchChanged(u"old"_s);
        auto clear = state._onSearchChanged(u""_s);
        QCoro::waitFor(both(std::move(search), std::move(clear)));
        QVERIFY(state.communityResults().isEmpty());
        QVERIFY(state.accountResults().isEmpty());
        QVERIFY(!state.isSearching());
    }

    // A failing account query is asked again without the platform column and filter.
    void accountFallback()
    {
        FakeHttpServer server([](const FakeHttpServer::Request& request) {
            FakeHttpServer::Reply reply;
            const QString select = param(request, u"select"_s);
            if (request.url.path() == u"/rest/v1/profiles"_s) {
                // Reacts to the requested columns and not to a request count, so the first account
                // query fails and the one without the platform column succeeds.
                if (select.contains(u"profile_platform"_s)) {
                    reply.status = 400;
                    reply.body =
                        R"({"code":"42703","message":"column profiles.profile_platform does not exist"})";
                } else {
                    reply.body = R"([{"id":"u1","username":"owlfan"}])";
                }
            }
            return reply;
        });
        const auto client = clientFor(server);
        SearchCommunitiesScreenState state;
        state.setServices(ServicesContext(client.get()));
        // The text is still empty, so this sets the filter without searching. The 3 requests
        // counted below are therefore the community query, the failed account query and its
        // repeat.
        state.selectPlatform(u"communities"_s);

        QCoro::waitFor(state._onSearchChanged(u"owl"_s));
        QCOMPARE(server.requests().size(), 3);
        const auto& fallback = server.requests().at(2);
        // The expected columns are derived from the repository's own list, so adding a column
        // there does not break this test.
        QCOMPARE(param(fallback, u"select"_s), QString(ProfileRepository::AccountColumns)
                                                   .remove(u", profile_platform"_s)
                                                   .split(u", "_s)
                                                   .join(u','));
        QCOMPARE(param(fallback, u"username"_s), u"ilike.%owl%"_s);
        QCOMPARE(param(fallback, u"limit"_s), u"30"_s);
        // The chosen platform must go as well, since a filter on the column the server rejects
        // would make the repeat fail too.
        QVERIFY(!QUrlQuery(fallback.url).hasQueryItem(u"profile_platform"_s));
        QCOMPARE(usernamesOf(state.accountResults()), QStringList{u"owlfan"_s});
        // Rows without a platform show as Korvantis users.
        QVERIFY(
            SearchCommunitiesScreenState::isKorvantisUser(state.accountResults().first().toMap()));
    }

    // Results reach the view as keyed rows with their display values as roles; a new answer
    // changes only the rows that differ.
    void resultsAreKeyedRows()
    {
        FakeHttpServer server([](const FakeHttpServer::Request& request) {
            // Only the community query has a name parameter. For the account query this is false,
            // which does no harm because that answer is the same for both searches.
            const bool narrow = param(request, u"name"_s) == u"ilike.%owls%"_s;
            FakeHttpServer::Reply reply;
            if (request.url.path() == u"/rest/v1/communities"_s)
                reply.body = narrow ? R"([{"id":"c1","name":"Owls","member_count":4}])"
                                    : R"([{"id":"c1","name":"Owls","member_count":3},
                                         {"id":"c2","name":"Owl Club","is_public":false,
                                          "is_verified":true}])";
            else
                reply.body = R"([{"id":"u1","username":"owlfan","avatar_url":"https://a/1.png"}])";
            return reply;
        });
        const auto client = clientFor(server);
        SearchCommunitiesScreenState state;
        state.setServices(ServicesContext(client.get()));
        QCoro::waitFor(state._onSearchChanged(u"owl"_s));
        // The pointer is kept across both searches: the state updates this one model in place, and
        // the spies below depend on that.
        KeyedRowModel* communities = state.communityModel();
        QCOMPARE(communities->count(), 2);
        QCOMPARE(communities->value(1, "name").toString(), u"Owl Club"_s);
        QCOMPARE(communities->value(1, "isPublic").toBool(), false);
        QCOMPARE(communities->value(1, "verified").toBool(), true);
        // The second row came without a member_count, so the role already holds the default of 1
        // and the view needs no rule of its own.
        QCOMPARE(communities->value(1, "memberCount").toLongLong(), 1);
        QCOMPARE(state.accountModel()->value(0, "picture").toString(), u"https://a/1.png"_s);
        QCOMPARE(state.accountModel()->value(0, "korvantisUser").toBool(), true);

        // The spies are set up after the first search, so the rows inserted by it are not counted.
        QSignalSpy inserted(communities, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(communities, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(communities, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(communities, &QAbstractItemModel::modelReset);
        QCoro::waitFor(state._onSearchChanged(u"owls"_s));
        // The first answer held c1 with 3 members and c2, the second holds c1 with 4. That makes
        // one removal and one change, with no insertion and no reset.
        QCOMPARE(communities->keys(), QStringList{u"c1"_s});
        QCOMPARE(removed.size(), 1);
        QCOMPARE(changed.size(), 1);
        // The third argument of dataChanged lists the changed roles. The role number is looked up
        // by its name, so the test does not depend on how the model numbers its roles.
        QVERIFY(changed.first().at(2).value<QList<int>>().contains(
            communities->roleNames().key("memberCount")));
        QCOMPARE(inserted.size() + reset.size(), 0);
    }

    // A failing community query or fallback ends the spinner and keeps the lists shown before.
    void failureKeepsLists_data()
    {
        QTest::addColumn<QString>("failingPath");
        QTest::newRow("communities") << u"/rest/v1/communities"_s;
        QTest::newRow("accounts and fallback") << u"/rest/v1/profiles"_s;
    }
    void failureKeepsLists()
    {
        QFETCH(QString, failingPath);
        // Captured by reference, so the same server can answer the first search well and fail the
        // second. It is declared before the server and thus outlives the reply function.
        bool failing = false;
        FakeHttpServer server([&failing, failingPath](const FakeHttpServer::Request& request) {
            FakeHttpServer::Reply reply;
            reply.body = R"([{"name":"Owls","username":"owlfan"}])";
            // Only the path is compared, so in the accounts row the repeated query without the
            // platform column gets the 500 too, and the search as a whole fails.
            if (failing && request.url.path() == failingPath) {
                reply.status = 500;
                reply.body = R"({"message":"boom"})";
            }
            return reply;
        });
        const auto client = clientFor(server);
        SearchCommunitiesScreenState state;
        state.setServices(ServicesContext(client.get()));
        // This search fills both lists; without it there would be nothing to keep when the next
        // one fails.
        QCoro::waitFor(state._onSearchChanged(u"owl"_s));
        QCOMPARE(state.communityResults().size(), 1);

        failing = true;
        // The text starts with the HTTP status, so this also checks that the server's error
        // reaches the log and is not replaced by a general message.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^search error: 500"_s));
        QCoro::waitFor(state._onSearchChanged(u"owls"_s));
        QVERIFY(!state.isSearching());
        QCOMPARE(namesOf(state.communityResults()), QStringList{u"Owls"_s});
        QCOMPARE(usernamesOf(state.accountResults()), QStringList{u"owlfan"_s});
    }

    // A failed load of the verified communities ends in a warning with its own prefix. The awaited
    // task still completes normally, and the list stays empty.
    void verifiedLoadFailure()
    {
        FakeHttpServer server([](const FakeHttpServer::Request&) {
            // Status, body and delay, in that order.
            return FakeHttpServer::Reply{503, R"({"message":"down"})", 0};
        });
        const auto client = clientFor(server);
        SearchCommunitiesScreenState state;
        state.setServices(ServicesContext(client.get()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^load verified error: 503"_s));
        QCoro::waitFor(state._loadVerifiedCommunities());
        QVERIFY(state.verifiedCommunities().isEmpty());
    }

    void withoutBackend()
    {
        SearchCommunitiesScreenState state;
        // A context without a client. The search must fail through its usual error path, with the
        // warning and the spinner ended, and must not reach for a client that is not there.
        state.setServices(ServicesContext());
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^search error: .*No backend client$"_s));
        QCoro::waitFor(state._onSearchChanged(u"owl"_s));
        QVERIFY(!state.isSearching());
        QCoro::waitFor(state._loadVerifiedCommunities());
        QVERIFY(state.verifiedCommunities().isEmpty());
    }

    // A search still running when the page closes changes nothing and does not crash.
    void closedPageIgnoresAnswers()
    {
        FakeHttpServer server([](const FakeHttpServer::Request&) {
            // The delay of 100 ms keeps the first answer pending long enough for the state to be
            // destroyed before it arrives.
            return FakeHttpServer::Reply{200, "[]", 100};
        });
        const auto client = clientFor(server);
        auto state = std::make_unique<SearchCommunitiesScreenState>();
        state->setServices(ServicesContext(client.get()));
        state->setSearchText(u"owl"_s);
        // The state must not go before a request is really under way, or the test would only cover
        // a search that never started.
        QTRY_COMPARE(server.requests().size(), 1);
        state.reset();
        // Twice the reply delay, so the answer comes in while the state is already gone but client
        // and server still exist.
        QTest::qWait(200);
        // The account query would follow the community answer. The count staying at 1 shows that
        // the search did not go on after its state was destroyed.
        QCOMPARE(server.requests().size(), 1);
    }
};

QTEST_MAIN(TestSearchCommunities)
#include "tst_search_communities.moc"
