/*
 * Builds the module's QML files one at a time in engines that record their warnings, then checks
 * what they show: clean loading, themed button backgrounds, symbol colours, sizes and the
 * behaviour of single screens. The sweeping tests take their rows from viewCases() and go through
 * buildView(), while the rest load a small QML probe or one screen with its own properties. One
 * application is shared by the whole run, so its theme and its start-up carry over from test to
 * test. Test functions run in the order they are declared, and those that change the theme put it
 * back to dark. A view's objects must be taken down before their engine, and before the warnings
 * are counted if tear-down messages are to be included.
 */
#include "features/signin/privacy_policy.h"
#include "layout_faults.h"
#include "message_collector.h"
#include "qml_scene.h"
#include "test_platform.h"
#include "view_cases.h"

#include <QColor>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;
using test::ViewCase;
using test::viewCases;

namespace {

// The resource path in the form QDir and QDirIterator take, with a leading colon. Component URLs
// name the same folder as qrc:/qt/qml/..., so paths made relative to this one can be compared
// directly with ViewCase::file.
const QString ModuleDir = u":/qt/qml/Korvantis"_s;

// The symbols below U+2C00 that show as emoji even without U+FE0F.
const QString EmojiByDefault =
    u"\u231a\u231b\u23e9\u23ea\u23eb\u23ec\u23f0\u23f3\u25fd\u25fe\u2614\u2615"
    "\u2648\u2649\u264a\u264b\u264c\u264d\u264e\u264f\u2650\u2651\u2652\u2653"
    "\u267f\u2693\u26a1\u26aa\u26ab\u26bd\u26be\u26c4\u26c5\u26ce\u26d4\u26ea"
    "\u26f2\u26f3\u26f5\u26fa\u26fd\u2705\u270a\u270b\u2728\u274c\u274e\u2753"
    "\u2754\u2755\u2757\u2795\u2796\u2797\u27b0\u27bf\u2b1b\u2b1c\u2b50\u2b55"_s;

} // namespace

// The private part builds views and engines; the slots are the tests. A function ending in _data
// fills the rows for the test of the same name, and QFETCH in that test reads the columns by name
// and type, so both sides must change together.
class TestViews : public QObject
{
    Q_OBJECT

private:
    // Made once in initTestCase() and used by all tests. State left in it is seen by the tests
    // that follow: themeChangeIsAnimated() expects to find it dark, and
    // splashMovesOnAfterStartup() expects its start-up still unassigned.
    std::unique_ptr<test::TestApplication> m_app;

    // The handler keeps a reference to the collector, so the collector must outlive the engine.
    // Callers get this by declaring the collector first: locals and members are destroyed in
    // reverse order.
    std::unique_ptr<QQmlEngine> makeEngine(test::MessageCollector& warnings)
    {
        auto engine = std::make_unique<QQmlEngine>();
        // Lets "import Korvantis" in the probes and views resolve to the module in the resources.
        // Without this path the import depends on the engine's default search list.
        engine->addImportPath(u"qrc:/qt/qml"_s);
        // The signal connected below already hands these warnings to the collector. Printing them
        // as well would send each one through Qt's logging a second time, which matters where a
        // test counts messages.
        engine->setOutputWarningsToStandardError(false);
        // The engine is also the context object, so the connection ends with the engine and the
        // handler is not called for it afterwards.
        connect(engine.get(), &QQmlEngine::warnings, engine.get(),
                [&warnings](const QList<QQmlError>& errors) {
                    for (const QQmlError& error : errors)
                        warnings.add(error.toString());
                });
        return engine;
    }

    // One file of the module built as the program builds it, in an engine of its own that
    // collects the warnings; a window keeps an item on screen for a few frames.
    struct BuiltView
    {
        // Declared before the engine, and so destroyed after it, because the engine's handler
        // writes here by reference. It also stays readable after close(), which is when the tests
        // look at it.
        test::MessageCollector warnings{QtWarningMsg};
        // An object made by an engine needs that engine for its bindings and context, so the
        // engine stands before the object here and is reset last in close().
        std::unique_ptr<QQmlEngine> engine;
        std::unique_ptr<QObject> object;
        std::unique_ptr<QQuickWindow> window;

        // Every item of the view, root first.
        QList<QQuickItem*> items() const
        {
            // The root is the object itself when it is an item, or the content item when the view
            // is a window. A probe for a singleton is a plain QtObject and gives neither.
            QQuickItem* root = qobject_cast<QQuickItem*>(object.get());
            if (auto* ownWindow = qobject_cast<QQuickWindow*>(object.get()))
                root = ownWindow->contentItem();
            // Also reached after a failed build or after close(), when the object is null. The
            // sweeping tests then loop over nothing.
            if (!root)
                return {};
            // The list grows while it is walked, which makes the walk breadth first: a root with
            // children A and B, where A holds C, gives root, A, B, C. The size must be read anew
            // on each pass, or the grandchildren would be missed.
            QList<QQuickItem*> items{root};
            for (qsizetype i = 0; i < items.size(); ++i)
                items.append(items.at(i)->childItems());
            return items;
        }
        // Takes the view down, its window and engine with it, so that their warnings are in.
        void close()
        {
            // Objects go before the engine that made them. What they report while being destroyed
            // still reaches the collector, since the engine and its handler are alive at that
            // point.
            object.reset();
            window.reset();
            engine.reset();
        }
    };

    // QVERIFY leaves its function with a bare return, so the checks have to live in a void
    // function and this one wraps it to return a value. After a failed check the test is marked
    // failed and the caller still receives a view, whose object may be null.
    std::unique_ptr<BuiltView> buildView(const ViewCase& view)
    {
        auto built = std::make_unique<BuiltView>();
        build(*built, view);
        return built;
    }

    // Takes one of three ways: a singleton is reached through a probe, an item is put in a window
    // of its own, and a view that is a window is simply shown. Objects that are neither item nor
    // window are only created.
    void build(BuiltView& built, const ViewCase& view)
    {
        built.engine = makeEngine(built.warnings);
        // A singleton type cannot be created like an ordinary component, so it is reached by its
        // type name. That name is the file's base name: a row for "some/dir/Theme.qml" gives
        // "Theme".
        if (view.singleton) {
            const QString name = QFileInfo(view.file).baseName();
            QQmlComponent probe(built.engine.get());
            // Reading the property makes the engine create the singleton, and any warnings from
            // doing so are collected. The made-up URL gives the probe's own errors a file name to
            // stand under.
            probe.setData(u"import QtQml\nimport Korvantis\nQtObject { readonly property var it: "_s
                              .append(name)
                              .append(u" }"_s)
                              .toUtf8(),
                          QUrl(u"qrc:/probe.qml"_s));
            built.object.reset(probe.create());
            QVERIFY2(built.object, qPrintable(probe.errorString()));
            // The probe itself can be created while the singleton fails, which leaves a null
            // object in the property. This tells the two apart.
            QVERIFY(built.object->property("it").value<QObject*>());
            return;
        }
        // Files in the resources load synchronously, so the component is already ready or in error
        // on the next line and no waiting for its status is needed.
        QQmlComponent component(built.engine.get(), QUrl(u"qrc:/qt/qml/Korvantis/"_s + view.file));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        QVariantMap properties = view.properties;
        // The root view is handed the application's context, as the application does.
        if (view.file == u"VeltoApp.qml"_s)
            properties.insert(u"services"_s, QVariant::fromValue(m_app->app().servicesHolder()));
        // The properties are set before creation completes, so required ones are satisfied and
        // Component.onCompleted sees the row's values. Setting them afterwards would come too late
        // for both.
        built.object.reset(component.createWithInitialProperties(properties));
        QVERIFY2(built.object, qPrintable(component.errorString()));
        if (auto* item = qobject_cast<QQuickItem*>(built.object.get())) {
            // An item is drawn only inside a window. 390 by 844 is the size at which
            // scalerFollowsDesignSize() finds the scale to be one to one, so views are built at
            // their unscaled sizes.
            built.window = std::make_unique<QQuickWindow>();
            built.window->resize(390, 844);
            // This sets only the visual parent. Ownership stays with the unique_ptr, so the window
            // does not delete the item when it goes.
            item->setParentItem(built.window->contentItem());
            item->setSize(built.window->size());
            built.window->show();
        } else if (auto* ownWindow = qobject_cast<QQuickWindow*>(built.object.get())) {
            ownWindow->show();
        }
        // Runs the event loop for a moment, so that work put off past creation, such as layout,
        // short timers and delayed loading, can happen and its warnings count for the row.
        QTest::qWait(50);
    }

    // Names the top screen by its objectName, or gives an empty string while the stack has no
    // current item. That makes it usable inside QTRY_COMPARE, which may ask in the middle of a
    // change.
    static QString currentScreen(QQuickItem* routes)
    {
        auto* current = routes->property("currentItem").value<QObject*>();
        return current ? current->objectName() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the application is built, so that paths it asks QStandardPaths for are the
        // test locations and a run does not touch the user's own settings and data.
        QStandardPaths::setTestModeEnabled(true);
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
    }

    void cleanupTestCase() { m_app.reset(); }

    // The row holds an index rather than the case, so ViewCase needs no meta type. It relies on
    // viewCases() giving the same order on every call. Rows are named after their file, which lets
    // a single view be picked on the command line. Three further tests reuse these rows.
    void loadsWithoutWarnings_data()
    {
        QTest::addColumn<int>("index");
        const QList<ViewCase> cases = viewCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(qPrintable(cases[i].file)) << i;
    }
    // The view is closed before the check, so a binding that breaks while the view is being
    // destroyed fails the row just like one that breaks while loading.
    void loadsWithoutWarnings()
    {
        QFETCH(int, index);
        const auto view = buildView(viewCases().at(index));
        view->close();
        QVERIFY2(view->warnings.messages().isEmpty(), qPrintable(view->warnings.joined()));
    }

    // The stock tool button paints a half-opaque palette square behind its icon: grey on both
    // themes. Every tool button brings its own background in the theme's colours.
    void toolButtonsDrawThemedBackgrounds_data() { loadsWithoutWarnings_data(); }
    // Tells where a background comes from by the QML file that declared it: the context's base URL
    // is that file's address, and the stock one lies under the Basic style's folder. A button with
    // no background at all passes.
    void toolButtonsDrawThemedBackgrounds()
    {
        QFETCH(int, index);
        const auto view = buildView(viewCases().at(index));
        for (QQuickItem* item : view->items()) {
            if (!test::isA(item, "QQuickToolButton"))
                continue;
            auto* background = item->property("background").value<QQuickItem*>();
            if (!background)
                continue;
            // Null for an item that was not made by QML. The source is then empty and the check
            // passes, as there is no stock file to blame.
            const QQmlContext* context = qmlContext(background);
            const QString source = context ? context->baseUrl().toString() : QString();
            QVERIFY2(!source.contains(u"/Controls/Basic/"_s),
                     qPrintable(item->objectName() + u" keeps the stock background"_s));
        }
    }

    // A clipping item cuts along its box, never its rounded corners: a picture clipped by a
    // disc still draws square. Round pictures draw their own disc (RoundPicture).
    void picturesInDiscsDrawRound_data() { loadsWithoutWarnings_data(); }
    // For each picture, finds the nearest ancestor that clips and asks whether that one is rounded
    // into a full disc. Ancestors further out are not looked at.
    void picturesInDiscsDrawRound()
    {
        QFETCH(int, index);
        const auto view = buildView(viewCases().at(index));
        for (QQuickItem* item : view->items()) {
            if (!test::isA(item, "QQuickImage"))
                continue;
            // Starts at the parent, so a picture's own clip flag does not count as the disc around
            // it.
            QQuickItem* clip = item->parentItem();
            while (clip && !clip->clip())
                clip = clip->parentItem();
            // Radius is a property of rectangles, so other clipping items, such as lists, are
            // passed over, as are pictures that nothing clips.
            if (!clip || !test::isA(clip, "QQuickRectangle"))
                continue;
            // A box is a disc when its radius reaches half of its shorter side. For a 40 by 40 box
            // the half is 20: a radius of 12 passes, while 20 and 19.5 both fail because they are
            // not below 19. A box with no size yet passes.
            const qreal half = qMin(clip->width(), clip->height()) / 2;
            QVERIFY2(half <= 0 || clip->property("radius").toReal() < half - 1,
                     qPrintable(u"a picture under the disc "_s + clip->objectName() +
                                u" draws square"_s));
        }
    }

    // The colour emoji font is every family's first fallback, so a symbol the text's own font
    // lacks but that font holds (arrows, ticks, clocks) draws as a colour picture and ignores
    // the text colour. Symbols drawn as text come from elsewhere.
    void symbolsKeepTheTextColour_data() { loadsWithoutWarnings_data(); }
    // Compares two fonts directly: a symbol fails when the text's own font lacks it and the emoji
    // font has it, since the fallback would then draw it in colour.
    void symbolsKeepTheTextColour()
    {
        const QString emojiFamily = u"Noto Color Emoji"_s;
        // Without this font the fallback under test does not exist on the machine, so the rows are
        // skipped rather than reported as passed.
        if (!QFontDatabase::families().contains(emojiFamily))
            QSKIP("no colour emoji font on this host");
        // A raw font answers for its own glyphs alone. Asking through QFont would bring in the
        // fallback fonts and hide the very gap this test looks for.
        const QRawFont emoji = QRawFont::fromFont(QFont(emojiFamily));
        QFETCH(int, index);
        const auto view = buildView(viewCases().at(index));
        for (QQuickItem* item : view->items()) {
            if (!test::isA(item, "QQuickText"))
                continue;
            const QFont font = item->property("font").value<QFont>();
            // A text set in the emoji family itself is meant to be a picture and is left out.
            if (font.family().compare(emojiFamily, Qt::CaseInsensitive) == 0)
                continue;
            const QRawFont own = QRawFont::fromFont(font);
            const QString text = item->property("text").toString();
            // Walks UTF-16 units, not whole characters. Emoji outside the basic plane are stored
            // as surrogate pairs, whose units lie above 0x2BFF, so the range check below skips
            // both halves.
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QChar c = text.at(i);
                // Emoji by default, or asked for in emoji form (U+FE0F): meant in colour.
                if (c.unicode() < 0x2100 || c.unicode() > 0x2BFF || EmojiByDefault.contains(c) ||
                    (i + 1 < text.size() && text.at(i + 1).unicode() == 0xFE0F))
                    continue;
                // For a tick, U+2714, the range check lets it in and the list of default emoji
                // does not hold it. It then passes if the text's font has the tick, or if the
                // emoji font does not; otherwise the message names the text and the symbol.
                QVERIFY2(
                    own.supportsCharacter(c) || !emoji.supportsCharacter(c),
                    qPrintable(u"\""_s + text + u"\" draws its "_s + c + u" as a colour emoji"_s));
            }
        }
    }

    // Keeps the sweeping tests complete: a QML file added to the module without a row in
    // viewCases() fails here instead of silently going unchecked.
    void everyModuleFileHasARow()
    {
        // The game player and its window need Qt WebEngine started before the application,
        // which this harness cannot do; tst_games_player loads them for real.
        QStringList covered{u"features/library/GamePlayerPage.qml"_s,
                            u"features/library/GamePlayerWindow.qml"_s};
        for (const ViewCase& view : viewCases())
            covered.append(view.file);
        // Walks the compiled resources rather than the source folder, so it sees just those files
        // that are built into the program.
        QDirIterator it(ModuleDir, {u"*.qml"_s}, QDir::Files, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const QString file = QDir(ModuleDir).relativeFilePath(it.next());
            ++files;
            QVERIFY2(covered.contains(file), qPrintable(file + u" has no row in viewCases()"_s));
        }
        // The loop has shown that each file is covered; equal counts show the reverse. A row
        // listed twice, or one for a file that no longer exists, makes the list longer than the
        // number of files and fails here. A file can therefore have only one row.
        QCOMPARE(files, covered.size());
    }

    // With no backend at all the start still reaches the next screen.
    void splashMovesOnAfterStartup()
    {
        Application& app = m_app->app();
        // The test needs an application whose start-up has not been handed over yet, and it hands
        // it over itself below. A test placed before this one must not do so.
        QVERIFY(!app.appStartup()->isAssigned());
        test::MessageCollector warnings(QtWarningMsg);
        auto engine = makeEngine(warnings);
        // Builds the root view directly instead of through buildView(), because the test has to
        // watch the screens change while the start-up goes on.
        QQmlComponent component(engine.get(), QUrl(u"qrc:/qt/qml/Korvantis/VeltoApp.qml"_s));
        std::unique_ptr<QObject> root(component.createWithInitialProperties(
            {{u"services"_s, QVariant::fromValue(app.servicesHolder())}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* routes = root->findChild<QQuickItem*>(u"routes"_s);
        QVERIFY(routes);
        // Long enough for the splash to leave by itself if it did not depend on the start-up.
        QTest::qWait(100);
        QCOMPARE(currentScreen(routes), u"splash"_s); // it waits for the start-up

        // The expression in the brackets runs first and begins the start-up; assign() then passes
        // it to whoever waits for it, here the splash. Its result is checked because the wait
        // below would otherwise end in a timeout that says little.
        QVERIFY(app.appStartup()->assign(app._initializeCoreServices()));
        QTRY_COMPARE(currentScreen(routes), u"launcherLoginScreen"_s);
        QCOMPARE(app.backend(), nullptr);
        QCOMPARE(routes->property("depth").toInt(), 1); // replaced, not pushed
        // Destroys the view before the messages are counted, so that anything it reports on its
        // way out is part of the total.
        root.reset();

        // The expected lines: the start-up notes that there is no .env file, and the sign-in
        // screen's account check finds no backend client.
        QCOMPARE(warnings.messages().size(), 2);
        // The order matters as well as the number: the start-up's note must be the first of the
        // two.
        QCOMPARE(warnings.messages().constFirst().category, u"korvantis.startup"_s);
    }

    // A theme change moves the colours over 200 ms instead of jumping.
    void themeChangeIsAnimated()
    {
        // Follows two colours through a change, one from the core roles and one from a feature,
        // then turns back halfway. It starts from the dark theme and toggles four times, which
        // ends in the dark theme again.
        test::MessageCollector warnings(QtWarningMsg);
        auto engine = makeEngine(warnings);
        QQmlComponent probe(engine.get());
        // A singleton has no file to load directly, so the probe passes it out through a property.
        // The object belongs to the engine and the pointer is good for as long as the engine
        // lives.
        probe.setData(
            "import QtQml\nimport Korvantis\nQtObject { readonly property var theme: Theme }",
            QUrl(u"qrc:/theme-probe.qml"_s));
        std::unique_ptr<QObject> holder(probe.create());
        QVERIFY2(holder, qPrintable(probe.errorString()));
        auto* theme = holder->property("theme").value<QObject*>();
        QVERIFY(theme);
        // Reads a role by name as a packed 8-bit ARGB value. Comparing those avoids differences in
        // how two QColor objects store the same colour.
        const auto color = [theme](const char* name) {
            return theme->property(name).value<QColor>().rgba();
        };
        const auto background = [&color] { return color("screenBackground"); };
        QCOMPARE(background(), QColor(u"#0a0a0a"_s).rgba());
        QVERIFY(theme->property("isDark").toBool());

        m_app->app().themeNotifier()->toggle();
        // The mode itself flips at once, with no waiting; only the colours take time. Code that
        // asks isDark during the fade already gets the new answer.
        QVERIFY(!theme->property("isDark").toBool());
        QTRY_VERIFY(background() != QColor(u"#0a0a0a"_s).rgba()); // the fade has begun
        const QColor midway = QColor::fromRgba(background());
        // The sample is taken right after the first visible change and must lie strictly between
        // the ends. Their lightness is about 0.04 for #0a0a0a and 0.97 for #f8f8f8, so a jump to
        // the light value would fail the upper bound.
        QVERIFY2(midway.lightnessF() > QColor(u"#0a0a0a"_s).lightnessF() &&
                     midway.lightnessF() < QColor(u"#f8f8f8"_s).lightnessF(),
                 qPrintable(midway.name()));
        // A feature's role moves with the core ones.
        const QColor drawerMidway = QColor::fromRgba(color("drawerBackground"));
        // The drawer has other ends, about 0.06 for #0c0f14 and 1.0 for white, so it needs bounds
        // of its own.
        QVERIFY2(drawerMidway.lightnessF() > QColor(u"#0c0f14"_s).lightnessF() &&
                     drawerMidway.lightnessF() < 1.0,
                 qPrintable(drawerMidway.name()));
        // Waits for the background alone. The roles after it are compared without waiting, so they
        // have to reach their end values in the same step.
        QTRY_COMPARE(background(), QColor(u"#f8f8f8"_s).rgba());
        QCOMPARE(color("text"), QColor(Qt::black).rgba());
        QCOMPARE(color("error"), QColor(u"#b00020"_s).rgba());
        QCOMPARE(color("drawerBackground"), QColor(Qt::white).rgba());

        // Turned back while a change runs, the colours go back from where they are, not from
        // the far end.
        m_app->app().themeNotifier()->toggle();
        // Waits until the fade back to dark has visibly begun. Toggling again before that would
        // turn around a change that had not moved anything.
        QTRY_VERIFY(color("drawerBackground") != QColor(Qt::white).rgba());
        m_app->app().themeNotifier()->toggle();
        const QColor turned = QColor::fromRgba(color("drawerBackground"));
        // Had the second toggle first jumped to the end of the running fade, the drawer would now
        // be at #0c0f14. Being lighter than that shows that it set off from where it was.
        QVERIFY2(turned.lightnessF() > QColor(u"#0c0f14"_s).lightnessF(),
                 qPrintable(turned.name()));
        QTRY_COMPARE(color("drawerBackground"), QColor(Qt::white).rgba());

        // Returns to the dark theme, which also leaves the shared application as this test found
        // it.
        m_app->app().themeNotifier()->toggle();
        QTRY_COMPARE(background(), QColor(u"#0a0a0a"_s).rgba());
        QTRY_COMPARE(color("drawerBackground"), QColor(u"#0c0f14"_s).rgba());
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    // Every role of both themes as the program shows it, the constants, and aliases written from
    // a role or a constant. A property whose name QML reads as a signal handler (onSurface, ...)
    // would stay #000000 here.
    void themeValues_data()
    {
        // Each colour: its dark value, and its light value where the themes differ.
        struct Token
        {
            const char* name;
            const char* dark;
            // Left null, it means that the one value given holds in both themes.
            const char* light = nullptr;
        };
        // Eight digits are read by QColor as alpha, red, green, blue: textSecondary's dark value
        // #99ffffff is white at 0x99 of 0xff, or 60 percent opaque. A new role of the theme needs
        // an entry here, or themeValues() fails on it by name.
        static const Token tokens[] = {
            // The roles.
            {"screenBackground", "#0a0a0a", "#f8f8f8"},
            {"background", "#121212", "#ffffff"},
            {"pageBackground", "#0c0f14", "#f8f8f8"},
            {"sheetBackground", "#12151c", "#ffffff"},
            {"sheetBorder", "#232833", "#e5e7eb"},
            {"sheetHandle", "#3a404c", "#c5cad3"},
            {"panelBackground", "#1a1d24", "#ffffff"},
            {"panelField", "#22252d", "#f1f3f4"},
            {"searchField", "#161a21", "#ebebeb"},
            {"card", "#15181f", "#ffffff"},
            {"panelSurface", "#151922", "#ffffff"},
            {"text", "#ffffff", "#000000"},
            {"textInverse", "#000000", "#ffffff"},
            {"textSecondary", "#99ffffff", "#8c000000"},
            {"ink", "#ffffff", "#111318"},
            {"inkMuted", "#9ca3af", "#6b7280"},
            {"inkStrong", "#ffffff", "#111827"},
            {"panelText", "#ffffff", "#111111"},
            {"divider", "#2a2f3a", "#eef0f3"},
            {"separator", "#1fffffff", "#1f000000"},
            {"outlineFaint", "#14ffffff", "#0f000000"},
            {"error", "#cf6679", "#b00020"},
            {"publicMark", "#22c55e", "#16a34a"},
            {"privateMark", "#f59e0b", "#d97706"},
            {"mediaSheet", "#17181e", "#ffffff"},
            {"creationBackground", "#08090e", "#f7f8fc"},
            {"creationSurface", "#13161e", "#ffffff"},
            {"creationSurfaceHigh", "#1c2030", "#f0f2f7"},
            {"creationBorder", "#252a3a", "#dde1ea"},
            {"creationText", "#e8ecf5", "#151820"},
            {"creationTextMuted", "#8892a4", "#687083"},
            {"profileSurface", "#1c2029", "#eceff4"},
            {"skeletonBase", "#1a1f28", "#e8ecf2"},
            {"skeletonHighlight", "#262d38", "#ffffff"},
            {"helpField", "#111216", "#f4f6fb"},
            {"listTextSecondary", "#9e9e9e", "#6b6b6b"},
            {"forwardCard", "#161a21", "#f1f2f5"},
            {"inboxCard", "#121212", "#f4f4f6"},
            {"miniText", "#ffffff", "#10131a"},
            {"drawerBackground", "#0c0f14", "#ffffff"},
            {"miniAvatarFallback", "#1c2130", "#e5e9f2"},
            {"miniTextMuted", "#8a93a6", "#6b7280"},
            {"miniPage", "#0c0f14", "#f4f6fb"},
            {"miniTileBackground", "#161a21", "#f0f1f4"},
            {"miniComposerField", "#171b24", "#ffffff"},
            {"miniComposerBorder", "#14ffffff", "#dfe3ec"},
            {"outlineButtonBorder", "#40ffffff", "#33000000"},
            {"libraryCard", "#18181c", "#ffffff"},
            {"libraryText", "#ffffff", "#0f172a"},
            {"libraryTextSecondary", "#b3ffffff", "#687083"},
            {"libraryBorder", "#3dffffff", "#dde2ea"},
            {"librarySheetText", "#ffffff", "#15171c"},
            {"librarySheetMuted", "#a9acb8", "#717680"},
            {"librarySheetBorder", "#1fffffff", "#e5e7eb"},
            {"libraryTabSelected", "#30323b", "#ffffff"},
            {"homeAvatarPlaceholder", "#1c222b", "#e4e4e4"},
            {"homeNavPanel", "#0c0f14", "#f5f5f5"},
            {"homeTabActive", "#1c222b", "#ffffff"},
            {"homeTabIconPlaceholder", "#2a313b", "#dddddd"},
            {"homeFloatingCard", "#161a21", "#ffffff"},
            {"homeFloatingBorder", "#24ffffff", "#1a000000"},
            {"homeDivider", "#22272e", "#e3e3e3"},
            {"homeBannerAvatarPlaceholder", "#2a313b", "#e8e8e8"},
            {"homeRingedAvatarDisc", "#1f232b", "#e6e7eb"},
            {"homeUpcomingShade", "#cc0c0f14", "#99000000"},
            {"communityCardTextMuted", "#8a8a8a", "#7a7a7a"},
            {"communityHint", "#505050", "#b0b0b0"},
            {"communityAvatarPlaceholder", "#1f232b", "#d9dadf"},
            {"communityChipSelected", "#ffffff", "#17181c"},
            {"communityChip", "#1a1d24", "#f0f1f4"},
            {"communityFieldPlaceholder", "#707070", "#9a9a9a"},
            {"communitySkeleton", "#2a2e36", "#dadce0"},
            {"communitySearchCard", "#12151b", "#f4f4f6"},
            {"communitySearchField", "#262b35", "#ffffff"},
            {"signinCardBorder", "#1fffffff", "#1a000000"},
            {"signinTile", "#1c1c1e", "#f2f2f7"},
            {"signinTileAvatar", "#2c2c2e", "#e5e5ea"},
            {"signinTileIcon", "#80ffffff", "#66000000"},
            {"signinDialog", "#1c1c1e", "#ffffff"},
            {"signinTextFaint", "#8cffffff", "#80000000"},
            {"signinBrandingTop", "#10131a", "#eef3fb"},
            {"signinBrandingBottom", "#05060a", "#ffffff"},
            {"signinPage", "#000000", "#f8f8f8"},
            {"signinSheet", "#111113", "#ffffff"},
            {"signinTextStrong", "#ccffffff", "#bf000000"},
            {"signinSliderPanel", "#161618", "#ffffff"},
            {"signinTextSecondary", "#b3ffffff", "#99000000"},
            {"signinCodeCard", "#161616", "#ffffff"},
            {"signinPolicyBody", "#bfffffff", "#b3000000"},
            {"momentSurface", "#151923", "#ffffff"},
            {"momentUnlockButton", "#10131a", "#ffffff"},
            {"momentMenuIcon", "#b8ffffff", "#8a000000"},
            {"momentSheetHandle", "#33ffffff", "#29000000"},
            {"attachmentPlaceholder", "#0d0f12", "#f3f4f6"},
            {"attachmentTextSecondary", "#99ffffff", "#8a8f98"},
            {"chatFieldBackground", "#1b1f27", "#f1f3f6"},
            {"attachmentSourceDrawerCard", "#1b1f27", "#f3f4f6"},
            {"chatDivider", "#2a2f3a", "#e5e7eb"},
            {"audioText", "#ffffff", "#1a1a2e"},
            {"chatAiBubble", "#22252e", "#f1f3f6"},
            {"chatAvatarDisc", "#2c3138", "#d1d5db"},
            {"chatSkeletonPrimary", "#2a2d3a", "#e5e7eb"},
            {"chatSkeletonSecondary", "#1fffffff", "#d1d5db"},
            {"composerTextSecondary", "#c5cad3", "#4b5563"},
            {"composerField", "#1b1f27", "#ffffff"},
            {"deletedPill", "#1f232b", "#f3f4f6"},
            {"dropButtonFill", "#2a2e37", "#f2f3f5"},
            {"dropContentBorder", "#2b2f36", "#e5e7eb"},
            {"dropContentFileBorder", "#6b7280", "#9ca3af"},
            {"dropContentFill", "#2a1a1d", "#fff1f2"},
            {"dropOnboardingCard", "#f0171a21", "#f0ffffff"},
            {"dropOnboardingIconCard", "#23262e", "#f2f3f5"},
            {"dropOnboardingButtonText", "#111318", "#ffffff"},
            {"dropOnboardingLanguageSheet", "#15171d", "#ffffff"},
            {"emptyStateCard", "#1a1e24", "#1f2937"},
            {"emptyStateBorder", "#1f1f24", "#e5e7eb"},
            {"eventDateBox", "#262b45", "#eef0ff"},
            {"eventBubbleMine", "#23284a", "#eef0ff"},
            {"eventBubbleTheirs", "#15171c", "#ffffff"},
            {"eventBubbleBorder", "#2a2e36", "#e5e7eb"},
            {"eventText", "#d1d5db", "#374151"},
            {"pollTextMuted", "#9aa0a6", "#5f6368"},
            {"leftGateCard", "#1c1d24", "#f3f4f6"},
            {"locationBubble", "#1f2329", "#f3f4f6"},
            {"locationMapPlaceholder", "#2a2f37", "#e5e7eb"},
            {"mediaPlaceholder", "#111318", "#e5e7eb"},
            {"chatRowBackground", "#1b1f27", "#f1f2f5"},
            {"scrollButton", "#f50c0f14", "#f5ffffff"},
            {"momentCardBorder", "#374151", "#d1d5db"},
            {"momentCardBadge", "#99000000", "#f2ffffff"},
            {"pinnedCarousel", "#161b26", "#eef2ff"},
            {"pinnedRowHover", "#1a1f29", "#f6f7f9"},
            {"pollCard", "#1e2129", "#fafafc"},
            {"pollCardBorder", "#2e323c", "#e3e5ea"},
            {"pollBarTrack", "#2e323c", "#e6e8ee"},
            {"pollSheetOption", "#121418", "#f2f3f5"},
            {"premiumActionRow", "#1f232b", "#f1f2f5"},
            {"reactionHover", "#1f232b", "#f1f3f6"},
            {"chatPanelField", "#1f232c", "#f3f4f6"},
            {"systemEventText", "#8a8f98", "#6b7280"},
            {"textBubbleTheirs", "#4b5563", "#d1d5db"},
            {"textBubbleText", "#f3f4f6", "#111318"},
            {"textBubbleMention", "#9ca3af", "#4b5563"},
            {"voiceSheet", "#0f1a33", "#ffffff"},
            {"voiceWaveTrack", "#1f2a44", "#eef0f3"},
            {"voiceBorder", "#3a4560", "#c5cad3"},
            {"dropPickerPanel", "#10131c", "#ffffff"},
            {"dropPickerText", "#ffffff", "#10131c"},
            {"earnAccent", "#a08bff", "#6d4aff"},
            {"earnGreen", "#34c759", "#1f9d4c"},
            {"earnPage", "#0b0d12", "#f7f7fa"},
            {"earnBorder", "#262a33", "#e3e5ea"},
            {"earnTextMuted", "#b8ffffff", "#a6000000"},
            {"earnAvatar", "#2a1f52", "#dbe8ff"},
            {"earnPromptCard", "#232a3b", "#ffffff"},
            {"settingsPage", "#0b0d12", "#f5f6fa"},
            {"settingsDivider", "#1affffff", "#12000000"},
            {"settingsRing", "#4dffffff", "#42000000"},
            {"settingsShadow", "#40000000", "#0d000000"},
            {"settingsNavBar", "#1c2029", "#fafafa"},
            {"settingsNavBack", "#151922", "#e5e7eb"},
            {"bioPreviewText", "#f4f7fb", "#111827"},
            {"paletteLight", "#1c1f24", "#ffffff"},
            {"paletteMidlight", "#262a31", "#e6e6e6"},
            {"paletteMid", "#4a505a", "#b0b0b0"},
            {"paletteDark", "#7d8590", "#5a5a5a"},
            {"palettePlaceholderText", "#8b949e", "#6e7781"},
            // The constants, and aliases written from a role or a constant.
            {"paper", "#ffffff"},
            {"nightPage", "#0c0f14"},
            {"shade", "#000000"},
            {"snackBackground", "#323232"},
            {"inkOnDark", "#ffffff"},
            {"inkOnLight", "#000000"},
            {"accent", "#4ca6ff"},
            {"secondary", "#03dac6"},
            {"snackAction", "#64b5f6"},
            {"link", "#3897f0"},
            {"chosen", "#4e5cff"},
            {"systemBlue", "#007aff"},
            {"pickerBlue", "#2196f3"},
            {"brandCoral", "#f15c6d"},
            {"brandIndigo", "#4e63f8"},
            {"alert", "#ff5d73"},
            {"alertSoft", "#24ff5d73"},
            {"danger", "#ef4444"},
            {"markRed", "#e53935"},
            {"badgeRed", "#ff3b30"},
            {"warning", "#ff9500"},
            {"scrimSoft", "#73000000"},
            {"scrimMedium", "#8c000000"},
            {"communityAccent", "#339bff"},
            {"editorSheet", "#11131a"},
            {"editorPill", "#2a2d39"},
            {"editorLink", "#448aff"},
            {"editorHighlight", "#ffd166"},
            {"editorError", "#ff8a80"},
            {"editorDialog", "#17171c"},
            {"mediaTab", "#2f5dff"},
            {"mediaGif", "#ff6b6b"},
            {"fileAccent", "#3b82f6"},
            {"creationAccent", "#6366f1"},
            {"creationAccentLight", "#818cf8"},
            {"momentViewerBackground", "#090b10"},
            {"savedCard", "#1a1d27"},
            {"savedImage", "#42a5f5"},
            {"softRed", "#ef5350"},
            {"savedVoice", "#66bb6a"},
            {"savedGif", "#ab47bc"},
            {"savedText", "#5c6bc0"},
            {"savedInkMuted", "#8b909c"},
            {"profileRing", "#8d949f"},
            {"helpAccent", "#8eea7d"},
            {"signinTextMuted", "#b3ffffff", "#b3000000"},
            {"scrimDark", "#99000000"},
        };
        // The table is split into one map for each mode. Names are the keys, so a name entered
        // twice would keep its last value without notice.
        QVariantMap dark;
        QVariantMap light;
        for (const Token& token : tokens) {
            const QString name = QString::fromLatin1(token.name);
            dark.insert(name, QString::fromLatin1(token.dark));
            // "accent" has one value and gets #4ca6ff in both maps, while "text" gets #ffffff in
            // the dark map and #000000 in the light one.
            light.insert(name, QString::fromLatin1(token.light ? token.light : token.dark));
        }
        QTest::addColumn<int>("mode");
        QTest::addColumn<QVariantMap>("expected");
        QTest::newRow("dark") << int(ThemeNotifier::ThemeMode::Dark) << dark;
        QTest::newRow("light") << int(ThemeNotifier::ThemeMode::Light) << light;
    }

    // Sets the mode, waits for the fade to end, then compares the theme's colour properties with
    // the table in both directions: no role without an entry, and no entry without a property.
    void themeValues()
    {
        QFETCH(int, mode);
        QFETCH(QVariantMap, expected);
        test::MessageCollector warnings(QtWarningMsg);
        auto engine = makeEngine(warnings);
        QQmlComponent probe(engine.get());
        probe.setData("import QtQml\nimport Korvantis\nQtObject { readonly property var "
                      "theme: Theme }",
                      QUrl(u"qrc:/theme-probe.qml"_s));
        std::unique_ptr<QObject> holder(probe.create());
        QVERIFY2(holder, qPrintable(probe.errorString()));
        auto* theme = holder->property("theme").value<QObject*>();
        QVERIFY(theme);
        ThemeNotifier* notifier = m_app->app().themeNotifier();
        // A failed comparison returns from the middle of the test. The guard sets the mode back to
        // dark on that way out too, so one failure does not upset the tests that follow.
        const auto restore =
            qScopeGuard([notifier] { notifier->setMode(ThemeNotifier::ThemeMode::Dark); });
        notifier->setMode(ThemeNotifier::ThemeMode(mode));
        // One role serves as the sign that the fade is over; the loop below reads the rest without
        // waiting. In the dark row the mode does not change and this passes at the first try.
        QTRY_COMPARE(theme->property("screenBackground").value<QColor>(),
                     QColor(expected.value(u"screenBackground"_s).toString()));

        QCOMPARE(theme->property("isDark").toBool(), mode == int(ThemeNotifier::ThemeMode::Dark));
        QCOMPARE(theme->property("fontFamily").toString(), u"Poppins"_s);
        // Every role the two theme objects carry is in the table, and each has its value; of the
        // constants (Theme inherits them), a sample shows that one written from a role follows it.
        const QStringList themed = theme->property("_colorNames").toStringList();
        // An empty list would make the loop skip a role that is missing from the table, and the
        // test would pass without having checked for it.
        QVERIFY(!themed.isEmpty());
        const QMetaObject* meta = theme->metaObject();
        int colours = 0;
        // Starts after QObject's own properties, so objectName is left out. Properties inherited
        // from types in between are still walked, which is how the constants are reached.
        for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QString name = QString::fromLatin1(property.name());
            // Leaves out what is no colour, what starts with an underscore, and a constant that
            // the table does not sample. A role missing from the table is let through on purpose,
            // so that the next check can name it.
            if (property.metaType().id() != QMetaType::QColor || name.startsWith(u'_') ||
                (!themed.contains(name) && !expected.contains(name)))
                continue;
            ++colours;
            QVERIFY2(expected.contains(name), qPrintable(name + u" has no expected value"_s));
            // Both sides are written out as #aarrggbb, so "#ffffff" in the table equals an opaque
            // white read from the theme, and a difference in alpha alone still fails.
            QCOMPARE(property.read(theme).value<QColor>().name(QColor::HexArgb),
                     QColor(expected.value(name).toString()).name(QColor::HexArgb));
        }
        // Catches the opposite gap: an entry whose property was renamed or removed is never
        // visited by the loop and shows up just as a smaller count.
        QCOMPARE(colours, expected.size());
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    // The sign-up and pane screens at a phone size and two desktop sizes (and in a 320 px
    // pane of a large window), and views with long names at the phone size: nothing drawn
    // past its box, fonts of a sane size.
    void screensFitTheirBox_data()
    {
        // Gives sixteen rows: four files at three window sizes, two of them again in a narrow
        // pane, and two views with long names. A pane width of 0 stands for the full width of the
        // window.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("paneWidth");
        const QStringList files{u"features/signin/ChooseUsernameScreen.qml"_s,
                                u"features/signin/AddProfilePhotoScreen.qml"_s,
                                u"features/communities/SearchCommunitiesScreen.qml"_s,
                                u"features/library/GamesCatalogSection.qml"_s};
        const QList<QSize> sizes{{390, 844}, {1280, 800}, {1920, 1080}};
        for (const QString& file : files) {
            for (const QSize& size : sizes)
                QTest::addRow("%s %dx%d", qPrintable(file), size.width(), size.height())
                    << file << QVariantMap() << size << 0;
        }
        // Takes the last two entries of the list, the community search and the games section.
        // Their place in the list decides this, so reordering it changes which files are tried in
        // a pane.
        for (const QString& file : files.mid(2))
            QTest::addRow("%s in a 320 px pane", qPrintable(file))
                << file << QVariantMap() << QSize(1920, 1080) << 320;

        const QString longName = u"Maximilian Alexander Konstantin of the Long Names"_s;
        const QString longUsername = u"a_really_long_username_that_goes_on_and_on"_s;
        // The second account has a short username and neither a name nor a mark, so the fullest
        // and the barest tile are laid out side by side.
        QTest::newRow("account tiles with long names")
            << u"features/signin/AccountSwitcher.qml"_s
            << QVariantMap{{u"accounts"_s, QVariantList{QVariantMap{{u"profile_id"_s, u"p1"_s},
                                                                    {u"username"_s, longUsername},
                                                                    {u"above_name"_s, longName},
                                                                    {u"is_verified"_s, true}},
                                                        QVariantMap{{u"profile_id"_s, u"p2"_s},
                                                                    {u"username"_s, u"bo"_s}}}}}
            << QSize(390, 844) << 0;
        QTest::newRow("thoughts of a long name")
            << u"features/thoughts/ThoughtsManager.qml"_s
            << QVariantMap{{u"profile"_s, QVariantMap{{u"username"_s, longUsername}}}}
            << QSize(390, 844) << 0;
    }
    // Pushes the file onto the test's own frame window, waits until the layout is still, and
    // collects the faults as text so that one run reports them all together.
    void screensFitTheirBox()
    {
        QFETCH(QString, file);
        QFETCH(QVariantMap, properties);
        QFETCH(QSize, size);
        QFETCH(int, paneWidth);
        test::MessageCollector warnings(QtWarningMsg);
        auto engine = makeEngine(warnings);
        QQmlComponent frame(engine.get());
        frame.setData(test::LayoutFrame, QUrl(u"qrc:/layout-frame.qml"_s));
        std::unique_ptr<QObject> root(
            frame.createWithInitialProperties({{u"paneWidth"_s, paneWidth}}));
        QVERIFY2(root, qPrintable(frame.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        QVERIFY(window);
        // The size is set before the screen is pushed, so its first layout already happens at the
        // size of the row.
        window->resize(size);
        // Boxes of a scrolling list in the program: the games section, the thoughts strip
        // and the account list.
        const bool inList = !file.endsWith(u"Screen.qml"_s);
        QVariant pushed;
        // Arguments and result travel as QVariant because that is how an untyped QML function
        // appears to C++. Other argument types would not match its signature, and the call would
        // not take place.
        QMetaObject::invokeMethod(root.get(), "pushScreen", Q_RETURN_ARG(QVariant, pushed),
                                  Q_ARG(QVariant, QVariant(u"qrc:/qt/qml/Korvantis/"_s + file)),
                                  Q_ARG(QVariant, properties), Q_ARG(QVariant, inList));
        auto* screen = pushed.value<QQuickItem*>();
        // A file that fails to load leaves no item behind, and the reason is then found among the
        // collected warnings.
        QVERIFY2(screen, qPrintable(warnings.joined()));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Faults measured before the screen has its final width would belong to a passing layout.
        // In a 320 px pane the width to wait for is 320, whatever the window's size.
        QTRY_COMPARE(screen->width(), qreal(paneWidth > 0 ? paneWidth : size.width()));
        // The texts and controls the check measures hold still (a looping decoration may not).
        const auto measured = [](QQuickItem* item) {
            return test::isA(item, "QQuickText") || test::isA(item, "QQuickTextInput") ||
                   test::isA(item, "QQuickTextEdit") || test::isA(item, "QQuickControl");
        };
        QVERIFY2(test::waitForRest(screen, measured), qPrintable(file + u" keeps moving"_s));

        QStringList faults;
        // The limits are the screen's own box in its own coordinates. A file whose name ends in
        // "Screen.qml" passes no free direction; the other ones, which stand in a list, pass the
        // vertical one.
        test::collectLayoutFaults(screen, screen, QRectF(0, 0, screen->width(), screen->height()),
                                  false, inList ? Qt::Vertical : Qt::Orientations(), faults);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        // Taken down before the count, so that warnings from its destruction are included. The
        // screen pointer must not be used after this.
        root.reset();
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    // A name in a wide row shows whole. The rows hold a name to its own width, which is
    // fractional; the layout rounds widths down, and every name came out elided. The window is
    // wide and fed to Ui as the program does: its scale makes the sizes beside the name
    // fractional too.
    void namesInWideRowsShowWhole_data()
    {
        // A row is a piece of QML that the test pastes into its scene. Both are 1000 wide, far
        // more than the name needs, so a cut name can only come from how the row sizes it.
        QTest::addColumn<QByteArray>("row");
        QTest::newRow("member tile")
            << "MemberTile { width: 1000; key: 'u1'; name: 'Maximilian'; avatarUrl: ''; "
               "initial: 'M'; roleLabel: 'Member'; roleIcon: 'person'; isPartner: true; "
               "isYou: true }"_ba;
        QTest::newRow("account row")
            << "AccountRow { width: 1000; account: ({ username: 'Maximilian' }) }"_ba;
    }
    void namesInWideRowsShowWhole()
    {
        QFETCH(QByteArray, row);
        test::QmlScene scene(
            "Item { anchors.fill: parent\n"
            "Component.onCompleted: { Ui.windowWidth = 1400; Ui.windowHeight = 900 }\n"_ba +
                row + "\n}"_ba,
            {1400, 900});
        QVERIFY2(scene.root(), qPrintable(scene.warnings().join(u'\n')));
        QQuickItem* name = nullptr;
        // The lambda is called again at each try, since the text may appear late or still have no
        // width. It looks for the shown text instead of an objectName, so it works for both kinds
        // of row; if several items match, the last one is used.
        QTRY_VERIFY([&] {
            const QList<QQuickItem*> items = scene.root()->findChildren<QQuickItem*>();
            for (QQuickItem* item : items)
                if (item->property("text").toString() == u"Maximilian"_s && item->width() > 0)
                    name = item;
            return name != nullptr;
        }());
        // A name that needs 71.4 but is given 71 already counts as too narrow and ends in an
        // ellipsis. Its width must therefore be no smaller than the text asks for, with no
        // rounding allowed.
        QTRY_VERIFY(name->width() >= name->implicitWidth());
        QVERIFY(!name->property("truncated").toBool());
    }

    // The wait view is built hidden with the login sheet: its badge grows when it appears,
    // and its activity indicator draws on the dark sheet.
    void notificationWaitShowsItself()
    {
        // Built with visible set to false from the start, because the animation is meant to wait
        // for the view to appear, not for it to be created.
        const auto view =
            buildView({u"features/signin/NotificationWait.qml"_s, {{u"visible"_s, false}}});
        auto* wait = qobject_cast<QQuickItem*>(view->object.get());
        QVERIFY(wait);
        auto* badge = wait->findChild<QQuickItem*>(u"waitBadge"_s);
        auto* spinner = wait->findChild<QQuickItem*>(u"waitSpinner"_s);
        QVERIFY(badge && spinner);
        QTest::qWait(1000); // longer than the growth: hidden, it must not have run
        QCOMPARE(badge->scale(), 0.9);

        wait->setVisible(true);
        // The first check has to catch the badge between its two scales, which shows that it grows
        // instead of jumping. The next one waits for the end of the growth.
        QTRY_VERIFY(badge->scale() > 0.9 && badge->scale() < 1.1);
        QTRY_COMPARE(badge->scale(), 1.1);

        view->window->setColor(QColor(u"#0a0a0a"_s)); // the dark sheet
        const QImage shot = view->window->grabWindow();
        // The spinner's place in the window, widened to whole pixels. It is used to index the
        // picture, so the picture and the scene must have the same scale.
        const QRect area =
            spinner->mapRectToScene(QRectF(0, 0, spinner->width(), spinner->height()))
                .toAlignedRect();
        // An empty area would make the loop count nothing, and the failure would look like a
        // spinner that was not drawn.
        QVERIFY(!area.isEmpty());
        int drawn = 0;
        // Counts the pixels that stand out from the ground. #0a0a0a has a lightness of 10 on a
        // scale to 255, so a threshold of 60 leaves out the bare sheet and faint edges.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                drawn += QColor(shot.pixel(x, y)).lightness() > 60 ? 1 : 0;
        // More bright pixels than the area is wide, for example at least 25 in a spinner 24 wide,
        // so a stray dot or two is not enough.
        QVERIFY2(drawn > area.width(), qPrintable(QString::number(drawn)));
        view->close();
        QVERIFY2(view->warnings.messages().isEmpty(), qPrintable(view->warnings.joined()));
    }

    // The community's picture handed over by the chat shows on its settings page, not the
    // letter that stands in for a missing one.
    void communitySettingsShowsTheOpenersPicture()
    {
        // The address is just a value to recognise. The test compares the avatar's source with it
        // and does not look at whether a picture could be loaded from there.
        const QString picture = u"file:///lounge.png"_s;
        const auto view = buildView({u"features/management/CommunitySettingsScreen.qml"_s,
                                     {{u"communityId"_s, u"c1"_s},
                                      {u"communityName"_s, u"Lounge"_s},
                                      {u"avatarUrl"_s, picture}}});
        auto* avatar = view->object->findChild<QQuickItem*>(u"settingsAvatar"_s);
        QVERIFY(avatar);
        QCOMPARE(avatar->property("source").toString(), picture);
    }

    // A bio shows character for character (blanks and line breaks kept); the header and the
    // profile cut it at three lines with an ellipsis, the editor's preview shows it whole.
    void bioIsCutAtThreeLines_data()
    {
        // Covers both sides of the limit: a text with odd blanks that must come through unchanged,
        // a text one line too long, and one that is too long only once it wraps. The last two
        // appear again as previews, which are not cut.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("look");
        QTest::addColumn<bool>("cut");
        const QString fourLines = u"one\ntwo\nthree\nfour"_s;
        // Fifteen characters repeated twenty times make 300, or 299 once the last blank is
        // trimmed. There are no line breaks in it, so the cut has to come from wrapping; the
        // mentions and tags give the label something to mark up.
        const QString words = u"word @ann #tag "_s.repeated(20).trimmed();
        QTest::newRow("blanks kept") << u"  two  spaces   here"_s << u"settings"_s << false;
        QTest::newRow("four lines cut") << fourLines << u"settings"_s << true;
        QTest::newRow("long text cut") << words << u"profile"_s << true;
        QTest::newRow("preview whole") << fourLines << u"preview"_s << false;
        QTest::newRow("preview long whole") << words << u"preview"_s << false;
    }

    void bioIsCutAtThreeLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, look);
        QFETCH(bool, cut);
        const auto view =
            buildView({u"features/profiles/BioText.qml"_s, {{u"text"_s, text}, {u"look"_s, look}}});
        const test::MessageCollector& warnings = view->warnings;
        auto* label = view->object->findChild<QQuickItem*>(u"bioText"_s);
        QVERIFY(label);
        // The shown text without its markup.
        const auto shownText = [label] {
            QString shown = label->property("text").toString();
            // Tags are removed while typed brackets are still written as &lt; and &gt;. The other
            // way round, a bracket typed by the user could be taken for the start of a tag.
            shown.remove(QRegularExpression(u"<[^>]*>"_s));
            shown.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s);
            // The ampersand comes last. Turned back first, a typed "&lt;" stored as "&amp;lt;"
            // would become "&lt;" and then "<", which is not what was typed.
            shown.replace(u"&quot;"_s, u"\""_s).replace(u"&amp;"_s, u"&"_s);
            return shown;
        };
        if (!cut) {
            QTRY_COMPARE(shownText(), text);
            QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
            return;
        }
        // The cut may be worked out only after the label has its width, so this waits for the
        // ellipsis and shows the last text if it does not come.
        QTRY_VERIFY2(shownText().endsWith(u'\u2026'), qPrintable(shownText()));
        const QString shown = shownText();
        // Without its ellipsis the shown text must be an exact beginning of the bio, so nothing
        // was dropped or changed ahead of the cut.
        QVERIFY(text.startsWith(shown.chopped(1)));
        // Guards against cutting too early: "one", "two" and an ellipsis come to 8 characters,
        // while the first three lines alone are 13.
        QVERIFY(shown.size() > 10);
        // The limit lies between three lines and four. With a line spacing of 20 it is 72: three
        // lines take about 60 and pass, four take 80 and fail.
        const QFontMetricsF metrics(label->property("font").value<QFont>());
        // Three lines, not four.
        QVERIFY2(label->implicitHeight() < 3.6 * metrics.lineSpacing(),
                 qPrintable(QString::number(label->implicitHeight())));
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    // The consent line and the policy's contact block name the same company.
    void consentAndPolicyNameOneCompany()
    {
        const auto view = buildView({u"features/signin/ConsentLine.qml"_s, {}});
        QObject* line = view->object.get();
        QVERIFY(line);
        const QString consent = line->property("text").toString();
        const QString company = u"Korvantis"_s;
        QVERIFY2(consent.endsWith(u" the terms of "_s + company + u'.'), qPrintable(consent));

        // Takes the policy's last section for the contact block, so a section added after it would
        // break this test.
        const QString contact = PrivacyPolicy::sectionList().last().body;
        const QStringList lines = contact.split(u'\n');
        // The list is searched for a whole line, so the name must stand on a line of its own;
        // appearing inside a sentence is not enough.
        QVERIFY2(lines.contains(company), qPrintable(contact));
        QVERIFY2(lines.last() == u"© 2026 "_s + company + u". All rights reserved."_s,
                 qPrintable(contact));
    }

    // The composer's actions sheet sits at the window's foot, as tall as its entries or the
    // window when they do not fit, and stays there when the window or its entries change
    // (its place follows its height without a loop between the two).
    void composerActionsSheetSitsAtTheFoot_data()
    {
        // The two heights lead to different cases: at 800 the sheet is as tall as its entries, at
        // 300 the window is the limit.
        QTest::addColumn<int>("windowHeight");
        QTest::newRow("entries fit") << 800;
        QTest::newRow("short window") << 300;
    }
    void composerActionsSheetSitsAtTheFoot()
    {
        QFETCH(int, windowHeight);
        test::MessageCollector warnings(QtWarningMsg);
        test::QmlScene scene("Item { ComposerActionsSheet { objectName: \"sheet\"; parent: "
                             "Overlay.overlay } }",
                             {400, windowHeight}, &warnings);
        QObject* sheet = scene.find(u"sheet"_s);
        QVERIFY(sheet);
        // The lower edge in the coordinates of the overlay, which covers the window, so it can be
        // compared directly with the window's height.
        const auto bottom = [sheet] {
            return sheet->property("y").toReal() + sheet->property("height").toReal();
        };
        QMetaObject::invokeMethod(sheet, "open");
        QTRY_VERIFY(sheet->property("opened").toBool());
        const qreal height = sheet->property("height").toReal();
        // The lower bound rules out a sheet that opened collapsed, which could also touch the foot
        // of the window.
        QVERIFY(height > 100 && height <= windowHeight);
        QCOMPARE(bottom(), qreal(windowHeight));

        // Changes the entries while the sheet is open. The edge is waited for rather than the
        // height, since the height may stay as it was where the window limits it.
        sheet->setProperty("hasCamera", true);
        QTRY_COMPARE(bottom(), qreal(windowHeight));
        // Makes the window 50 px shorter under the open sheet, 750 in the first row and 250 in the
        // second. A place worked out once on opening would now lie below the window's edge.
        scene.window().resize(400, windowHeight - 50);
        QTRY_COMPARE(bottom(), qreal(windowHeight - 50));
        QVERIFY(sheet->property("y").toReal() >= 0);
        // QML reports a binding loop as a warning, so an empty collector also shows that height
        // and place do not feed each other.
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    // The privacy sheet's list shares drags with the sheet: up grows the sheet to its top
    // stop before the list scrolls; down brings the list back to its top before the sheet
    // shrinks, and past the lowest stop closes the sheet.
    void privacySheetListDragsTheSheet()
    {
        // Plays four drags in a row, each starting from the state the last one left, so their
        // order matters. The window is 800 high and the extent is a share of it: 0.88 is 704 px
        // and the top stop of 0.97 is 776 px.
        test::MessageCollector warnings(QtWarningMsg);
        test::QmlScene scene("Item { PrivacyPolicySheet { objectName: \"sheet\" } }", {400, 800},
                             &warnings);
        QVERIFY(scene.root());
        QObject* sheet = scene.find(u"sheet"_s);
        QVERIFY(sheet);
        QMetaObject::invokeMethod(sheet, "open");
        QTRY_VERIFY(sheet->property("opened").toBool());
        // A popup's content hangs under the window's overlay, not under the item that declares it,
        // so the search starts from the sheet's own content item.
        auto* list =
            test::findItem(sheet->property("contentItem").value<QQuickItem*>(), u"policyList"_s);
        QVERIFY(list);
        const auto extent = [sheet] { return sheet->property("extent").toReal(); };
        const auto contentY = [list] { return list->property("contentY").toReal(); };
        const auto drag = [&](int dy) { // from near the top of the list
            // Worked out anew for each drag, because the list has moved along with the sheet since
            // the last one.
            const QPoint from = list->mapToScene(QPointF(list->width() / 2, 20)).toPoint();
            QTest::mousePress(&scene.window(), Qt::LeftButton, {}, from);
            // Moves in twenty small steps, 2 px each for a drag of 40. One big jump would give the
            // list and the sheet no events in between at which to hand the drag over.
            for (int step = 1; step <= 20; ++step)
                QTest::mouseMove(&scene.window(), from + QPoint(0, dy * step / 20), 5);
            QTest::mouseRelease(&scene.window(), Qt::LeftButton, {}, from + QPoint(0, dy), 5);
            // A release can leave the list flicking on. Waiting for it to stop keeps the values
            // read afterwards steady.
            QTRY_VERIFY(!list->property("moving").toBool());
        };
        QCOMPARE(extent(), 0.88);
        QCOMPARE(contentY(), 0.0);

        drag(-40); // grows the sheet only
        // 40 px of 800 is 0.05, so the sheet reaches at most 0.93 and stays below its top stop.
        // The range leaves room for the few pixels used up before a press counts as a drag.
        QVERIFY2(extent() > 0.88 && extent() < 0.97, qPrintable(QString::number(extent())));
        QCOMPARE(contentY(), 0.0);

        drag(-200); // to the top stop, the rest scrolls the list
        QCOMPARE(extent(), 0.97);
        // From at most 0.93 and at least 0.88, the top stop is 32 to 72 px away. Well over 100 of
        // the 200 px are left for the list, and 50 is a cautious floor.
        QVERIFY2(contentY() > 50, qPrintable(QString::number(contentY())));

        list->setProperty("contentY",
                          100.0); // where a release's flick ends is not the point
        drag(180);                // the list back to its top, then the sheet 80 px lower
        QCOMPARE(contentY(), 0.0);
        // Of the 180 px the list uses 100 to reach its top, and the other 80 lower the sheet by
        // 0.1 to about 0.87. The bounds, 0.895 and 0.845, allow 20 px either way.
        QVERIFY2(extent() < 0.97 - 60.0 / 800 && extent() > 0.97 - 100.0 / 800,
                 qPrintable(QString::number(extent())));
        QVERIFY(sheet->property("visible").toBool());

        // The drag begins 20 px into the list, so this distance ends it at 790 in the window, 10
        // px above the foot, wherever the sheet stands now.
        drag(790 - int(list->mapToScene({0, 20}).y())); // below the lowest stop
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    void scalerFollowsDesignSize()
    {
        test::MessageCollector warnings(QtWarningMsg);
        auto engine = makeEngine(warnings);
        QQmlComponent probe(engine.get());
        // The probe's own width and height are bound into Ui, so the test can play a window of any
        // size by setting two properties. The results are bindings as well and are up to date when
        // setProperty() returns.
        probe.setData("import QtQml\nimport Korvantis\nQtObject {\n"
                      "  property real width: 390; property real height: 844\n"
                      "  Component.onCompleted: { Ui.windowWidth = Qt.binding(() => width);"
                      "    Ui.windowHeight = Qt.binding(() => height) }\n"
                      "  readonly property real w: Ui.w(10)\n"
                      "  readonly property real h: Ui.h(10)\n"
                      "  readonly property real sp: Ui.sp(10)\n"
                      "  readonly property real r: Ui.r(10)\n"
                      "  readonly property real pane320: Ui.scaleIn(320)\n"
                      "  readonly property real pane1200: Ui.scaleIn(1200)\n"
                      "  readonly property real paneUnlaid: Ui.scaleIn(0) }",
                      QUrl(u"qrc:/ui-probe.qml"_s));
        std::unique_ptr<QObject> o(probe.create());
        QVERIFY2(o, qPrintable(probe.errorString()));
        // Design size: one to one. A wide window takes the height factor for widths and
        // text, so a phone layout does not grow past the window's height; a short window
        // keeps the 700 px factor (split-screen); a tall narrow one grows heights only.
        struct Case
        {
            // The values are filled in by position, and the order here is w, sp, h, r, which is
            // not the order in the probe above.
            qreal width, height, w, sp, h, r;
        };
        // At 1280 by 800 the factors are 3.28 for width and 0.95 for height; the smaller rules, so
        // 10 becomes 9.48. At 780 by 422 the height would give 0.5, but 700 / 844 is the floor, so
        // 10 becomes 8.29. At 390 by 1688 widths stay at 10 and heights double to 20.
        const Case cases[] = {
            {390, 844, 10, 10, 10, 10},
            {1280, 800, 10.0 * 800 / 844, 10.0 * 800 / 844, 10.0 * 800 / 844, 10.0 * 800 / 844},
            {1920, 1080, 10.0 * 1080 / 844, 10.0 * 1080 / 844, 10.0 * 1080 / 844,
             10.0 * 1080 / 844},
            {780, 422, 10.0 * 700 / 844, 10.0 * 700 / 844, 10.0 * 700 / 844, 10.0 * 700 / 844},
            {390, 1688, 10, 10, 20, 10},
        };
        for (const Case& c : cases) {
            o->setProperty("width", c.width);
            o->setProperty("height", c.height);
            const QByteArray size =
                QByteArray::number(c.width) + 'x' + QByteArray::number(c.height);
            // Compared with a relative tolerance, since the factors are fractions such as 800 /
            // 844 that need not come out bit for bit the same.
            QVERIFY2(qFuzzyCompare(o->property("w").toReal(), c.w), size.constData());
            QVERIFY2(qFuzzyCompare(o->property("sp").toReal(), c.sp), size.constData());
            QVERIFY2(qFuzzyCompare(o->property("h").toReal(), c.h), size.constData());
            QVERIFY2(qFuzzyCompare(o->property("r").toReal(), c.r), size.constData());
        }
        // In a pane narrower than the window the pane's width rules; never above the
        // window's.
        o->setProperty("width", 1920);
        o->setProperty("height", 1080);
        // A 320 px pane gives 320 / 390, about 0.82. One of 1200 would give 3.08 and is held to
        // the window's 1080 / 844, about 1.28. A width of 0, as before the first layout, also
        // takes the window's factor instead of shrinking everything to nothing.
        QCOMPARE(o->property("pane320").toReal(), 320.0 / 390);
        QVERIFY(qFuzzyCompare(o->property("pane1200").toReal(), 1080.0 / 844));
        QVERIFY(qFuzzyCompare(o->property("paneUnlaid").toReal(), 1080.0 / 844));
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }
};

// Makes the Qt application and runs the slots above. The class is declared in a source file, so
// the code moc generates for it has to be included below, after the class is known.
QTEST_MAIN(TestViews)
#include "tst_views.moc"
