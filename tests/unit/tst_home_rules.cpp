/*
 * Pins down the rules behind the home screen by calling them with plain values, without showing a
 * window. The tab tests turn short text scripts into calls on a DesktopTabModel and compare the
 * tabs, their order and the active one. The others pass numbers, maps or dates to functions in the
 * home namespace and compare what comes back; where a test has a "_data" partner, that function
 * supplies its rows. The test class has no member fields and each test builds its own input, so
 * the tests can run in any order.
 */
#include "features/home/desktop_tab_model.h"
#include "features/home/home_rules.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>
#include <QtMath>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// Applies one step of a tab script: "community:<id>", "community_named:<name>",
// "community_empty", "preview:<id>", "user:<id>", "search", "settings", "dashboard",
// "close:<id>", "activate:<id>".
void apply(DesktopTabModel& tabs, const QString& step)
{
    const QString verb = step.section(u':', 0, 0);
    // Takes everything after the first colon, so an argument may itself contain colons. A step
    // without a colon, or with nothing after it as in "user:", gives an empty argument.
    const QString arg = step.section(u':', 1);
    if (verb == u"community"_s)
        tabs.openCommunity({{u"id"_s, arg}, {u"name"_s, QString(u"Name "_s + arg)}});
    else if (verb == u"community_named"_s)
        tabs.openCommunity({{u"name"_s, arg}});
    else if (verb == u"community_empty"_s)
        tabs.openCommunity({{u"description"_s, u"no id, no name"_s}});
    else if (verb == u"preview"_s)
        tabs.openCommunityPreview(
            {{u"communityId"_s, arg}, {u"communityName"_s, QString(u"P "_s + arg)}});
    else if (verb == u"user"_s)
        tabs.openUserProfile(arg, QString(u"user "_s + arg), QVariant());
    else if (verb == u"search"_s)
        tabs.openSearch();
    else if (verb == u"settings"_s)
        tabs.openSettings();
    else if (verb == u"dashboard"_s)
        tabs.openCreatorDashboard();
    else if (verb == u"close"_s)
        tabs.closeTab(arg);
    else if (verb == u"activate"_s)
        tabs.activate(arg);
    else
        QFAIL(qPrintable(u"unknown step "_s + step));
}

// Reduces the tabs to their ids in display order, so a whole tab bar can be compared with one
// string list.
QStringList ids(const DesktopTabModel& tabs)
{
    QStringList result;
    for (const DesktopTab& tab : tabs.tabs())
        result.append(tab.id);
    return result;
}

// Builds a map inside a table row, where the rows stream their values with <<. If a key is given
// twice, the later value replaces the earlier one.
QVariantMap payload(std::initializer_list<std::pair<QString, QVariant>> values)
{
    QVariantMap map;
    for (const auto& [key, value] : values)
        map.insert(key, value);
    return map;
}

} // namespace

class TestHomeRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a script, the tab ids it should leave from first to last, and the active id,
    // which is empty when no tab is open.
    void tabRules_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expectedIds");
        QTest::addColumn<QString>("expectedActive");

        QTest::newRow("nothing open") << QStringList{} << QStringList{} << QString();
        QTest::newRow("new tabs go to the end and become active")
            << QStringList{u"community:a"_s, u"search"_s, u"user:u1"_s}
            << QStringList{u"a"_s, u"search"_s, u"u1"_s} << u"u1"_s;
        QTest::newRow("search twice: one tab, active")
            << QStringList{u"search"_s, u"settings"_s, u"search"_s}
            << QStringList{u"search"_s, u"settings"_s} << u"search"_s;
        QTest::newRow("re-opening only activates, order kept")
            << QStringList{u"community:a"_s, u"community:b"_s, u"community:a"_s}
            << QStringList{u"a"_s, u"b"_s} << u"a"_s;
        // "preview:x" opens a tab with the id "preview_x". Opening community x then removes that
        // tab and appends its own, so search, preview_x becomes search, x.
        QTest::newRow("open community closes its preview")
            << QStringList{u"search"_s, u"preview:x"_s, u"community:x"_s}
            << QStringList{u"search"_s, u"x"_s} << u"x"_s;
        QTest::newRow("preview leaves the community tab open")
            << QStringList{u"community:x"_s, u"preview:x"_s} << QStringList{u"x"_s, u"preview_x"_s}
            << u"preview_x"_s;
        QTest::newRow("community without id uses its name")
            << QStringList{u"community_named:Lobby"_s} << QStringList{u"Lobby"_s} << u"Lobby"_s;
        QTest::newRow("community without id or name opens nothing")
            << QStringList{u"search"_s, u"community_empty"_s} << QStringList{u"search"_s}
            << u"search"_s;
        QTest::newRow("closing the active middle tab activates the last")
            << QStringList{u"community:a"_s, u"community:b"_s, u"community:c"_s, u"activate:b"_s,
                           u"close:b"_s}
            << QStringList{u"a"_s, u"c"_s} << u"c"_s;
        QTest::newRow("closing an inactive tab keeps the active one")
            << QStringList{u"community:a"_s, u"community:b"_s, u"close:a"_s} << QStringList{u"b"_s}
            << u"b"_s;
        // The script closes the dashboard by its fixed tab id, which differs from the verb that
        // opens it.
        QTest::newRow("closing the only tab shows the placeholder")
            << QStringList{u"dashboard"_s, u"close:creator_dashboard"_s} << QStringList{}
            << QString();
        QTest::newRow("closing an id that is not open changes nothing")
            << QStringList{u"settings"_s, u"close:nope"_s} << QStringList{u"settings"_s}
            << u"settings"_s;
        QTest::newRow("activating an id that is not open changes nothing")
            << QStringList{u"settings"_s, u"activate:nope"_s} << QStringList{u"settings"_s}
            << u"settings"_s;
        QTest::newRow("a user tab with an empty id opens nothing")
            << QStringList{u"user:"_s} << QStringList{} << QString();
    }
    void tabRules()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expectedIds);
        QFETCH(QString, expectedActive);

        DesktopTabModel tabs;
        // Attached before the first step, the tester follows each insert, removal and data change
        // and reports a model that breaks Qt's rules as a failure of this test.
        QAbstractItemModelTester tester(&tabs,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const QString& step : std::as_const(steps))
            apply(tabs, step);
        // A mismatch returns from the test here, so the loop below does not index expectedIds when
        // the tabs differ from it.
        QCOMPARE(ids(tabs), expectedIds);
        QCOMPARE(tabs.activeTabId(), expectedActive);
        // The model's rows say the same.
        for (int row = 0; row < tabs.rowCount(); ++row) {
            const QModelIndex index = tabs.index(row);
            QCOMPARE(index.data(DesktopTabModel::TabIdRole).toString(), expectedIds.at(row));
            // Compares the flag on every row, so a second active row fails as surely as a missing
            // one.
            QCOMPARE(index.data(DesktopTabModel::ActiveRole).toBool(),
                     expectedIds.at(row) == expectedActive);
        }
    }

    // Checks what each kind of tab stores, including the titles used when the caller gives no
    // name, and that opening a tab again does not overwrite its record.
    void tabRecords()
    {
        DesktopTabModel tabs;
        QSignalSpy activeChanged(&tabs, &DesktopTabModel::activeTabChanged);
        const QVariantMap community{
            {u"id"_s, u"c1"_s}, {u"avatar_url"_s, u"https://img/c1.png"_s}, {u"member_count"_s, 7}};
        tabs.openCommunity(community);
        tabs.openCommunityPreview({{u"communityName"_s, u"No id"_s}});
        tabs.openUserProfile(u"u9"_s, QVariant(), u"https://img/u9.png"_s);
        tabs.openCreatorDashboard();
        // Four opens, each of a new tab that becomes active, give exactly one signal apiece.
        QCOMPARE(activeChanged.size(), 4);

        const QList<DesktopTab>& all = tabs.tabs();
        QCOMPARE(all.size(), 4);
        // The community map has no name, so the title falls back to a fixed word. The profile tab
        // below does the same for its missing name.
        QCOMPARE(all[0].title, u"Community"_s);
        QCOMPARE(all[0].avatarUrl, std::optional<QString>(u"https://img/c1.png"_s));
        // The tab keeps the caller's map whole, with keys such as member_count that the tab itself
        // does not show.
        QCOMPARE(all[0].data, std::optional<QVariantMap>(community));
        QCOMPARE(all[1].id, u"preview_"_s); // no communityId: the empty text after the prefix
        QCOMPARE(all[1].title, u"No id"_s);
        QCOMPARE(all[1].avatarUrl, std::nullopt);
        QCOMPARE(all[2].title, u"Profile"_s);
        QCOMPARE(all[2].data->value(u"user_id"_s).toString(), u"u9"_s);
        QCOMPARE(all[3].title, u"Creator Dashboard"_s);
        // No value at all, as opposed to an empty map: the dashboard is opened without any data.
        QCOMPARE(all[3].data, std::nullopt);

        // Re-opening an open community keeps its first title, picture and data.
        tabs.openCommunity({{u"id"_s, u"c1"_s}, {u"name"_s, u"Renamed"_s}});
        QCOMPARE(tabs.tabs()[0].title, u"Community"_s);
        QCOMPARE(tabs.activeKind(), u"community"_s);
        // The active tab moved from the dashboard back to c1, yet its data is still the first map
        // and not the one with the new name.
        QCOMPARE(tabs.activeData(), community);
    }

    // A chosen width of 0 means that the user has not dragged yet, and the pane then takes half
    // the available width. In these rows the upper bound is the available width less 330, but at
    // least 320: 1000 gives 670, 768 gives 438, and 500 would give 170 and so becomes 320.
    void paneWidth_data()
    {
        QTest::addColumn<double>("available");
        QTest::addColumn<double>("chosen");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("expectedWidth");
        QTest::addColumn<double>("expectedUpper");

        QTest::newRow("1000 wide, nothing dragged") << 1000.0 << 0.0 << 0.0 << 500.0 << 670.0;
        QTest::newRow("800 wide, nothing dragged") << 800.0 << 0.0 << 0.0 << 400.0 << 470.0;
        // The first drag starts from the default half, not from the stored 0: 500 + 5 = 505.
        QTest::newRow("first drag +5 at 1000") << 1000.0 << 0.0 << 5.0 << 505.0 << 670.0;
        // 500 + 400 = 900 is cut to the bound of 670; in the next row 500 - 400 = 100 is raised to
        // 320.
        QTest::newRow("drag past the upper bound") << 1000.0 << 0.0 << 400.0 << 670.0 << 670.0;
        QTest::newRow("drag past the lower bound") << 1000.0 << 0.0 << -400.0 << 320.0 << 670.0;
        // The earlier choice of 650 does not fit when 800 is available, so the bound of 470 wins.
        QTest::newRow("chosen width clamped to a narrower window")
            << 800.0 << 650.0 << 0.0 << 470.0 << 470.0;
        QTest::newRow("768: the bound never drops below 320")
            << 768.0 << 0.0 << 0.0 << 384.0 << 438.0;
        QTest::newRow("tiny window keeps 320") << 500.0 << 0.0 << 0.0 << 320.0 << 320.0;
    }
    void paneWidth()
    {
        QFETCH(double, available);
        QFETCH(double, chosen);
        QFETCH(double, dx);
        QFETCH(double, expectedWidth);
        QFETCH(double, expectedUpper);
        QCOMPARE(home::paneUpperBound(available), expectedUpper);
        // A dx of 0 marks the rows without a drag, which go through the plain width rule; the
        // others go through the drag rule with the same inputs.
        const double width = dx == 0 ? home::paneWidth(available, chosen)
                                     : home::draggedPaneWidth(available, chosen, dx);
        QCOMPARE(width, expectedWidth);
    }

    void arcGeometry()
    {
        // The arc spans the full width and falls 70 from its top to its ends, so the radius is
        // (195² + 70²) / (2 × 70) = 42925 / 140 = 306.607142857.
        QVERIFY(qAbs(home::arcRadius(390) - 306.607142857) < 1e-6);

        // The arguments are the bar's width, the destination's index, the pager position and how
        // far the sheet is open. At position 0 the first destination sits at the top of the arc,
        // at full size and opacity.
        const home::ArcDestination house = home::arcDestination(390, 0, 0, 0);
        QCOMPARE(house.centre, QPointF(195, 60));
        QCOMPARE(house.edge, 80.0);
        QCOMPARE(house.iconEdge, 48.0);
        QCOMPARE(house.opacity, 1.0);

        // The money square rests on the bar's lower edge, where the arc 30 lower meets it.
        const home::ArcDestination money = home::arcDestination(390, 1, 0, 0);
        const double r = home::arcRadius(390);
        // The centres move on a circle whose top is at y = 60. At y = 70 the drop is 10, so the
        // sideways distance is sqrt(r² - (r - 10)²) = sqrt(20r - 100), about 77.7 for this width.
        QVERIFY2(qAbs(money.centre.x() - (195 + std::sqrt(20 * r - 100))) < 1e-9,
                 qPrintable(QString::number(money.centre.x())));
        // The square is 60 high here, so a centre at 70 puts its lower edge at 70 + 30 = 100, the
        // bottom of the bar.
        QVERIFY2(qAbs(money.centre.y() - 70) < 1e-9, qPrintable(QString::number(money.centre.y())));
        QCOMPARE(money.edge, 60.0);
        QCOMPARE(money.opacity, 0.5);

        // Halfway: both half a step off the top, at 87.5 % size and 75 % opacity.
        for (int index : {0, 1}) {
            const home::ArcDestination d = home::arcDestination(390, index, 0.5, 0);
            QCOMPARE(d.edge, 70.0);
            QCOMPARE(d.opacity, 0.75);
            // At position 0.5 the first destination has moved left of the middle by as much as the
            // second still lies to its right.
            const double side = index == 0 ? -1 : 1;
            QVERIFY(qAbs(d.centre.x() - (195 + side * r * std::sin(home::arcStep(390) / 2))) <
                    1e-9);
        }

        // The sheet fades the destinations out.
        QCOMPARE(home::arcDestination(390, 0, 0, 0.5).opacity, 0.5);

        // The dome's ends are the bottom corners of a 100-high box.
        const double alpha = home::arcHalfAngle(390);
        // The dome's top is at y = 30, and at the half angle the arc has dropped by r - r
        // cos(alpha) = 70, which gives 100. This ties the angle to the radius checked at the
        // start.
        QVERIFY(qAbs(30 + r - r * std::cos(alpha) - 100) < 1e-9);
    }

    // The radius depends on the width, so the layout is tried from narrow to very wide panes, with
    // the width in each row's name.
    void arcDestinationsStayOnTheBar_data()
    {
        QTest::addColumn<double>("width");
        for (const double width : {320.0, 390.0, 420.0, 700.0, 767.0, 1070.0, 2000.0})
            QTest::addRow("%g wide", width) << width;
    }

    // Whatever the width of the pane the bar is in, the destination off the top sits on the dome
    // wholly inside the 100-high bar, where the mouse reaches all of it (below the bar lies the
    // window's edge), at every pager position, and the two icons never meet.
    void arcDestinationsStayOnTheBar()
    {
        QFETCH(double, width);
        for (const double position : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            for (const int index : {0, 1}) {
                const home::ArcDestination d = home::arcDestination(width, index, position, 0);
                const home::ArcDestination other =
                    home::arcDestination(width, 1 - index, position, 0);
                // Built before the checks so that a failure names the destination, the pager
                // position and the computed centre, which the row's name does not tell.
                const QString where = u"%1 at %2: %3,%4"_s.arg(index)
                                          .arg(position)
                                          .arg(d.centre.x())
                                          .arg(d.centre.y());
                QVERIFY2(d.centre.x() - d.edge / 2 > 0 && d.centre.x() + d.edge / 2 < width,
                         qPrintable(where));
                // No centre may rise above 60, the height of the one at the top. The lower edge
                // may touch 100 exactly, as a resting square does, so a small tolerance absorbs
                // rounding.
                QVERIFY2(d.centre.y() >= 60 && d.centre.y() + d.edge / 2 <= 100 + 1e-9,
                         qPrintable(where));
                // Compares the horizontal distance with half of both icon widths together, so the
                // icons may touch but not overlap. The larger squares around them are not held to
                // this.
                QVERIFY2(qAbs(d.centre.x() - other.centre.x()) >= (d.iconEdge + other.iconEdge) / 2,
                         qPrintable(where));
            }
        }
    }

    void pagerAndSheetGestures()
    {
        // A pager position very close to 0 or to 1 counts as settled, so the tiny remainder of a
        // finished animation is not taken for a swipe.
        QVERIFY(!home::swipeInProgress(0.003));
        QVERIFY(home::swipeInProgress(0.005));
        QVERIFY(!home::swipeInProgress(0.997));
        QVERIFY(home::swipeInProgress(0.5));

        // The first argument is how far the sheet is open and the second the speed at release,
        // negative for upwards. Exactly 0.25 at rest is not enough to open it, while 0.26 is.
        QVERIFY(!home::sheetOpensAfterDrag(0.25, 0));
        QVERIFY(home::sheetOpensAfterDrag(0.26, 0));
        // A fast upward fling opens the sheet even from 0.05, but the speed must be beyond 500:
        // -600 opens it and -500 does not.
        QVERIFY(home::sheetOpensAfterDrag(0.05, -600));
        QVERIFY(!home::sheetOpensAfterDrag(0.05, -500));
        QVERIFY(!home::sheetOpensAfterDrag(0.2, 900)); // a downward fling closes
    }

    // Covers two ways to build an account record: merging a fresh profile into a saved account,
    // and making one from the user's own row when that is all there is.
    void accountRefresh()
    {
        const QVariantMap saved{
            {u"profile_id"_s, u"p1"_s},           {u"username"_s, u"old"_s},
            {u"avatar_url"_s, u"saved-avatar"_s}, {u"profile_url"_s, u"saved-profile"_s},
            {u"above_name"_s, u"Saved Above"_s},  {u"is_verified"_s, false},
            {u"login_type"_s, u"korvantis"_s}};
        // The null entries are keys that are present without a value, as in JSON. The merge must
        // treat them as "keep what was saved" and not copy the null over it.
        const QVariantMap profile{{u"id"_s, u"p1"_s},
                                  {u"username"_s, u"new"_s},
                                  {u"avatar_url"_s, QVariant::fromValue(nullptr)},
                                  {u"profile_url"_s, QVariant::fromValue(nullptr)},
                                  {u"above_name"_s, QVariant::fromValue(nullptr)},
                                  {u"is_verified"_s, true}};
        const QVariantMap refreshed = home::refreshedAccount(saved, profile);
        QCOMPARE(refreshed.value(u"username"_s).toString(), u"new"_s);
        QCOMPARE(refreshed.value(u"avatar_url"_s).toString(), u"saved-avatar"_s);
        // A null profile_url falls back to the saved avatar, not the saved profile_url.
        QCOMPARE(refreshed.value(u"profile_url"_s).toString(), u"saved-avatar"_s);
        QCOMPARE(refreshed.value(u"above_name"_s).toString(), u"Saved Above"_s);
        QCOMPARE(refreshed.value(u"is_verified"_s).toBool(), true);
        // The profile has no login_type key at all, so the saved one has to survive the merge.
        QCOMPARE(refreshed.value(u"login_type"_s).toString(), u"korvantis"_s);

        const QVariantMap fallback =
            home::fallbackAccount({{u"id"_s, u"u1"_s},
                                   {u"username"_s, u"me"_s},
                                   {u"avatar_url"_s, QVariant::fromValue(nullptr)},
                                   {u"profile_url"_s, u"pic"_s},
                                   {u"banner_url"_s, u"banner"_s},
                                   {u"is_private"_s, false}});
        // QVariantMap keeps its keys sorted, so the expected list is alphabetical. Comparing the
        // whole list also catches an extra key; login_type and profile_id are the two that the
        // input lacked.
        QCOMPARE(fallback.keys(),
                 (QStringList{u"avatar_url"_s, u"banner_url"_s, u"id"_s, u"is_private"_s,
                              u"login_type"_s, u"profile_id"_s, u"profile_url"_s, u"username"_s}));
        QCOMPARE(fallback.value(u"profile_id"_s).toString(), u"u1"_s);
        // The row's avatar_url is null, so its profile_url stands in for it.
        QCOMPARE(fallback.value(u"avatar_url"_s).toString(), u"pic"_s);
        QCOMPARE(fallback.value(u"login_type"_s).toString(), u"google"_s);
    }

    // Each saved account is labelled by how it signed in.
    void signInLabels_data()
    {
        QTest::addColumn<QVariantMap>("account");
        QTest::addColumn<QString>("label");
        // Varies just the two fields these rows are about. The profile id is in upper case on
        // purpose, for the row that compares it with a lower-case auth user.
        const auto saved = [](const QVariant& loginType, const QVariant& authUser) {
            return QVariantMap{{u"profile_id"_s, u"P1"_s},
                               {u"login_type"_s, loginType},
                               {u"auth_user_id"_s, authUser}};
        };
        QTest::newRow("mobile app") << saved(u"korvantis"_s, u"a9"_s) << u"Korvantis account"_s;
        QTest::newRow("no login type") << saved(QVariant(), QVariant()) << u"Korvantis account"_s;
        // " p1" must match "P1", so the comparison ignores outer spaces and case. With equal ids,
        // a login type of "google" still means an e-mail sign-in.
        QTest::newRow("e-mail code: the profile is the auth user")
            << saved(u"google"_s, u" p1"_s) << u"Email account"_s;
        // fallbackAccount() sets the login type to "google" but adds no auth_user_id, and a
        // missing auth user must be labelled as e-mail too.
        QTest::newRow("session fallback")
            << home::fallbackAccount({{u"id"_s, u"u1"_s}}) << u"Email account"_s;
        // Here the auth user a9 differs from the profile P1, and that difference is what makes it
        // a Google account.
        QTest::newRow("google: an auth user of its own")
            << saved(u"google"_s, u"a9"_s) << u"Google account"_s;
    }

    void signInLabels()
    {
        QFETCH(QVariantMap, account);
        QFETCH(QString, label);
        QCOMPARE(home::signInLabel(account), label);
    }

    // The saved accounts are "a" and "b" in every row. The rows vary the account now active,
    // whether it is to be preserved, and the profile id that was asked for.
    void activeAccountChoice_data()
    {
        QTest::addColumn<QString>("active"); // profile id of the active account, "" for none
        QTest::addColumn<bool>("preserve");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("expected"); // profile id, "" for none

        QTest::newRow("first load, nothing requested") << "" << false << ""
                                                       << "a";
        QTest::newRow("requested matches") << "" << false << "b"
                                           << "b";
        QTest::newRow("requested matches none: first") << "" << false << "zz"
                                                       << "a";
        // Preserving wins over a request: "b" stays although "a" is asked for and exists.
        QTest::newRow("preserve the active") << "b" << true << "a"
                                             << "b";
        // The active account is kept without being looked up in the list, so one that is no longer
        // there is still returned.
        QTest::newRow("preserve an active that is gone: it stays") << "gone" << true << ""
                                                                   << "gone";
        QTest::newRow("no preserve, no request: the active stays") << "b" << false << ""
                                                                   << "b";
    }
    void activeAccountChoice()
    {
        QFETCH(QString, active);
        QFETCH(bool, preserve);
        QFETCH(QString, requested);
        QFETCH(QString, expected);
        const auto account = [](const QString& id) {
            return QVariantMap{{u"profile_id"_s, id}, {u"username"_s, QString(u"user "_s + id)}};
        };
        const QVariantList accounts{account(u"a"_s), account(u"b"_s)};
        // An empty id turns into an invalid variant, which stands for "no active account"; a map
        // with an empty profile id would be something else.
        const QVariant current = active.isEmpty() ? QVariant() : QVariant(account(active));
        const QVariant chosen = home::chooseActiveAccount(accounts, current, preserve, requested);
        QCOMPARE(home::profileIdOf(chosen), expected);
    }

    void linkValues()
    {
        // Both letter cases are accepted, but the hyphens are required: the last value has the
        // same 32 digits without them and is refused.
        QVERIFY(home::isUuidShaped(u"0b8a6f1e-6b1f-4d2a-9a57-2d8c1e4f5a6b"_s));
        QVERIFY(home::isUuidShaped(u"0B8A6F1E-6B1F-4D2A-9A57-2D8C1E4F5A6B"_s));
        QVERIFY(!home::isUuidShaped(u"night-owls"_s));
        QVERIFY(!home::isUuidShaped(u"0b8a6f1e6b1f4d2a9a572d8c1e4f5a6b"_s));

        // A row without name, description, member_count and is_public.
        const QVariantMap bare = home::previewValues({{u"id"_s, u"c1"_s}}, QString());
        QCOMPARE(bare.value(u"communityId"_s).toString(), u"c1"_s);
        QCOMPARE(bare.value(u"communityName"_s).toString(), u"Community"_s);
        QCOMPARE(bare.value(u"description"_s).toString(), QString());
        QCOMPARE(bare.value(u"memberCount"_s).toInt(), 0);
        QCOMPARE(bare.value(u"isPublic"_s).toBool(), true);
        QVERIFY(bare.value(u"communitySlug"_s).isNull());
        QVERIFY(bare.value(u"profileId"_s).isNull());

        const QVariantMap full = home::previewValues({{u"id"_s, u"c2"_s},
                                                      {u"name"_s, u"Owls"_s},
                                                      {u"slug"_s, u"owls"_s},
                                                      {u"member_count"_s, 12.0},
                                                      {u"is_public"_s, false}},
                                                     u"p1"_s);
        QCOMPARE(full.value(u"communityName"_s).toString(), u"Owls"_s);
        QCOMPARE(full.value(u"communitySlug"_s).toString(), u"owls"_s);
        QCOMPARE(full.value(u"memberCount"_s).toInt(), 12);
        QCOMPARE(full.value(u"isPublic"_s).toBool(), false);
        QCOMPARE(full.value(u"profileId"_s).toString(), u"p1"_s);

        const QVariantMap chat{{u"participant_low"_s, u"a"_s}, {u"participant_high"_s, u"b"_s}};
        // Asked from either side, the function returns the participant who is not the given one.
        QCOMPARE(home::otherParticipant(chat, u"a"_s), u"b"_s);
        QCOMPARE(home::otherParticipant(chat, u"b"_s), u"a"_s);
    }

    void bannerText_data()
    {
        QTest::addColumn<QVariantMap>("payload");
        QTest::addColumn<QString>("title");
        // An invalid variant means that the banner has no sender at all, which differs from the
        // "Someone" shown when the payload does not mention one.
        QTest::addColumn<QVariant>("sender");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("isDrop");

        QTest::newRow("community name wins") << payload({{u"community_name"_s, u" Owls "_s},
                                                         {u"title"_s, u"T"_s},
                                                         {u"sender_username"_s, u"ava"_s},
                                                         {u"body"_s, u"hi"_s}})
                                             << u"Owls"_s << QVariant(u"ava"_s) << u"hi"_s << false;
        QTest::newRow("title without community name")
            << payload({{u"title"_s, u"Title"_s}, {u"body"_s, u"x"_s}}) << u"Title"_s
            << QVariant(u"Someone"_s) << u"x"_s << false;
        QTest::newRow("neither: Community") << payload({{u"body"_s, u"x"_s}}) << u"Community"_s
                                            << QVariant(u"Someone"_s) << u"x"_s << false;
        // A name that is present but blank does not fall through to the title "T"; the
        // application's own name is used. The missing body becomes a fixed sentence.
        QTest::newRow("blank community name: Korvantis")
            << payload({{u"community_name"_s, u"   "_s}, {u"title"_s, u"T"_s}}) << u"Korvantis"_s
            << QVariant(u"Someone"_s) << u"New notification"_s << false;
        // A sender that is present but empty removes the sender, while the body is trimmed. The
        // type in the payload is what marks the banner as a drop.
        QTest::newRow("empty sender: the body alone")
            << payload({{u"sender_username"_s, u""_s},
                        {u"body"_s, u" text "_s},
                        {u"type"_s, u"community_drop"_s}})
            << u"Community"_s << QVariant() << u"text"_s << true;
    }
    void bannerText()
    {
        QFETCH(QVariantMap, payload);
        QFETCH(QString, title);
        QFETCH(QVariant, sender);
        QFETCH(QString, body);
        QFETCH(bool, isDrop);
        const home::BannerText banner = home::bannerText(payload);
        QCOMPARE(banner.title, title);
        // Whether there is a sender is compared first, so the optional is read below just when it
        // holds a value.
        QCOMPARE(banner.sender.has_value(), sender.isValid());
        if (sender.isValid())
            QCOMPARE(*banner.sender, sender.toString());
        QCOMPARE(banner.body, body);
        QCOMPARE(banner.isDrop, isDrop);
    }

    // Web addresses and files in the program's own folders come back as URLs; everything else
    // tried here gives an empty URL.
    void safeImageSource()
    {
        QCOMPARE(home::safeImageSource(u"https://cdn.test/a.png"_s),
                 QUrl(u"https://cdn.test/a.png"_s));
        QCOMPARE(home::safeImageSource(u"not a picture"_s), QUrl());
        QCOMPARE(home::safeImageSource(u"/no/such/file.png"_s), QUrl());
        // A file outside the program's own folders is never opened; one inside is.
        QStandardPaths::setTestModeEnabled(true);
        // Opening creates the file on disk, so the refusal below is due to its place, not to a
        // missing file. Both temporary files are deleted when the test ends.
        QTemporaryFile outside;
        QVERIFY(outside.open());
        QCOMPARE(home::safeImageSource(outside.fileName()), QUrl());
        // Asked for after test mode is on, so this is a cache folder for tests and not the user's
        // own. It may not exist yet, hence mkpath.
        const QString own = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QVERIFY(QDir().mkpath(own));
        QTemporaryFile inside(own + u"/picture_XXXXXX.png"_s);
        QVERIFY(inside.open());
        // The canonical path has its symbolic links resolved, so the comparison holds even where
        // the cache folder is reached through a link.
        const QString path = QFileInfo(inside.fileName()).canonicalFilePath();
        QCOMPARE(home::safeImageSource(path), QUrl::fromLocalFile(path));
        // The same file given as a file URL must lead to the same result as its plain path.
        QCOMPARE(home::safeImageSource(QUrl::fromLocalFile(path).toString()),
                 QUrl::fromLocalFile(path));
    }

    // The sheet is due again once a full 24 hours have passed since the stored time: 1439 minutes
    // are too few, 1440 are enough.
    void upcomingSheetSchedule_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
        QTest::addColumn<qint64>("minutesLater");
        QTest::addColumn<bool>("due");

        const QDateTime base(QDate(2025, 3, 10), QTime(9, 30));
        const QString stamp = home::upcomingSheetStamp(base);
        QTest::newRow("nothing stored") << QVariant() << qint64(0) << true;
        // Text that cannot be read as a date counts as nothing stored, so a damaged value cannot
        // hold the sheet back for good.
        QTest::newRow("not a date") << QVariant(u"yesterday"_s) << qint64(0) << true;
        QTest::newRow("23 h 59 min later") << QVariant(stamp) << qint64(24 * 60 - 1) << false;
        QTest::newRow("exactly 24 h later") << QVariant(stamp) << qint64(24 * 60) << true;
        // The clock reads an hour before the stored time, so the elapsed time is negative and the
        // sheet waits.
        QTest::newRow("stored time in the future") << QVariant(stamp) << qint64(-60) << false;
    }
    void upcomingSheetSchedule()
    {
        QFETCH(QVariant, stored);
        QFETCH(qint64, minutesLater);
        QFETCH(bool, due);
        // Must be the same moment as in the data function, since the stored stamps were made from
        // that one and minutesLater counts from here.
        const QDateTime base(QDate(2025, 3, 10), QTime(9, 30));
        const std::optional<QString> value =
            stored.isValid() ? std::optional<QString>(stored.toString()) : std::nullopt;
        QCOMPARE(home::upcomingSheetDue(value, base.addSecs(minutesLater * 60)), due);
    }

    void upcomingSheetStampIsLocalWithoutOffset()
    {
        const QDateTime local(QDate(2025, 3, 10), QTime(9, 30, 5));
        // Milliseconds are written even when they are zero, and no "Z" or offset follows, so the
        // text has to be read back as local time.
        QCOMPARE(home::upcomingSheetStamp(local), u"2025-03-10T09:30:05.000"_s);
    }
};

// Creates a QCoreApplication and no GUI, so these tests also run on a machine without a display.
QTEST_GUILESS_MAIN(TestHomeRules)
#include "tst_home_rules.moc"
