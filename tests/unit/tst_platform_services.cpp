/*
 * Tests the layer between the program and the desktop: opening links, native channels, image
 * pickers, ids, stored preferences, the clipboard and bundled fonts. Links go to a launcher
 * callback instead of the real desktop, and small scripts on PATH answer for its tools.
 * QCoro::waitFor runs an event loop until a task ends; tests that must act while a task is running
 * chain then() and poll instead. Slots run in the order they are declared, which matters because
 * loaded QML modules and fonts stay for the whole process.
 */
#include "fake_image_picker.h"
#include "fake_native_channels.h"
#include "message_collector.h"
#include "platform/clipboard.h"
#include "platform/font_loader.h"
#include "platform/image_picker.h"
#include "platform/native_channels.h"
#include "platform/preferences_store.h"
#include "platform/url_opener.h"
#include "platform/uuid.h"

#include <QCoro/QCoroTask>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLibraryInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;
using namespace korvantis;

// Lets the mode be a column of the test table; it has to come before the first addColumn of that
// type.
Q_DECLARE_METATYPE(korvantis::UrlOpenMode)

namespace {

// Stand-ins for the desktop's xdg-mime and gio, alone on PATH while the object lives. Each
// answers only a query for the korvantis: scheme: xdg-mime prints `xdgMimeAnswer`, gio names
// `gioDefault` as the default application, or none when it is empty.
class FakeDesktopTools
{
public:
    // PATH is saved in the initializer list, before the body replaces it. A tool left out of
    // `tools` cannot be found through PATH, even on a desktop that has it installed.
    FakeDesktopTools(const QStringList& tools, const QString& xdgMimeAnswer,
                     const QString& gioDefault)
        : m_path(qgetenv("PATH"))
    {
        // The scripts name their shell by absolute path and use only commands that common shells
        // build in, since PATH no longer leads to the system's tools. The answers travel in
        // environment variables, so their text needs no shell quoting.
        const QHash<QString, QByteArray> scripts{
            {u"xdg-mime"_s,
             "#!/bin/sh\n"
             "if [ \"$1 $2 $3\" = 'query default x-scheme-handler/korvantis' ]; then\n"
             "  printf '%s' \"$FAKE_XDG_MIME_ANSWER\"\n"
             "fi\n"},
            {u"gio"_s,
             "#!/bin/sh\n"
             "if [ \"$1 $2\" = 'mime x-scheme-handler/korvantis' ] && "
             "[ -n \"$FAKE_GIO_DEFAULT\" ]; then\n"
             "  printf 'Default application for \"%s\": %s\\n' \"$2\" \"$FAKE_GIO_DEFAULT\"\n"
             "else\n"
             "  printf 'No default applications for \"%s\"\\n' \"$2\"\n"
             "fi\n"}};
        for (const QString& tool : tools) {
            QFile file(m_dir.filePath(tool));
            // Stops the whole run: without its script the tool would look absent, and the tests
            // would check a different case.
            if (!file.open(QIODevice::WriteOnly) || file.write(scripts.value(tool)) < 0)
                qFatal("cannot write the fake %s", qPrintable(tool));
            // A newly written file is not executable. It is closed at the end of each pass, before
            // anything starts it, as Linux refuses to run a file that is open for writing.
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", m_dir.path().toLocal8Bit());
        qputenv("FAKE_XDG_MIME_ANSWER", xdgMimeAnswer.toLocal8Bit());
        // An empty value counts as no default, because the gio script tests the variable with -n.
        qputenv("FAKE_GIO_DEFAULT", gioDefault.toLocal8Bit());
    }
    // Runs before the members are destroyed, so PATH is back in place when the temporary directory
    // is deleted.
    ~FakeDesktopTools() { qputenv("PATH", m_path); }
    // A second copy would restore PATH while the first still depends on the replaced one.
    FakeDesktopTools(const FakeDesktopTools&) = delete;
    FakeDesktopTools& operator=(const FakeDesktopTools&) = delete;

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

// A window made by the given engine, as the picker needs one.
std::unique_ptr<QQuickWindow> engineWindow(QQmlEngine& engine)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nWindow { width: 390; height: 844 }", QUrl());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    if (!window)
        qWarning("%s", qPrintable(component.errorString()));
    // Null when the QML did not load, with the reason logged, so callers verify the result first.
    // The caller owns the window and declares the engine before it, so that the engine outlives
    // the window.
    return window;
}

// The open dialog drawn in the window, found through its popup item.
QObject* openDialog(QQuickItem* item)
{
    // Searches the visual tree depth first. A popup's item sits visually inside the window, but
    // its QObject parent is the popup itself, which is how the dialog is reached. The class is
    // matched by name, which needs no private Qt header.
    for (QQuickItem* child : item->childItems()) {
        if (child->isVisible() && child->parent() && child->parent()->inherits("QQuickDialog"))
            return child->parent();
        if (QObject* found = openDialog(child))
            return found;
    }
    // Null also means "not open yet", so callers poll until they get a dialog.
    return nullptr;
}

} // namespace

class TestPlatformServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void urlOpenerModes_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<UrlOpenMode>("mode");
        QTest::addColumn<bool>("opens");

        // The rows cover three rules: ExternalApplication takes these URLs as long as they have a
        // scheme, ExternalNonBrowserApplication refuses web pages, and MailLink takes the mailto
        // link but no web page.
        const QUrl web(u"https://example.org/store/apps/details?id=x"_s);
        const QUrl deepLink(u"korvantis://authorize?nonce=1a2b3c4d&device=Unknown%20Device"_s);
        const QUrl mail(u"mailto:support@example.org?subject=Help"_s);
        QTest::newRow("web page, any application")
            << web << UrlOpenMode::ExternalApplication << true;
        QTest::newRow("web page, non-browser only")
            << web << UrlOpenMode::ExternalNonBrowserApplication << false;
        // QUrl lower-cases the scheme while parsing, so the capitals do not get a web page past
        // the check.
        QTest::newRow("plain http, non-browser only")
            << QUrl(u"HTTP://example.org"_s) << UrlOpenMode::ExternalNonBrowserApplication << false;
        QTest::newRow("deep link, non-browser only")
            << deepLink << UrlOpenMode::ExternalNonBrowserApplication << true;
        QTest::newRow("deep link, any application")
            << deepLink << UrlOpenMode::ExternalApplication << true;
        QTest::newRow("mail link") << mail << UrlOpenMode::MailLink << true;
        QTest::newRow("web page as mail link") << web << UrlOpenMode::MailLink << false;
        // Without a scheme this parses as a relative path, not as a host, so even the widest mode
        // refuses it.
        QTest::newRow("no scheme")
            << QUrl(u"example.org"_s) << UrlOpenMode::ExternalApplication << false;
        QTest::newRow("empty") << QUrl() << UrlOpenMode::ExternalApplication << false;
    }
    void urlOpenerModes()
    {
        QFETCH(QUrl, url);
        QFETCH(UrlOpenMode, mode);
        QFETCH(bool, opens);
        // A handler is named for the korvantis: scheme in each row, so a refusal stems from the
        // URL and the mode and not from what the machine has installed.
        const FakeDesktopTools tools({u"xdg-mime"_s}, u"korvantis.desktop\n"_s, {});
        QList<QUrl> launched;
        // Records the URL and claims success; nothing is really opened.
        DesktopUrlOpener opener([&launched](const QUrl& u) {
            launched.append(u);
            return true;
        });
        QCOMPARE(opener.canOpen(url, mode), opens);
        QCOMPARE(opener.open(url, mode), opens);
        // An accepted link is launched exactly once although canOpen() ran first, so asking does
        // not launch. A refused link must not reach the launcher at all.
        QCOMPARE(launched, opens ? QList<QUrl>{url} : QList<QUrl>{});
    }

    // xdg-open starts (and the launcher answers true) whether or not anything handles the
    // scheme, so a non-browser link opens only where the desktop names a handler for it.
    void urlOpenerAsksForSchemeHandler_data()
    {
        QTest::addColumn<QStringList>("tools");
        QTest::addColumn<QString>("xdgMimeAnswer");
        QTest::addColumn<QString>("gioDefault");
        QTest::addColumn<bool>("opens");

        const QStringList both{u"xdg-mime"_s, u"gio"_s};
        QTest::newRow("xdg-mime names a handler")
            << both << u"korvantis.desktop\n"_s << QString() << true;
        // The answer of xdg-mime is final: gio would name a handler here, yet the link stays
        // closed.
        QTest::newRow("xdg-mime names none")
            << both << QString() << u"korvantis.desktop"_s << false;
        // gio is consulted when xdg-mime cannot be found.
        QTest::newRow("gio names a handler")
            << QStringList{u"gio"_s} << QString() << u"korvantis.desktop"_s << true;
        QTest::newRow("gio names none") << QStringList{u"gio"_s} << QString() << QString() << false;
        QTest::newRow("no tool to ask: the launcher decides")
            << QStringList() << QString() << QString() << true;
    }
    void urlOpenerAsksForSchemeHandler()
    {
        QFETCH(QStringList, tools);
        QFETCH(QString, xdgMimeAnswer);
        QFETCH(QString, gioDefault);
        QFETCH(bool, opens);
        const FakeDesktopTools fakes(tools, xdgMimeAnswer, gioDefault);
        int launches = 0;
        // Counts the launches and returns true each time, so a false result from open() can only
        // come from the opener's own check.
        DesktopUrlOpener opener([&launches](const QUrl&) { return ++launches > 0; });
        const QUrl deepLink(u"korvantis://authorize?nonce=1a2b3c4d"_s);
        QCOMPARE(opener.open(deepLink, UrlOpenMode::ExternalNonBrowserApplication), opens);
        // Has to be checked before the next open(), which launches once more.
        QCOMPARE(launches, opens ? 1 : 0);
        // Any application may open the link: nothing is asked.
        QVERIFY(opener.open(deepLink, UrlOpenMode::ExternalApplication));
    }

    void urlOpenerReportsLauncherFailure()
    {
        // canOpen() judges only the URL and the mode, so it still says yes; open() passes on the
        // launcher's failure.
        DesktopUrlOpener opener([](const QUrl&) { return false; });
        QVERIFY(opener.canOpen(QUrl(u"https://example.org"_s), UrlOpenMode::ExternalApplication));
        QVERIFY(!opener.open(QUrl(u"https://example.org"_s), UrlOpenMode::ExternalApplication));
    }

    void unavailableChannelsFailQuietly()
    {
        UnavailableNativeChannels channels;
        QSignalSpy events(&channels, &NativeChannels::eventReceived);
        QSignalSpy errors(&channels, &NativeChannels::eventError);
        // Collects debug lines during the whole test, while the warning collector below covers
        // just the calls. Three channels are used: notifications, downloads and player events,
        // hence the 3 lines expected at the end.
        test::MessageCollector logged(QtDebugMsg, u"korvantis.nativechannels"_s);
        {
            test::MessageCollector warnings(QtWarningMsg);
            // The second pass repeats the same call, which must give the same answer and add no
            // debug line.
            for (int i = 0; i < 2; ++i) {
                const auto result = QCoro::waitFor(
                    channels.invokeMethod(QString(channels::Notifications), u"getFcmToken"_s));
                QCOMPARE(result.status, NativeChannels::CallResult::Status::NotImplemented);
                QVERIFY(!result.value.isValid());
            }
            QCoro::waitFor(channels.invokeMethod(QString(channels::Downloads), u"enqueue"_s,
                                                 QVariantMap{{u"url"_s, u"x"_s}}));
            // Registering a handler on the notifications channel, already used above, must not log
            // that channel again.
            channels.setMethodCallHandler(
                QString(channels::Notifications),
                [](QString, QVariant) -> QCoro::Task<QVariant> { co_return QVariant(); });
            channels.listen(QString(channels::ExoPlayerEvents));
            channels.cancel(QString(channels::ExoPlayerEvents));
            QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
        }
        // Listening to a channel that is not available brings neither an event nor an error.
        QCOMPARE(events.count(), 0);
        QCOMPARE(errors.count(), 0);
        // One debug line per channel, however often it is used.
        QCOMPARE(logged.messages().size(), 3);
    }

    // The fake that later screens' tests use: answers, host calls and events.
    void fakeChannelsActAsHost()
    {
        test::FakeNativeChannels channels;
        const QString notifications(channels::Notifications);
        // Answers are stored per channel and method, so the "other" method below remains
        // unanswered.
        channels.setAnswer(notifications, u"getFcmToken"_s,
                           {NativeChannels::CallResult::Status::Success, u"token"_s, {}});
        QCOMPARE(QCoro::waitFor(channels.invokeMethod(notifications, u"getFcmToken"_s)).value,
                 QVariant(u"token"_s));
        QCOMPARE(QCoro::waitFor(channels.invokeMethod(notifications, u"other"_s)).status,
                 NativeChannels::CallResult::Status::NotImplemented);
        // The call without an answer is recorded too.
        QCOMPARE(channels.calls().size(), 2);

        // No handler is set yet, so the host gets an invalid QVariant back.
        QCOMPARE(QCoro::waitFor(channels.callFromHost(notifications, u"notificationTapped"_s, {})),
                 QVariant());
        // The handler is a coroutine and takes its arguments by value, so they live in its own
        // frame and not in the caller's.
        channels.setMethodCallHandler(notifications,
                                      [](QString method, QVariant) -> QCoro::Task<QVariant> {
                                          co_return QVariant(method + u"!"_s);
                                      });
        QCOMPARE(QCoro::waitFor(channels.callFromHost(notifications, u"notificationTapped"_s, {})),
                 QVariant(u"notificationTapped!"_s));

        QSignalSpy events(&channels, &NativeChannels::eventReceived);
        const QString exoEvents(channels::ExoPlayerEvents);
        channels.sendEvent(exoEvents, 1); // not listening yet
        channels.listen(exoEvents);
        channels.sendEvent(exoEvents, 2);
        // The event sent before listen() is dropped, not kept for later: only the value 2 arrives.
        QCOMPARE(events.count(), 1);
        QCOMPARE(events.at(0).at(1), QVariant(2));
    }

    // Runs before any test loads the file dialog: a module loaded once stays in the process.
    void imagePickerReportsDialogThatCannotLoad()
    {
        // An import directory with every installed module except the one the file dialog's
        // QML implementation needs.
        QTemporaryDir imports;
        const QDir installed(QLibraryInfo::path(QLibraryInfo::QmlImportsPath));
        const QDir labs(installed.filePath(u"Qt/labs"_s));
        // If the module were not installed to begin with, leaving it out would prove nothing.
        QVERIFY(labs.exists(u"folderlistmodel"_s));
        for (const QFileInfo& entry :
             installed.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            // Linking the Qt directory whole would bring the excluded module along, so Qt/labs is
            // rebuilt below as a real directory with links inside it.
            if (entry.fileName() != u"Qt"_s)
                QVERIFY(QFile::link(entry.filePath(), imports.filePath(entry.fileName())));
        }
        QVERIFY(QDir(imports.path()).mkpath(u"Qt/labs"_s));
        for (const QFileInfo& entry : labs.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (entry.fileName() != u"folderlistmodel"_s)
                QVERIFY(QFile::link(entry.filePath(),
                                    imports.filePath(u"Qt/labs/"_s + entry.fileName())));
        }
        QQmlEngine engine;
        // Replaces the engine's import paths instead of adding to them; otherwise the module would
        // still be found in the installed directory.
        engine.setImportPathList({imports.path()});
        const auto window = engineWindow(engine);
        QVERIFY(window);

        // Has to be registered before the warning appears. The test also fails if the warning
        // never comes. The QML error may span several lines, so the dot must match line breaks
        // too.
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(u"the file dialog cannot be loaded:.*folderlistmodel"_s,
                               QRegularExpression::DotMatchesEverythingOption));
        DialogImagePicker picker(window.get());
        const ImagePicker::Pick pick = QCoro::waitFor(picker.pickImage());
        // An empty path together with an error text marks a failure; a cancelled dialog leaves
        // both empty.
        QCOMPARE(pick.path, QString());
        QCOMPARE(pick.error, u"the file chooser is not available on this system"_s);
    }

    void imagePickerOpensAndCancels()
    {
        QQmlEngine engine;
        const auto window = engineWindow(engine);
        QVERIFY(window);
        window->show();
        DialogImagePicker picker(window.get());
        // Stays empty until the task ends, which tells a dialog still open from a cancelled one,
        // whose pick holds two empty strings.
        std::optional<ImagePicker::Pick> pick;
        // Waiting for the task here would block, since the dialog is closed only further down. The
        // result is declared before the task, so it outlives the callback that writes to it.
        auto task = picker.pickImage().then([&pick](ImagePicker::Pick p) { pick = p; });
        QObject* dialog = nullptr;
        // The assignment is repeated on each poll, so `dialog` holds the found object once the
        // check passes.
        QTRY_VERIFY((dialog = openDialog(window->contentItem())) != nullptr);
        QVERIFY(!pick);
        // Mended as the program's own chooser: "photo.PNG" is listed under the image filter.
        const std::function<QQuickItem*(QQuickItem*)> fileList = [&](QQuickItem* item) {
            if (item->objectName() == u"fileDialogListView"_s)
                return item;
            const QList<QQuickItem*> children = item->childItems();
            for (QQuickItem* child : children)
                if (QQuickItem* found = fileList(child))
                    return found;
            // The lambda's return type is deduced, so each return needs the same type; a bare
            // nullptr would not match QQuickItem*.
            return static_cast<QQuickItem*>(nullptr);
        };
        QQuickItem* files = nullptr;
        // The list may appear later than the dialog itself, so it is polled for as well.
        QTRY_VERIFY((files = fileList(window->contentItem())) != nullptr);
        QObject* model = files->property("model").value<QObject*>();
        QVERIFY(model);
        QCOMPARE(model->property("caseSensitive").toBool(), false);
        // Called by name through the meta-object, since the dialog is known here only as a
        // QObject.
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(pick.has_value());
        QCOMPARE(pick->path, QString());
        // Cancelling is not an error, so callers can stay silent about it.
        QCOMPARE(pick->error, QString());
    }

    // A screen's picker: the one a test set wins; else the dialog opens over the window of the
    // nearest item among the state's parents, and a state shown in no window gets an error.
    void screenImagePickerFindsTheWindow()
    {
        // It has no parent, so the search for a window has nowhere to go.
        QObject unshown;
        ScreenImagePicker nowhere(&unshown);
        QCOMPARE(QCoro::waitFor(nowhere.pickImage()).error, u"No window to show the picker in"_s);
        test::FakeImagePicker given;
        given.next.path = u"/x/given.png"_s;
        // The same picker that just failed now answers from the fake, without needing a window.
        nowhere.setPicker(&given);
        QCOMPARE(QCoro::waitFor(nowhere.pickImage()).path, u"/x/given.png"_s);

        QQmlEngine engine;
        const auto window = engineWindow(engine);
        QVERIFY(window);
        window->show();
        // Passing the content item as parent puts the page into the window. Page and state are
        // stack objects declared after their parents, so they are destroyed first and no parent
        // deletes them.
        QQuickItem page(window->contentItem());
        QObject state(&page);
        // The state is a plain QObject without a window of its own; its parent, the page, leads to
        // one.
        ScreenImagePicker picker(&state);
        std::optional<ImagePicker::Pick> pick;
        auto task = picker.pickImage().then([&pick](ImagePicker::Pick p) { pick = p; });
        QObject* dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog(window->contentItem())) != nullptr);
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(pick.has_value());
        QCOMPARE(pick->error, QString());
    }

    void uuidIsVersion4LowerCase()
    {
        // The fixed 4 is the version digit. The fourth group starts with 8, 9, a or b because its
        // two top bits are 10. Capital letters do not match.
        static const QRegularExpression shape(
            u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
        QSet<QString> seen;
        for (int i = 0; i < 100; ++i) {
            const QString id = makeUuidV4();
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // A set keeps equal ids once, so a repeated id would leave fewer than 100.
        QCOMPARE(seen.size(), 100);
    }

    void preferencesPersist()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"prefs.ini"_s);
        {
            // The inner block destroys the first store, so the one opened afterwards has to get
            // its values from the file.
            PreferencesStore prefs(path);
            // A key that was never stored reads as false.
            QVERIFY(!prefs.boolValue(u"desktop_popup_shown"_s));
            prefs.setValue(u"desktop_popup_shown"_s, true);
            prefs.setValue(u"removed"_s, u"x"_s);
            prefs.remove(u"removed"_s);
        }
        PreferencesStore reopened(path);
        QVERIFY(reopened.boolValue(u"desktop_popup_shown"_s));
        QVERIFY(!reopened.contains(u"removed"_s));
    }

    void clipboardRoundTrip()
    {
        Clipboard clipboard;
        clipboard.setText(u"copied text"_s);
        QCOMPARE(clipboard.text(), u"copied text"_s);
    }

    void bundledFontsLoad()
    {
        // The first screens' families at start (four weights each, Poppins also its extra-bold);
        // the others on first use.
        QCOMPARE(loadStartupFonts(), 9);
        // Has to come before the loop below, which loads Pacifico; it shows that loading at start
        // leaves this family out.
        QVERIFY(!QFontDatabase::families().contains(u"Pacifico"_s));
        for (const auto& family : {u"Inter"_s, u"Roboto"_s, u"Pacifico"_s, u"FjallaOne"_s})
            QVERIFY2(ensureBundledFont(family), qPrintable(family));
        // A family that is not bundled is reported as false.
        QVERIFY(!ensureBundledFont(u"Comic Sans"_s));
        // The bundle is asked for "FjallaOne", but the font registers itself as "Fjalla One" with
        // a space, which is the name looked for here.
        const QStringList families = QFontDatabase::families();
        for (const auto& family :
             {u"Poppins"_s, u"Inter"_s, u"Oswald"_s, u"Roboto"_s, u"Pacifico"_s, u"Fjalla One"_s})
            QVERIFY2(families.contains(family), qPrintable(family));
        // Every weight resolves to a file with both basic and extended Latin: a file holding
        // only one half would send the other half's text to a system font.
        for (const auto& family : {u"Poppins"_s, u"Inter"_s, u"Oswald"_s, u"Roboto"_s}) {
            for (int weight : {400, 500, 600, 700}) {
                QFont font(family);
                font.setWeight(QFont::Weight(weight));
                font.setPixelSize(20);
                // QRawFont gives the physical font chosen for the request, so comparing its family
                // name exposes a silent fallback to another font.
                const QRawFont raw = QRawFont::fromFont(font);
                const QString what = family + u' ' + QString::number(weight);
                QVERIFY2(raw.familyName() == family, qPrintable(what));
                // K stands for basic Latin, and U+0142, the Polish l with stroke, for extended
                // Latin; one file must hold both.
                QVERIFY2(raw.supportsCharacter(u'K') && raw.supportsCharacter(u'\u0142'),
                         qPrintable(what));
            }
        }
        // Families the bundle cannot carry resolve to bundled ones.
        QCOMPARE(QFontInfo(QFont(u"Billabong"_s)).family(), u"Pacifico"_s);
        QCOMPARE(QFontInfo(QFont(u"FjallaOne"_s)).family(), u"Fjalla One"_s);
    }
};

// The windows, the clipboard and the fonts need a GUI application, so the variant without one will
// not do here.
QTEST_MAIN(TestPlatformServices)
#include "tst_platform_services.moc"
