#include "home_screen.h"
#include "message_collector.h"
#include "test_platform.h"

#include <QDirIterator>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>
#include <memory>

Q_IMPORT_QML_PLUGIN(KorvantisPlugin)

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// One QML file of the module and what it needs to be built. A new view adds one row.
struct ViewCase
{
    QString file;
    QVariantMap properties; // required properties with test values
    bool singleton = false;
};

// One home-shell state for the views that take it; it lives as long as the application.
HomeShellState* homeShellState()
{
    static QPointer<HomeShellState> state;
    if (!state)
        state = new HomeShellState(QCoreApplication::instance());
    return state;
}

DesktopTabModel* homeTabs()
{
    homeShellState()->tabs()->openSearch();
    return homeShellState()->tabs();
}

QList<ViewCase> viewCases()
{
    const QVariantMap themeData{
        {u"isDark"_s, true},
        {u"screenBackground"_s, u"#0a0a0a"_s},
        {u"primary"_s, u"white"_s},
        {u"textOnPrimary"_s, u"black"_s},
        {u"secondary"_s, u"#03dac6"_s},
        {u"textOnSecondary"_s, u"black"_s},
        {u"error"_s, u"#cf6679"_s},
        {u"textOnError"_s, u"black"_s},
        {u"surface"_s, u"#0a0a0a"_s},
        {u"textOnSurface"_s, u"white"_s},
        {u"background"_s, u"#121212"_s},
        {u"textOnBackground"_s, u"white"_s},
    };
    return {
        {u"VeltoApp.qml"_s, {}},
        {u"SplashScreen.qml"_s, {}},
        {u"ThemeData.qml"_s, themeData},
        {u"Theme.qml"_s, {}, true},
        {u"Ui.qml"_s, {}, true},
        // In maintenance it loads nothing: no backend call, no log line.
        {u"LauncherLoginScreen.qml"_s, {{u"underMaintenance"_s, true}}},
        {u"HomeShell.qml"_s, {{u"profileId"_s, u"p1"_s}}},
        {u"login/AccountSwitcher.qml"_s,
         {{u"accounts"_s,
           QVariantList{QVariantMap{
               {u"profile_id"_s, u"p1"_s}, {u"username"_s, u"ava"_s}, {u"is_verified"_s, true}}}}}},
        {u"login/AccountTile.qml"_s,
         {{u"account"_s, QVariantMap{{u"profile_id"_s, u"p1"_s}, {u"above_name"_s, u"Ava"_s}}}}},
        {u"login/ConsentLine.qml"_s, {}},
        {u"login/DesktopBrandingPanel.qml"_s, {}},
        {u"login/NotificationWait.qml"_s, {}},
        {u"login/SlideToLoginContent.qml"_s, {{u"privacyAccepted"_s, true}}},
        {u"login/UsernameContent.qml"_s, {}},
        {u"widgets/login/AnimatedDecorIcon.qml"_s, {{u"icon"_s, u"add"_s}}},
        {u"widgets/login/AuthorizingDialog.qml"_s, {}},
        {u"widgets/login/LoginIcon.qml"_s, {{u"name"_s, u"lock"_s}}},
        {u"widgets/login/MaintenanceOverlay.qml"_s, {{u"title"_s, u"Under Maintenance"_s}}},
        {u"widgets/login/MorphSlider.qml"_s, {}},
        {u"widgets/login/PrivacyPolicySections.qml"_s, {}},
        {u"widgets/login/PrivacyPolicySheet.qml"_s, {}},
        {u"widgets/login/ThemeToggleButton.qml"_s, {}},
        {u"OtpVerificationScreenDesktop.qml"_s, {{u"email"_s, u"someone@example.test"_s}}},
        {u"screens/AddProfilePhotoScreen.qml"_s, {}},
        {u"screens/ChooseUsernameScreen.qml"_s, {}},
        {u"screens/SignupIcon.qml"_s, {{u"name"_s, u"edit"_s}}},
        {u"screens/SignupSnackBar.qml"_s, {}},
        {u"screens/AnimatedGradientOutline.qml"_s, {}},
        {u"screens/GamesCatalogSection.qml"_s, {{u"bottomPadding"_s, 80}}},
        {u"screens/MediaIcon.qml"_s, {{u"name"_s, u"search"_s}}},
        {u"screens/MusicScreen.qml"_s, {}},
        {u"screens/LibraryIcon.qml"_s, {{u"name"_s, u"send"_s}}},
        {u"screens/LibrarySearchField.qml"_s, {{u"hint"_s, u"Search meme sounds"_s}}},
        {u"screens/LibrarySheet.qml"_s, {{u"handlesMeme"_s, true}}},
        {u"screens/LibrarySheetDrawer.qml"_s, {{u"handlesMusic"_s, true}}},
        {u"screens/LibraryTabBar.qml"_s,
         {{u"labels"_s, QStringList{u"Memes"_s, u"GIFs"_s}}, {u"currentIndex"_s, 1}}},
        {u"screens/LibraryTile.qml"_s,
         {{u"title"_s, u"boing"_s}, {u"subtitle"_s, u"Meme sound"_s}}},
        {u"screens/MediaGrid.qml"_s, {{u"items"_s, QStringList()}, {u"loading"_s, false}}},
        {u"screens/MemePanel.qml"_s, {}},
        {u"screens/MusicPanel.qml"_s, {}},
        {u"screens/SafeGameImage.qml"_s, {{u"emoji"_s, u"🎮"_s}}},
        {u"home/AccountCenter.qml"_s, {}},
        {u"home/AccountRow.qml"_s,
         {{u"account"_s, QVariantMap{{u"profile_id"_s, u"p1"_s}, {u"login_type"_s, u"google"_s}}}}},
        {u"home/ArcNavBar.qml"_s, {{u"style"_s, 0}, {u"sheetValue"_s, 0.5}}},
        {u"home/ArcPainter.qml"_s, {{u"rainbow"_s, 1.0}}},
        {u"home/CommunityNotFoundDialog.qml"_s, {}},
        {u"home/DesktopPlaceholder.qml"_s, {}},
        {u"home/DesktopTabBar.qml"_s, {{u"tabs"_s, QVariant::fromValue<QObject*>(homeTabs())}}},
        {u"home/DesktopTabScreen.qml"_s,
         {{u"shellState"_s, QVariant::fromValue<QObject*>(homeShellState())}}},
        {u"home/EarlyAccessDialog.qml"_s, {}},
        {u"home/FlatNavTab.qml"_s, {}},
        {u"home/InAppNotificationBanner.qml"_s,
         {{u"payload"_s, QVariantMap{{u"type"_s, u"community_drop"_s}, {u"body"_s, u"hi"_s}}}}},
        {u"home/NarrowLayout.qml"_s,
         {{u"shellState"_s, QVariant::fromValue<QObject*>(homeShellState())}}},
        {u"home/NavIcon.qml"_s, {{u"kind"_s, u"money"_s}}},
        {u"home/PartnerPill.qml"_s, {}},
        {u"home/PlaceholderPanel.qml"_s, {{u"title"_s, u"Screen"_s}}},
        {u"home/UpcomingFeaturesSheet.qml"_s, {}},
        {u"home/SearchBar.qml"_s, {{u"autofocus"_s, true}, {u"glowWhenFocused"_s, true}}},
        {u"home/CommunityCard.qml"_s,
         {{u"community"_s, QVariantMap{{u"id"_s, u"c1"_s},
                                       {u"name"_s, u"Lounge"_s},
                                       {u"is_verified"_s, true},
                                       {u"unread_count"_s, 2},
                                       {u"card_asset"_s, u"assets/3.png"_s},
                                       {u"last_activity_at"_s, u"2025-03-05T16:07:00Z"_s}}}}},
        {u"home/MiniChatTile.qml"_s,
         {{u"username"_s, u"ava"_s}, {u"hasUnread"_s, true}, {u"asCard"_s, true}}},
        {u"home/NewDot.qml"_s, {}},
        {u"home/DashedCircle.qml"_s, {}},
        {u"home/PlusIcon.qml"_s, {}},
        {u"home/HamburgerIcon.qml"_s, {}},
        {u"home/CommunityHomeSkeleton.qml"_s, {}},
        {u"home/DraggableNotificationHandle.qml"_s, {{u"profileId"_s, u"p1"_s}}},
        {u"home/ManageCommunitySheet.qml"_s,
         {{u"community"_s, QVariantMap{{u"id"_s, u"c1"_s}, {u"name"_s, u"Lounge"_s}}}}},
        {u"home/ImportantSheet.qml"_s,
         {{u"community"_s, QVariantMap{{u"id"_s, u"c1"_s}, {u"is_important"_s, true}}}}},
        {u"home/RemoveMiniChatSheet.qml"_s, {{u"miniChat"_s, QVariantMap{{u"id"_s, u"m1"_s}}}}},
        {u"screens/CommunityContent.qml"_s, {}},
        {u"screens/CommunityCreationScreen.qml"_s, {}},
        {u"screens/CommunityMessagesScreen.qml"_s, {{u"communityId"_s, u"c1"_s}}},
        {u"screens/CommunityPreviewScreen.qml"_s, {{u"communityId"_s, u"c1"_s}}},
        {u"screens/InboxScreen.qml"_s, {{u"profileId"_s, u"p1"_s}}},
        {u"screens/MiniChatScreen.qml"_s, {{u"otherUserId"_s, u"p2"_s}}},
        {u"screens/OtherUsersProfileScreen.qml"_s, {{u"userId"_s, u"p2"_s}}},
        {u"screens/PartnerDashboardScreen.qml"_s, {}},
        {u"screens/SearchCommunitiesScreen.qml"_s, {}},
        {u"screens/SettingsScreen.qml"_s, {}},
        {u"screens/ThoughtsManager.qml"_s, {}},
        {u"screens/ZapScoreContent.qml"_s, {}},
        // Message attachments and the media viewer.
        {u"screens/ChatMediaViewerScreen.qml"_s,
         {{u"urls"_s,
           QStringList{u"qrc:/korvantis/assets/3.png"_s, u"qrc:/korvantis/assets/5.png"_s}},
          {u"initialIndex"_s, 1}}},
        {u"widgets/AttachmentSnackBar.qml"_s, {}},
        {u"widgets/AudioMessage.qml"_s,
         {{u"title"_s, u"Voice message"_s},
          {u"message"_s, QVariantMap{{u"media_duration"_s, 42}}}}},
        {u"widgets/ContentIcon.qml"_s, {{u"name"_s, u"play"_s}}},
        {u"widgets/ExoVideoPlayer.qml"_s, {{u"url"_s, QString()}}},
        {u"widgets/FileMessage.qml"_s,
         {{u"message"_s, QVariantMap{{u"media_size"_s, 1536}}}, {u"filename"_s, u"Report.PDF"_s}}},
        {u"widgets/UnsafeFileDialog.qml"_s, {}},
        {u"widgets/WaveformPainter.qml"_s, {}},
    };
}

const QString ModuleDir = u":/qt/qml/Korvantis"_s;

} // namespace

class TestViews : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestApplication> m_app;

    std::unique_ptr<QQmlEngine> makeEngine(test::MessageCollector& warnings)
    {
        auto engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(u"qrc:/qt/qml"_s);
        engine->setOutputWarningsToStandardError(false);
        connect(engine.get(), &QQmlEngine::warnings, engine.get(),
                [&warnings](const QList<QQmlError>& errors) {
                    for (const QQmlError& error : errors)
                        warnings.add(error.toString());
                });
        return engine;
    }

    // Builds one file of the module; a window keeps items on screen for a few frames.
    void build(QQmlEngine& engine, const ViewCase& view, std::unique_ptr<QObject>& object,
               std::unique_ptr<QQuickWindow>& window)
    {
        if (view.singleton) {
            const QString name = view.file.chopped(4);
            QQmlComponent probe(&engine);
            probe.setData(u"import QtQml\nimport Korvantis\nQtObject { readonly property var it: "_s
                              .append(name)
                              .append(u" }"_s)
                              .toUtf8(),
                          QUrl(u"qrc:/probe.qml"_s));
            object.reset(probe.create());
            QVERIFY2(object, qPrintable(probe.errorString()));
            QVERIFY(object->property("it").value<QObject*>());
            return;
        }
        QQmlComponent component(&engine, QUrl(u"qrc:/qt/qml/Korvantis/"_s + view.file));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        object.reset(component.createWithInitialProperties(view.properties));
        QVERIFY2(object, qPrintable(component.errorString()));
        if (auto* item = qobject_cast<QQuickItem*>(object.get())) {
            window = std::make_unique<QQuickWindow>();
            window->resize(390, 844);
            item->setParentItem(window->contentItem());
            item->setSize(window->size());
            window->show();
        } else if (auto* ownWindow = qobject_cast<QQuickWindow*>(object.get())) {
            ownWindow->show();
        }
        QTest::qWait(50);
    }

    static QString currentScreen(QQuickItem* routes)
    {
        auto* current = routes->property("currentItem").value<QObject*>();
        return current ? current->objectName() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
    }

    void cleanupTestCase() { m_app.reset(); }

    void loadsWithoutWarnings_data()
    {
        QTest::addColumn<int>("index");
        const QList<ViewCase> cases = viewCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(qPrintable(cases[i].file)) << i;
    }
    void loadsWithoutWarnings()
    {
        QFETCH(int, index);
        test::MessageCollector warnings(QtWarningMsg);
        {
            auto engine = makeEngine(warnings);
            std::unique_ptr<QObject> object;
            std::unique_ptr<QQuickWindow> window;
            build(*engine, viewCases().at(index), object, window);
            object.reset();
            window.reset();
        }
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    void everyModuleFileHasARow()
    {
        // The game player needs Qt WebEngine started before the application, which this
        // harness cannot do; tst_games_player loads it for real.
        QStringList covered{u"screens/GamePlayerPage.qml"_s};
        for (const ViewCase& view : viewCases())
            covered.append(view.file);
        QDirIterator it(ModuleDir, {u"*.qml"_s}, QDir::Files, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const QString file = QDir(ModuleDir).relativeFilePath(it.next());
            ++files;
            QVERIFY2(covered.contains(file), qPrintable(file + u" has no row in viewCases()"_s));
        }
        QCOMPARE(files, covered.size());
    }

    // With no backend at all the start still reaches the next screen.
    void splashMovesOnAfterStartup()
    {
        Application& app = m_app->app();
        QVERIFY(!app.appStartup()->isAssigned());
        test::MessageCollector warnings(QtWarningMsg);
        auto engine = makeEngine(warnings);
        QQmlComponent component(engine.get(), QUrl(u"qrc:/qt/qml/Korvantis/VeltoApp.qml"_s));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* routes = root->findChild<QQuickItem*>(u"routes"_s);
        QVERIFY(routes);
        QTest::qWait(100);
        QCOMPARE(currentScreen(routes), u"splash"_s); // it waits for the start-up

        QVERIFY(app.appStartup()->assign(app._initializeCoreServices()));
        QTRY_COMPARE(currentScreen(routes), u"launcherLoginScreen"_s);
        QCOMPARE(app.backend(), nullptr);
        QCOMPARE(routes->property("depth").toInt(), 1); // replaced, not pushed
        root.reset();

        // The expected lines: the start-up notes that there is no .env file, and the sign-in
        // screen's account check finds no backend client.
        QCOMPARE(warnings.messages().size(), 2);
        QCOMPARE(warnings.messages().constFirst().category, u"korvantis.startup"_s);
    }

    // A theme change moves the colours over 200 ms instead of jumping.
    void themeChangeIsAnimated()
    {
        test::MessageCollector warnings(QtWarningMsg);
        auto engine = makeEngine(warnings);
        QQmlComponent probe(engine.get());
        probe.setData(
            "import QtQml\nimport Korvantis\nQtObject { readonly property var theme: Theme }",
            QUrl(u"qrc:/theme-probe.qml"_s));
        std::unique_ptr<QObject> holder(probe.create());
        QVERIFY2(holder, qPrintable(probe.errorString()));
        auto* theme = holder->property("theme").value<QObject*>();
        QVERIFY(theme);
        const auto color = [theme](const char* name) {
            return theme->property(name).value<QColor>().rgba();
        };
        const auto background = [&color] { return color("screenBackground"); };
        QCOMPARE(background(), QColor(u"#0a0a0a"_s).rgba());
        QVERIFY(theme->property("isDark").toBool());

        m_app->app().themeNotifier()->toggle();
        QVERIFY(!theme->property("isDark").toBool());
        QTest::qWait(60);
        const QColor midway = QColor::fromRgba(background());
        QVERIFY2(midway.lightnessF() > QColor(u"#0a0a0a"_s).lightnessF() &&
                     midway.lightnessF() < QColor(u"#f8f8f8"_s).lightnessF(),
                 qPrintable(midway.name()));
        QTRY_COMPARE(background(), QColor(u"#f8f8f8"_s).rgba());
        QCOMPARE(color("textOnSurface"), QColor(Qt::black).rgba());
        QCOMPARE(color("error"), QColor(u"#b00020"_s).rgba());

        m_app->app().themeNotifier()->toggle();
        QTRY_COMPARE(background(), QColor(u"#0a0a0a"_s).rgba());
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    void scalerFollowsDesignSize()
    {
        test::MessageCollector warnings(QtWarningMsg);
        auto engine = makeEngine(warnings);
        QQmlComponent probe(engine.get());
        probe.setData("import QtQml\nimport Korvantis\nQtObject {\n"
                      "  property real width: 390; property real height: 844\n"
                      "  Component.onCompleted: { Ui.windowWidth = Qt.binding(() => width);"
                      "    Ui.windowHeight = Qt.binding(() => height) }\n"
                      "  readonly property real w: Ui.w(10)\n"
                      "  readonly property real h: Ui.h(10)\n"
                      "  readonly property real sp: Ui.sp(10)\n"
                      "  readonly property real r: Ui.r(10) }",
                      QUrl(u"qrc:/ui-probe.qml"_s));
        std::unique_ptr<QObject> o(probe.create());
        QVERIFY2(o, qPrintable(probe.errorString()));
        QCOMPARE(o->property("w").toReal(), 10.0);
        QCOMPARE(o->property("h").toReal(), 10.0);
        o->setProperty("width", 780);
        o->setProperty("height", 422); // shorter than 700: heights keep the 700 px scale
        QCOMPARE(o->property("w").toReal(), 20.0);
        QCOMPARE(o->property("sp").toReal(), 20.0);
        QCOMPARE(o->property("h").toReal(), 10.0 * 700 / 844);
        QCOMPARE(o->property("r").toReal(), 10.0 * 700 / 844);
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }
};

QTEST_MAIN(TestViews)
#include "tst_views.moc"
