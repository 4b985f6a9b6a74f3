/*
 * Small shared helpers are checked here one after another: address and file-name rules, mention
 * parsing, community links, lenient row readers, the services context, picture reduction and
 * fonts. Most work as tables, where a data function lists inputs with expected results and the
 * function of the same name checks one row at a time. The link tests share a context that carries
 * only a configuration, while the context tests build an application and let it go to see what a
 * kept context answers afterwards. Lifetimes matter there, so the inner scopes are part of what is
 * tested.
 */
#include "features/chat/composer/message_sender.h"
#include "features/communities/community_link_service.h"
#include "features/home/community_lite_service.h"
#include "features/signin/signup_draft.h"
#include "platform/app_config.h"
#include "platform/app_link_source.h"
#include "platform/secure_store.h"
#include "services_context.h"
#include "test_platform.h"
#include "utils/community_mention_utils.h"
#include "utils/file_preview_classifier.h"
#include "utils/local_fonts.h"
#include "utils/network_url.h"
#include "utils/picked_picture.h"
#include "utils/row_values.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// A configuration whose communities site is the test's (written in capitals: hosts compare
// without case).
const AppConfig& siteConfig()
{
    // Built at the first call and kept until the process ends, so the pointer handed to each
    // context stays valid. The empty environment keeps variables of the machine running the test
    // out of the result.
    static const AppConfig config(
        QProcessEnvironment(),
        QHash<QString, QString>{{u"COMMUNITIES_SITE_HOST"_s, u"Communities.Example.Test"_s}});
    return config;
}

ServicesContext siteContext()
{
    // Only the configuration is set; the link service must build and read links without any other
    // service.
    return ServicesContext(nullptr, nullptr, nullptr, nullptr, nullptr, &siteConfig());
}

} // namespace

class TestServicesUtils : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalizeNetworkUrl_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks") << u"   "_s << QString();
        QTest::newRow("trimmed https") << u"  https://a.b/c  "_s << u"https://a.b/c"_s;
        QTest::newRow("file") << u"file:///tmp/x.png"_s << u"file:///tmp/x.png"_s;
        QTest::newRow("data") << u"data:image/png;base64,AAA"_s << u"data:image/png;base64,AAA"_s;
        QTest::newRow("upper-case scheme")
            << u"HTTPS://Cdn.Example/x"_s << u"HTTPS://Cdn.Example/x"_s;
        QTest::newRow("other scheme") << u"korvantis://authorize"_s << u"korvantis://authorize"_s;
        // Everything before the first colon looks like a scheme, since dots are allowed in one, so
        // the text is left as it is and gets no https.
        QTest::newRow("host with port reads as scheme")
            << u"cdn.example.com:8080/a.png"_s << u"cdn.example.com:8080/a.png"_s;
        QTest::newRow("absolute path") << u"/var/media/a.png"_s << u"/var/media/a.png"_s;
        QTest::newRow("bare host with path")
            << u"cdn.example.com/a/b.jpg"_s << u"https://cdn.example.com/a/b.jpg"_s;
        // The rule looks at form only: some text, a slash and no scheme. A storage key fits it
        // just like a bare host and gets the prefix too, while the single word below has no slash
        // and stays unchanged.
        QTest::newRow("storage key") << u"moments-media/abc"_s << u"https://moments-media/abc"_s;
        QTest::newRow("single word") << u"avatar"_s << u"avatar"_s;
    }
    void normalizeNetworkUrl()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // The namespace has to be written out: inside the class the plain name finds this test
        // function, which takes no argument.
        QCOMPARE(korvantis::normalizeNetworkUrl(input), expected);
    }

    void filePreviewClassifier_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("pdf capitals") << u"REPORT.PDF"_s << u"pdf"_s;
        QTest::newRow("txt") << u"notes.txt"_s << u"text"_s;
        QTest::newRow("md") << u"README.md"_s << u"text"_s;
        QTest::newRow("jpeg") << u"a.b.JPEG"_s << u"image"_s;
        QTest::newRow("webp") << u"x.webp"_s << u"image"_s;
        QTest::newRow("7z capitals") << u"backup.7Z"_s << u"archive"_s;
        QTest::newRow("rar") << u"b.rar"_s << u"archive"_s;
        // Only the last ending counts, and gz alone is not among the archive endings.
        QTest::newRow("tar.gz") << u"src.tar.gz"_s << u"other"_s;
        QTest::newRow("no dot") << u"Makefile"_s << u"other"_s;
        QTest::newRow("ending only in the middle") << u"a.pdf.exe"_s << u"other"_s;
    }
    void filePreviewClassifier()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QCOMPARE(FilePreviewClassifier::detect(name), kind);
    }

    void parseMentionState_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("query");
        // The @ stands at index 3 and the cursor at 7, so the range is 3 to 7 with the @ included.
        // The query leaves the @ out and is in small letters.
        QTest::newRow("after a word") << u"hi @Ann"_s << 7 << true << 3 << 7 << u"ann"_s;
        QTest::newRow("lone @") << u"@"_s << 1 << true << 0 << 1 << QString();
        QTest::newRow("at text start") << u"@Bob"_s << 4 << true << 0 << 4 << u"bob"_s;
        QTest::newRow("after a newline") << u"x\n@Zed"_s << 6 << true << 2 << 6 << u"zed"_s;
        // The mention ends at the cursor and not at the end of the word: with the cursor at 6 the
        // query is an, and the letters nabel play no part.
        QTest::newRow("cursor mid-mention") << u"hi @Annabel"_s << 6 << true << 3 << 6 << u"an"_s;
        // The text has 7 characters, so a cursor of 99 is treated as 7 and gives the same result
        // as the first row.
        QTest::newRow("cursor beyond end clamped")
            << u"hi @Ann"_s << 99 << true << 3 << 7 << u"ann"_s;
        QTest::newRow("negative cursor") << u"@Ann"_s << -3 << false << 0 << 0 << QString();
        // An @ inside a word starts no mention; it has to stand at the start of the text or after
        // white space. The same rule turns down the double @ below, whose second sign follows the
        // first.
        QTest::newRow("e-mail address") << u"mail a@b.com"_s << 12 << false << 0 << 0 << QString();
        QTest::newRow("mention then word")
            << u"hi @Ann there"_s << 13 << false << 0 << 0 << QString();
        QTest::newRow("double @") << u"hi @@ann"_s << 8 << false << 0 << 0 << QString();
    }
    void parseMentionState()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(bool, found);
        const auto state = CommunityMentionUtils::parseMentionState(text, cursor);
        QCOMPARE(state.has_value(), found);
        // Rows without a mention carry filler numbers, and the optional is empty, so nothing below
        // may be read for them.
        if (!found)
            return;
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, query);
        QCOMPARE(state->start, start);
        QCOMPARE(state->end, end);
        QCOMPARE(state->query, query);
    }

    void extractCommunityId_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected"); // null: nothing
        QTest::newRow("plain") << u"https://communities.example.test/c/abc"_s << u"abc"_s;
        QTest::newRow("upper-case path and host")
            << u"https://COMMUNITIES.Example.TEST/C/abc"_s << u"abc"_s;
        QTest::newRow("upper-case scheme")
            << u"HTTPS://communities.example.test/c/abc"_s << u"abc"_s;
        QTest::newRow("port, query, fragment ignored")
            << u"https://communities.example.test:8443/c/abc?x=1#top"_s << u"abc"_s;
        QTest::newRow("http") << u"http://communities.example.test/c/abc"_s << QString();
        QTest::newRow("other host") << u"https://example.test/c/abc"_s << QString();
        // Empty path segments are dropped first, so abc is the segment right after c; whatever
        // follows it is not looked at.
        QTest::newRow("empty segment dropped, extra ignored")
            << u"https://communities.example.test/c//abc/extra"_s << u"abc"_s;
        QTest::newRow("no id") << u"https://communities.example.test/c/"_s << QString();
        // The segment is there but decodes to a blank, which counts as no id.
        QTest::newRow("encoded space only")
            << u"https://communities.example.test/c/%20"_s << QString();
        QTest::newRow("encoded space inside")
            << u"https://communities.example.test/c/my%20club"_s << u"my club"_s;
        // The path is split before it is decoded. In the other order the encoded slash would cut
        // the id down to a.
        QTest::newRow("encoded slash") << u"https://communities.example.test/c/a%2Fb"_s << u"a/b"_s;
        QTest::newRow("profile invite")
            << u"https://communities.example.test/invite/abc"_s << QString();
        QTest::newRow("invalid utf-8")
            << u"https://communities.example.test/c/%FF%FE"_s << QString();
    }
    void extractCommunityId()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        const auto id = CommunityLinkService(siteContext()).extractCommunityId(QUrl(url));
        // A null text stands for no id, which differs from an empty one, so isNull() and not
        // isEmpty() is the right question here.
        QCOMPARE(id.has_value(), !expected.isNull());
        if (id)
            QCOMPARE(*id, expected);
    }

    void buildCommunityUrlRoundTrips_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("url");
        // The configured host has capitals, yet the built link is expected in small letters
        // throughout.
        QTest::newRow("space") << u"my club"_s << u"https://communities.example.test/c/my%20club"_s;
        // Left as they are, these signs would end the path segment or begin a query or a fragment,
        // and the id read back would be only a.
        QTest::newRow("reserved") << u"a/b?c#d"_s
                                  << u"https://communities.example.test/c/a%2Fb%3Fc%23d"_s;
        QTest::newRow("id") << u"3f2a-9c"_s << u"https://communities.example.test/c/3f2a-9c"_s;
    }
    void buildCommunityUrlRoundTrips()
    {
        QFETCH(QString, slug);
        QFETCH(QString, url);
        const CommunityLinkService links(siteContext());
        const QString built = links.buildCommunityUrl(slug);
        QCOMPARE(built, url);
        // Reading the built link back must give the very same slug, so a change to the encoding on
        // one side has to be made on the other as well.
        QCOMPARE(links.extractCommunityId(QUrl(built)), std::optional(slug));
    }

    void communityLinksFromTheLinkSource()
    {
        AppLinkSource source(QUrl(u"https://communities.example.test/c/launch"_s));
        CommunityLinkService links(siteContext(), &source);
        // The spy is attached before the first delivery, as a signal sent earlier would be lost to
        // it.
        QSignalSpy ids(&links, &CommunityLinkService::communityIdReceived);
        source.deliver(QUrl(u"https://communities.example.test/c/first"_s));
        source.deliver(QUrl(u"https://communities.example.test/invite/x"_s));
        source.deliver(QUrl(u"https://communities.example.test/c/%20"_s));
        source.deliver(QUrl(u"https://communities.example.test/c/second"_s));
        // Four links were delivered, but the invite and the blank id give no signal. The launching
        // link is not among the signals either; it waits for takeInitialCommunityId().
        QCOMPARE(ids.size(), 2);
        QCOMPARE(ids.at(0).at(0).toString(), u"first"_s);
        QCOMPARE(ids.at(1).at(0).toString(), u"second"_s);

        // The launching link is answered once.
        QCOMPARE(links.takeInitialCommunityId(), std::optional(u"launch"_s));
        QCOMPARE(links.takeInitialCommunityId(), std::nullopt);
    }

    void launchingLinkFromArguments()
    {
        // The program name and the option are passed over, and the first argument that reads as a
        // link is taken.
        QCOMPARE(AppLinkSource::linkFromArguments({u"korvantis-communities"_s, u"--verbose"_s,
                                                   u"https://communities.example.test/c/abc"_s}),
                 std::optional(QUrl(u"https://communities.example.test/c/abc"_s)));
        QCOMPARE(AppLinkSource::linkFromArguments({u"korvantis-communities"_s, u"notes.txt"_s}),
                 std::nullopt);
    }

    void placeholdersAnswerTheirFixedValues()
    {
        const QVariantMap added = QCoro::waitFor(CommunityLiteService::requestAddToHome());
        QVERIFY(added.isEmpty());
        QCOMPARE(QCoro::waitFor(CommunityLiteService::isAdded()), false);
    }

    // The lenient readers: absent, null and mistyped values are no error.
    void rowValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("isTrue");
        QTest::addColumn<bool>("missing");
        QTest::newRow("absent") << QVariant() << QString() << qint64(0) << false << true;
        // A QVariant made from nullptr is valid but null, unlike the absent value above; the
        // readers have to treat both as missing.
        QTest::newRow("null") << QVariant::fromValue(nullptr) << QString() << qint64(0) << false
                              << true;
        QTest::newRow("whole real") << QVariant(3.0) << u"3"_s << qint64(3) << false << false;
        // The text keeps the fraction while the count drops it: 2.5 gives 2. The whole real above
        // loses its decimal point in the text, so 3.0 reads as 3.
        QTest::newRow("real") << QVariant(2.5) << u"2.5"_s << qint64(2) << false << false;
        QTest::newRow("numeric text") << QVariant(u"7"_s) << u"7"_s << qint64(7) << false << false;
        QTest::newRow("word") << QVariant(u"many"_s) << u"many"_s << qint64(0) << false << false;
        QTest::newRow("true") << QVariant(true) << u"true"_s << qint64(1) << true << false;
        // Only a real boolean is true. The same word as text is no number either, so its count is
        // 0 and not the 1 that the boolean gives.
        QTest::newRow("text true")
            << QVariant(u"true"_s) << u"true"_s << qint64(0) << false << false;
    }
    void rowValues()
    {
        QFETCH(QVariant, value);
        QTEST(textValue(value), "text");
        QTEST(countOf(value), "count");
        QTEST(isTrue(value), "isTrue");
        QTEST(isMissing(value), "missing");
        const QVariantMap row{{u"v"_s, value}};
        QTEST(textOf(row, u"v"_s), "text");
        // The null state is compared on its own because QString treats a null and an empty text as
        // equal.
        QCOMPARE(textOrNull(row, u"v"_s).isNull(), isMissing(value));
    }

    void rowsAndTimes()
    {
        const auto json = [](const char* text) { return QJsonDocument::fromJson(text).array(); };
        // An empty array is a valid answer with no rows. One element that is not an object makes
        // the whole array no answer, instead of being skipped, and so does a value that is not an
        // array.
        QCOMPARE(rowsOf(json(R"([{"id":1},{"id":"b"}])"))->size(), 2);
        QCOMPARE(rowsOf(json("[]")), QVariantList());
        QCOMPARE(rowsOf(json(R"([{"id":1}, 2])")), std::nullopt);
        QCOMPARE(rowsOf(QJsonValue(u"text"_s)), std::nullopt);

        // Compared as milliseconds since the epoch, so it does not matter which time zone form the
        // parsed value carries; the .123 must survive.
        QCOMPARE(timeOf(u"2025-03-01T10:00:00.123+00:00"_s)->toMSecsSinceEpoch(),
                 QDateTime(QDate(2025, 3, 1), QTime(10, 0, 0, 123), Qt::UTC).toMSecsSinceEpoch());
        QVERIFY(timeOf(u"2025-03-01T10:00:00Z"_s));
        QCOMPARE(timeOf(u"yesterday"_s), std::nullopt);
        QCOMPARE(timeOf(QVariant()), std::nullopt);
    }

    // The application's context reads the application's instances while it lives, so one kept
    // after it never reaches a gone instance. A context shares its instances with its copies,
    // never with another context.
    void servicesContextReadsItsApplication()
    {
        // Declared outside the block so that it outlives the application made inside; the checks
        // after the block depend on that.
        std::optional<ServicesContext> bound;
        {
            test::TestApplication app;
            bound.emplace(app.app());
            QCOMPARE(bound->secureStore(), &app.secureStore());
            QCOMPARE(bound->nativeChannels(), &app.app().nativeChannels());
            QCOMPARE(bound->backend(), nullptr); // no environment file: no client
            QCOMPARE(bound->urlOpener(), &app.urlOpener());
            QCOMPARE(bound->startup(), app.app().appStartup());
            QCOMPARE(bound->linkSource(), &app.app().linkSource());
            QCOMPARE(bound->visibilityTracker(), app.app().visibilityTracker());
            QVERIFY(chat::MessageSender::of(*bound));
            // The bound context and the application's own services must lead to the same sender,
            // or two parts of the program would each work with their own.
            QCOMPARE(chat::MessageSender::of(*bound),
                     chat::MessageSender::of(app.app().services()));
            QCOMPARE(SignupDraft::of(ServicesContextHolder::contextOf(app.app().servicesHolder())),
                     SignupDraft::of(*bound));
        }
        // The application is gone at this point. The context answers null instead of handing out a
        // pointer to a destroyed object, so callers that keep a context must check what they get.
        QCOMPARE(bound->secureStore(), nullptr);
        QCOMPARE(bound->startup(), nullptr);
        QCOMPARE(chat::MessageSender::of(*bound), nullptr);
        QCOMPARE(ServicesContextHolder::contextOf(nullptr).backend(), nullptr);

        supabase::ClientOptions options;
        options.url = QUrl(u"http://127.0.0.1:9"_s);
        options.anonKey = u"anon"_s;
        auto client = std::make_unique<supabase::Client>(options);
        MemorySecureStore store;
        const QDateTime fixed(QDate(2030, 1, 2), QTime(3, 4), Qt::UTC);
        // This context gets its instances directly, with no application behind it, and a clock
        // that stands still so that now() can be compared exactly.
        const ServicesContext given =
            ServicesContext(client.get(), nullptr, &store).withClock([fixed] { return fixed; });
        QCOMPARE(given.backend(), client.get());
        QCOMPARE(given.secureStore(), &store);
        QCOMPARE(given.now(), fixed);
        QCOMPARE(given.startup(), nullptr); // nothing to wait for
        QCOMPARE(ServicesContext().now().timeSpec(), Qt::UTC);
        QCOMPARE(given.visibilityTracker(), nullptr); // the application's only
        const ServicesContext copy = given;
        QVERIFY(SignupDraft::of(given));
        QCOMPARE(SignupDraft::of(copy), SignupDraft::of(given));
        // The temporary context lives until the comparison is done, so both drafts exist at once
        // and cannot happen to share an address.
        QVERIFY(SignupDraft::of(ServicesContext()) != SignupDraft::of(given));
        QCOMPARE(SignupDraft::of(given.detachedFromShared()), nullptr);
        // The context does not own the client. It notices that the client is gone and answers
        // null, although nothing was changed on the context itself.
        client.reset();
        QCOMPARE(given.backend(), nullptr);
    }

    // A feature's shared object is made once per context, and the set drops its objects when
    // the context's last copy goes, the later made first (a later one may use an earlier one).
    void sharedInstancesGoInReverseOrder()
    {
        // Writes its name into the list when it is destroyed, which makes the order of destruction
        // visible. The list is held by pointer and therefore has to outlive the contexts.
        struct Recorder
        {
            Recorder(QStringList* gone, QString name) : gone(gone), name(std::move(name)) {}
            ~Recorder() { gone->append(name); }
            QStringList* gone;
            QString name;
        };
        // Two separate types are needed because shared objects are told apart by type; with one
        // type the second request would return the first object.
        struct First : Recorder
        {
            using Recorder::Recorder;
        };
        struct Second : Recorder
        {
            using Recorder::Recorder;
        };
        QStringList gone;
        int made = 0;
        {
            const ServicesContext context(nullptr);
            const ServicesContext copy = context;
            // Counts its own runs. The call through the copy below must return the kept object
            // without running this again, so the count stays at 1.
            auto first = [&] {
                ++made;
                return std::make_unique<First>(&gone, u"first"_s);
            };
            First* kept = context.shared<First>(first);
            QCOMPARE(copy.shared<First>(first), kept);
            QVERIFY(
                copy.shared<Second>([&] { return std::make_unique<Second>(&gone, u"second"_s); }));
            QCOMPARE(made, 1);
            QVERIFY(gone.isEmpty());
        }
        QCOMPARE(gone, QStringList({u"second"_s, u"first"_s}));
    }

    // A picked picture before upload: scaled to fit the bounds in its own format, a JPEG
    // written again at the limit's quality, a small PNG and anything unreadable passed on.
    void reducedPicture_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<int>("maxHeight");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<bool>("same");
        QTest::newRow("large jpeg fits the square")
            << QSize(2048, 1024) << "jpeg"_ba << 1024 << 1024 << QSize(1024, 512) << false;
        // The height decides: 1024 / 3000 of the width 600 is 204.8, which is cut down to 204 and
        // not rounded up.
        QTest::newRow("tall png fits the square")
            << QSize(600, 3000) << "png"_ba << 1024 << 1024 << QSize(204, 1024) << false;
        // A bound of 0 means no limit on that side. The width is halved from 3600 to 1800, and the
        // height follows from 2400 to 1200.
        QTest::newRow("wide banner bounded by width only")
            << QSize(3600, 2400) << "jpeg"_ba << 1800 << 0 << QSize(1800, 1200) << false;
        // The width of 900 is within the bound and is not scaled up, and the height has no bound.
        // The bytes still change, as a JPEG is written again even at its old size.
        QTest::newRow("tall banner keeps its height")
            << QSize(900, 4000) << "jpeg"_ba << 1800 << 0 << QSize(900, 4000) << false;
        QTest::newRow("small png untouched")
            << QSize(300, 200) << "png"_ba << 1024 << 1024 << QSize(300, 200) << true;
        QTest::newRow("photo without bounds keeps its size")
            << QSize(2500, 1500) << "jpeg"_ba << 0 << 0 << QSize(2500, 1500) << false;
    }

    void reducedPicture()
    {
        QFETCH(QSize, size);
        QFETCH(QByteArray, format);
        QFETCH(int, maxWidth);
        QFETCH(int, maxHeight);
        QFETCH(QSize, expected);
        QFETCH(bool, same);
        // Noise keeps a lossy file large, so a quality pass shows in its size.
        QImage image(size, QImage::Format_RGB32);
        // A fixed start value gives the same noise on each run, and the unsigned arithmetic wraps
        // around by definition, so the file sizes can be compared reliably.
        quint32 seed = 7;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                image.setPixel(x, y, seed >> 8);
            }
        QByteArray original;
        QBuffer buffer(&original);
        buffer.open(QIODevice::WriteOnly);
        // Written at full quality so that the later pass at 85 has something to take away.
        QVERIFY(image.save(&buffer, format.constData(), 100));
        const QByteArray reduced = korvantis::reducedPicture(original, {maxWidth, maxHeight, 85});
        QCOMPARE(reduced == original, same);
        QBuffer result;
        // The data has to be set before the buffer is opened; QBuffer ignores setData() while it
        // is open.
        result.setData(reduced);
        result.open(QIODevice::ReadOnly);
        QImageReader reader(&result);
        QCOMPARE(reader.format(), format);
        QCOMPARE(reader.size(), expected);
        // For the pictures that keep their size this is the proof that the quality pass took
        // place, since format and dimensions are unchanged.
        if (format == "jpeg" && !same)
            QVERIFY(reduced.size() < original.size());
    }

    void reducedPictureLeavesWhatItCannotRead()
    {
        const QByteArray junk = "not a picture at all";
        QCOMPARE(korvantis::reducedPicture(junk, {10, 10, 85}), junk);
    }

    void localFontsFamilies()
    {
        // The family asked for is Poppins, whatever the function is called. A family, colour or
        // other part that is not set stays an empty optional, as the roboto() call below shows.
        QCOMPARE(LocalFonts::inter(14).family, std::optional(u"Poppins"_s));
        QCOMPARE(LocalFonts::spaceGrotesk(QFont::Bold, 12).color, std::optional(QColor(Qt::white)));
        QCOMPARE(LocalFonts::roboto().family, std::nullopt);
        // Unset parts leave the base font alone.
        QFont base(u"Roboto"_s);
        base.setPixelSize(11);
        LocalFonts::Options options;
        // Only the weight is set, so the result must take its family and its pixel size of 11 from
        // the base font.
        options.fontWeight = QFont::DemiBold;
        const QFont font = LocalFonts::roboto(options).font(base);
        QCOMPARE(font.families(), QStringList{u"Roboto"_s});
        QCOMPARE(font.pixelSize(), 11);
        QCOMPARE(font.weight(), QFont::DemiBold);
    }
};

// QFont needs a GUI application object, so the guiless main would not do here.
QTEST_MAIN(TestServicesUtils)
#include "tst_shared_helpers.moc"
