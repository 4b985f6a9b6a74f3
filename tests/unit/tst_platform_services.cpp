#include "fake_native_channels.h"
#include "message_collector.h"
#include "platform/clipboard.h"
#include "platform/font_loader.h"
#include "platform/native_channels.h"
#include "platform/preferences_store.h"
#include "platform/url_opener.h"
#include "platform/uuid.h"

#include <QCoro/QCoroTask>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;

Q_DECLARE_METATYPE(korvantis::UrlOpenMode)

class TestPlatformServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void urlOpenerModes_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<UrlOpenMode>("mode");
        QTest::addColumn<bool>("opens");

        const QUrl web(u"https://example.org/store/apps/details?id=x"_s);
        const QUrl deepLink(u"korvantis://authorize?nonce=1a2b3c4d&device=Unknown%20Device"_s);
        const QUrl mail(u"mailto:support@example.org?subject=Help"_s);
        QTest::newRow("web page, any application")
            << web << UrlOpenMode::ExternalApplication << true;
        QTest::newRow("web page, non-browser only")
            << web << UrlOpenMode::ExternalNonBrowserApplication << false;
        QTest::newRow("plain http, non-browser only")
            << QUrl(u"HTTP://example.org"_s) << UrlOpenMode::ExternalNonBrowserApplication << false;
        QTest::newRow("deep link, non-browser only")
            << deepLink << UrlOpenMode::ExternalNonBrowserApplication << true;
        QTest::newRow("deep link, any application")
            << deepLink << UrlOpenMode::ExternalApplication << true;
        QTest::newRow("mail link") << mail << UrlOpenMode::MailLink << true;
        QTest::newRow("web page as mail link") << web << UrlOpenMode::MailLink << false;
        QTest::newRow("no scheme")
            << QUrl(u"example.org"_s) << UrlOpenMode::ExternalApplication << false;
        QTest::newRow("empty") << QUrl() << UrlOpenMode::ExternalApplication << false;
    }
    void urlOpenerModes()
    {
        QFETCH(QUrl, url);
        QFETCH(UrlOpenMode, mode);
        QFETCH(bool, opens);
        QList<QUrl> launched;
        DesktopUrlOpener opener([&launched](const QUrl& u) {
            launched.append(u);
            return true;
        });
        QCOMPARE(opener.canOpen(url, mode), opens);
        QCOMPARE(opener.open(url, mode), opens);
        QCOMPARE(launched, opens ? QList<QUrl>{url} : QList<QUrl>{});
    }

    void urlOpenerReportsLauncherFailure()
    {
        DesktopUrlOpener opener([](const QUrl&) { return false; });
        QVERIFY(opener.canOpen(QUrl(u"https://example.org"_s), UrlOpenMode::ExternalApplication));
        QVERIFY(!opener.open(QUrl(u"https://example.org"_s), UrlOpenMode::ExternalApplication));
    }

    void unavailableChannelsFailQuietly()
    {
        UnavailableNativeChannels channels;
        QSignalSpy events(&channels, &NativeChannels::eventReceived);
        QSignalSpy errors(&channels, &NativeChannels::eventError);
        test::MessageCollector logged(QtDebugMsg, u"korvantis.nativechannels"_s);
        {
            test::MessageCollector warnings(QtWarningMsg);
            for (int i = 0; i < 2; ++i) {
                const auto result = QCoro::waitFor(
                    channels.invokeMethod(QString(channels::Notifications), u"getFcmToken"_s));
                QCOMPARE(result.status, NativeChannels::CallResult::Status::NotImplemented);
                QVERIFY(!result.value.isValid());
            }
            QCoro::waitFor(channels.invokeMethod(QString(channels::Downloads), u"enqueue"_s,
                                                 QVariantMap{{u"url"_s, u"x"_s}}));
            channels.setMethodCallHandler(
                QString(channels::Notifications),
                [](QString, QVariant) -> QCoro::Task<QVariant> { co_return QVariant(); });
            channels.listen(QString(channels::ExoPlayerEvents));
            channels.cancel(QString(channels::ExoPlayerEvents));
            QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
        }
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
        channels.setAnswer(notifications, u"getFcmToken"_s,
                           {NativeChannels::CallResult::Status::Success, u"token"_s, {}});
        QCOMPARE(QCoro::waitFor(channels.invokeMethod(notifications, u"getFcmToken"_s)).value,
                 QVariant(u"token"_s));
        QCOMPARE(QCoro::waitFor(channels.invokeMethod(notifications, u"other"_s)).status,
                 NativeChannels::CallResult::Status::NotImplemented);
        QCOMPARE(channels.calls().size(), 2);

        QCOMPARE(QCoro::waitFor(channels.callFromHost(notifications, u"notificationTapped"_s, {})),
                 QVariant());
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
        QCOMPARE(events.count(), 1);
        QCOMPARE(events.at(0).at(1), QVariant(2));
    }

    void uuidIsVersion4LowerCase()
    {
        static const QRegularExpression shape(
            u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
        QSet<QString> seen;
        for (int i = 0; i < 100; ++i) {
            const QString id = makeUuidV4();
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 100);
    }

    void preferencesPersist()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"prefs.ini"_s);
        {
            PreferencesStore prefs(path);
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
        QVERIFY(loadBundledFonts() >= 6);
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
                const QRawFont raw = QRawFont::fromFont(font);
                const QString what = family + u' ' + QString::number(weight);
                QVERIFY2(raw.familyName() == family, qPrintable(what));
                QVERIFY2(raw.supportsCharacter(u'K') && raw.supportsCharacter(u'\u0142'),
                         qPrintable(what));
            }
        }
        // Families the bundle cannot carry resolve to bundled ones.
        QCOMPARE(QFontInfo(QFont(u"Billabong"_s)).family(), u"Pacifico"_s);
        QCOMPARE(QFontInfo(QFont(u"FjallaOne"_s)).family(), u"Fjalla One"_s);
    }
};

QTEST_MAIN(TestPlatformServices)
#include "tst_platform_services.moc"
