// Link detection, the page reading of a link preview, and the fetch with its limits against a
// local page server; then the add-text sheet's delayed check and the layer made from its answer.

#include "features/creation/add_text_sheet.h"
#include "features/creation/link_metadata_fetcher.h"
#include "features/creation/link_rules.h"
#include "message_collector.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace std::chrono_literals;

namespace {

// A web server on 127.0.0.1 that answers every request with the raw bytes its handler gives
// (nothing: it never answers) and closes the connection.
class PageServer : public QObject
{
public:
    using Handler = std::function<QByteArray(const QByteArray& requestHead)>;

    // Collects each request per connection until its head is complete, then records the request
    // line and writes the handler's answer. It works through signals on the test's own thread, so
    // nothing is answered until the test runs an event loop.
    explicit PageServer(Handler handler) : m_handler(std::move(handler))
    {
        // Port 0 lets the system choose a free port, so the address is known only after this call
        // and url() has to ask the server for it.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is drained each
            // time.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // A socket starts out as a child of the listening server; from here this object
                // owns it instead.
                socket->setParent(this);
                // The socket is also the context object, so this connection ends when the socket
                // is destroyed.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request head may arrive in several pieces, so the bytes gathered so far
                    // are kept per socket between signals.
                    QByteArray& head = m_pending[socket];
                    head += socket->readAll();
                    // A blank line ends an HTTP head; until it has come, the next readyRead
                    // carries on from the stored bytes.
                    if (!head.contains("\r\n\r\n"))
                        return;
                    // Recorded before the handler is asked, so a request that gets no answer is
                    // still counted.
                    requests.append(head.left(head.indexOf("\r\n")));
                    const QByteArray answer = m_handler(head);
                    // The connection is left open without a byte written, which makes the client
                    // wait until its own timeout.
                    if (answer.isEmpty())
                        return;
                    socket->write(answer);
                    // Closes only after the queued bytes have been written. For an answer without
                    // a Content-Length, this close is what marks the end of the body.
                    socket->disconnectFromHost();
                });
            }
        });
    }

    QString url(const QString& path) const
    {
        return u"http://127.0.0.1:%1%2"_s.arg(m_server.serverPort()).arg(path);
    }

    QList<QByteArray> requests; // request lines, in order

private:
    Handler m_handler;
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

// Builds a raw HTTP answer. Each line in headers must bring its own "\r\n", because the text is
// joined as it stands. With withLength false the client can't learn the body size beforehand and
// has to read until the connection closes.
QByteArray response(const QByteArray& status, const QByteArray& headers, const QByteArray& body,
                    bool withLength = true)
{
    QByteArray out = "HTTP/1.1 " + status + "\r\nConnection: close\r\n" + headers;
    if (withLength)
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // This extra line break makes the blank line that separates the head from the body.
    return out + "\r\n" + body;
}

// A page that exercises several reading steps at once: \xe9 is é in ISO-8859-1 but not valid UTF-8
// here, the title is escaped twice in one place, and the title and image address have spaces
// around them to be trimmed.
const QByteArray OgPage =
    "<html><head><title> Caf\xe9 &amp;amp; Bar &lt;3 </title>\n"
    "<meta name=\"description\" content=\"Best &quot;coffee&quot; &#39;here&#039;\">\n"
    "<meta property=\"og:image\" content=\" https://cdn.example.test/a.png?x=1&amp;y=2 \">\n"
    "</head></html>";

LinkFetchLimits testLimits()
{
    LinkFetchLimits limits;
    limits.allowLoopback = true;
    limits.timeout = 3s;
    return limits;
}

// Blocks until the fetch ends, but runs an event loop meanwhile, which is what lets a PageServer
// on the same thread answer. The temporary fetcher lives until the full expression ends, so it
// outlasts the coroutine being waited for. An empty optional means the fetch gave nothing.
std::optional<QVariantMap> fetch(const QString& url, LinkFetchLimits limits = testLimits())
{
    return QCoro::waitFor(LinkMetadataFetcher(limits).fetch(url));
}

} // namespace

// Qt Test runs each private slot as a test; where a slot with the same name plus _data exists, it
// is called first and the test runs once for each row it adds.
class TestLinkPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linkDetection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("link"); // the first match
        QTest::addColumn<QString>("url");  // after the prefix rule
        QTest::newRow("bare address with path and query")
            << u"see example.com/a/b?q=1 now"_s << u"example.com/a/b?q=1"_s
            << u"https://example.com/a/b?q=1"_s;
        // The tab ends the link, and an address that already has its scheme comes back unchanged.
        QTest::newRow("http URL up to white space")
            << u"  http://x.test/p?a=b\tmore"_s << u"http://x.test/p?a=b"_s
            << u"http://x.test/p?a=b"_s;
        // Finding a link ignores case, but the prefix rule compares with lower-case "http", so
        // this address ends up with two schemes.
        QTest::newRow("scheme in capitals matches, still gets the prefix")
            << u"HTTPS://Example.COM"_s << u"HTTPS://Example.COM"_s
            << u"https://HTTPS://Example.COM"_s;
        QTest::newRow("dotted host name")
            << u"go to sub.my-site.org"_s << u"sub.my-site.org"_s << u"https://sub.my-site.org"_s;
        // Detection knows no list of real domain endings: a missing space after a full stop is
        // enough to make a link.
        QTest::newRow("two words joined by a dot")
            << u"the end.Then we left"_s << u"end.Then"_s << u"https://end.Then"_s;
        QTest::newRow("host beginning with http gets no prefix")
            << u"httpbin.org/get"_s << u"httpbin.org/get"_s << u"httpbin.org/get"_s;
        // An ending needs at least two letters, so neither "file.a" nor "b.c" counts. No match
        // gives an empty string from both functions.
        QTest::newRow("one-letter ending") << u"file.a and b.c"_s << QString() << QString();
        QTest::newRow("no dot") << u"just words"_s << QString() << QString();
        QTest::newRow("first of two") << u"a.io then b.io"_s << u"a.io"_s << u"https://a.io"_s;
    }
    void linkDetection()
    {
        QFETCH(QString, text);
        QFETCH(QString, link);
        QFETCH(QString, url);
        QCOMPARE(links::findLink(text), link);
        QCOMPARE(links::detectLinkUrl(text), url);
    }

    void unescapeHtml_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the six forms")
            << u"&lt;a&gt; &quot;b&quot; &#39;c&#039; &amp;"_s << u"<a> \"b\" 'c' &"_s;
        // Replacing &amp; before the other forms turns "&amp;lt;" into "&lt;" and then into "<".
        // "&amp;amp;" stops at "&amp;", since the ampersand step runs just once.
        QTest::newRow("amp first: double escape ends one level down")
            << u"&amp;amp; &amp;lt;"_s << u"&amp; <"_s;
        // Only the listed spellings are replaced; the hexadecimal form of the apostrophe is not
        // one of them.
        QTest::newRow("others stay") << u"a&nbsp;b &#x27; &copy;"_s << u"a&nbsp;b &#x27; &copy;"_s;
    }
    void unescapeHtml()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(links::unescapeHtml(text), expected);
    }

    void pageReading_data()
    {
        // The three expected values are variants so that a missing item, an invalid QVariant, can
        // be told from one found with empty text.
        QTest::addColumn<QString>("html");
        QTest::addColumn<QVariant>("title");
        QTest::addColumn<QVariant>("description");
        QTest::addColumn<QVariant>("image");
        QTest::newRow("nothing") << u"<html></html>"_s << QVariant() << QVariant() << QVariant();
        QTest::newRow("case-insensitive tags, first of each")
            << u"<TITLE lang=en>One</TITLE><title>Two</title>"
               "<META NAME=\"description\" CONTENT=\"D\">"_s
            << QVariant(u"One"_s) << QVariant(u"D"_s) << QVariant();
        // A meta tag is read only when its name or property comes before content and the values
        // stand in double quotes.
        QTest::newRow("content before name or single quotes give nothing")
            << u"<meta content=\"x\" name=\"description\">"
               "<meta property='og:image' content='i.png'>"_s
            << QVariant() << QVariant() << QVariant();
        QTest::newRow("image is not unescaped")
            << u"<meta property=\"og:image\" content=\"a?b=1&amp;c=2\">"_s << QVariant()
            << QVariant() << QVariant(u"a?b=1&amp;c=2"_s);
    }
    void pageReading()
    {
        QFETCH(QString, html);
        QFETCH(QVariant, title);
        QFETCH(QVariant, description);
        QFETCH(QVariant, image);
        // The mixed-case host with a port shows two treatments of one address: url keeps it
        // exactly as given, while domain is lower-cased and loses the port.
        const QVariantMap map = links::parseLinkMetadata(u"https://Example.com:8080/x"_s, html);
        // All five keys are present even when nothing was found, so callers meet null values
        // rather than missing entries. QVariantMap sorts its keys, hence the alphabetical order.
        QCOMPARE(map.keys(),
                 (QStringList{u"description"_s, u"domain"_s, u"image"_s, u"title"_s, u"url"_s}));
        QCOMPARE(map.value(u"url"_s), u"https://Example.com:8080/x"_s);
        QCOMPARE(map.value(u"domain"_s), u"example.com"_s);
        QCOMPARE(map.value(u"title"_s), title);
        QCOMPARE(map.value(u"description"_s), description);
        QCOMPARE(map.value(u"image"_s), image);
    }

    void publicAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("open");
        for (const char* closed :
             {"127.0.0.1", "127.9.9.9", "10.1.2.3", "172.16.0.1", "172.31.255.255", "192.168.1.1",
              "169.254.169.254", "100.64.0.1", "0.0.0.0", "224.0.0.1", "255.255.255.255", "::1",
              "::", "fe80::1", "fd00::1", "fc00::1", "::ffff:127.0.0.1", "::ffff:10.0.0.1",
              "64:ff9b::a00:1"})
            QTest::newRow(closed) << QString::fromLatin1(closed) << false;
        for (const char* open : {"8.8.8.8", "172.32.0.1", "93.184.216.34", "2606:4700::1111",
                                 "::ffff:8.8.8.8", "64:ff9b::808:808"})
            QTest::newRow(open) << QString::fromLatin1(open) << true;
    }
    void publicAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, open);
        QCOMPARE(links::isPublicAddress(QHostAddress(address)), open);
    }

    // ---- The fetch ---------------------------------------------------------------------------

    // A page in the character set its type names; the title and description come unescaped,
    // the image as found, the domain from the URL asked for.
    void fetchReadsThePage()
    {
        PageServer server([](const QByteArray&) {
            return response("200 OK", "Content-Type: text/html; charset=ISO-8859-1\r\n", OgPage);
        });
        const QString url = server.url(u"/post"_s);
        const std::optional<QVariantMap> map = fetch(url);
        QVERIFY(map);
        QCOMPARE(map->value(u"url"_s), url);
        // The byte \xe9 becomes é through the named character set, the outer spaces go,
        // "&amp;amp;" drops one level to "&amp;", and "&lt;3" becomes "<3".
        QCOMPARE(map->value(u"title"_s), u"Café &amp; Bar <3"_s);
        QCOMPARE(map->value(u"description"_s), u"Best \"coffee\" 'here'"_s);
        // Trimmed like the title, but its "&amp;" is left alone.
        QCOMPARE(map->value(u"image"_s), u"https://cdn.example.test/a.png?x=1&amp;y=2"_s);
        QCOMPARE(map->value(u"domain"_s), u"127.0.0.1"_s);
        QCOMPARE(server.requests, QList<QByteArray>{"GET /post HTTP/1.1"});
    }

    // Everything the fetch refuses or gives up on answers nothing, with a log line when it was
    // an error; the server never sees what was refused before asking.
    void fetchFailures_data()
    {
        QTest::addColumn<QByteArray>("answer"); // empty: the server never answers
        QTest::addColumn<QString>("path");      // appended to the server's URL, or a whole URL
        QTest::addColumn<bool>("allowLoopback");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("logged");
        const QByteArray html = "Content-Type: text/html\r\n";
        // One byte more than 1 MB (1,048,576 bytes), the smallest body that breaks the limit.
        const QByteArray big(1024 * 1024 + 1, 'a');
        // An error status gives no preview but is not treated as a fetch error, so this is the one
        // row without a log line.
        QTest::newRow("status 404")
            << response("404 Not Found", html, OgPage) << u"/"_s << true << 1 << false;
        QTest::newRow("body over 1 MB, announced")
            << response("200 OK", html, big) << u"/"_s << true << 1 << true;
        // With no Content-Length the excess can be noticed only while the body is being read.
        QTest::newRow("body over 1 MB, unannounced")
            << response("200 OK", html, big, false) << u"/"_s << true << 1 << true;
        QTest::newRow("slow server") << QByteArray() << u"/"_s << true << 1 << true;
        // The bytes ff and fe can't occur in UTF-8, so decoding with the declared character set
        // fails.
        QTest::newRow("undecodable body")
            << response("200 OK", "Content-Type: text/html; charset=utf-8\r\n", "<title>\xff\xfe")
            << u"/"_s << true << 1 << true;
        QTest::newRow("loopback without the test option")
            << response("200 OK", html, OgPage) << u"/"_s << false << 0 << true;
        // The single request is the one answered with the redirect. The new target is checked as
        // well, so allowing loopback does not open the way to 10.0.0.1.
        QTest::newRow("redirect to a private address")
            << response("302 Found", "Location: http://10.0.0.1/admin\r\n", {}) << u"/"_s << true
            << 1 << true;
        QTest::newRow("private address")
            << QByteArray() << u"http://192.168.0.10/"_s << true << 0 << true;
        QTest::newRow("localhost by name")
            << QByteArray() << u"http://localhost:9/"_s << false << 0 << true;
        QTest::newRow("no scheme") << QByteArray() << u"example.com"_s << true << 0 << true;
        QTest::newRow("not http") << QByteArray() << u"file:///etc/passwd"_s << true << 0 << true;
    }
    void fetchFailures()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, path);
        QFETCH(bool, allowLoopback);
        QFETCH(int, requests);
        QFETCH(bool, logged);
        PageServer server([answer](const QByteArray&) { return answer; });
        LinkFetchLimits limits = testLimits();
        limits.allowLoopback = allowLoopback;
        // Keeps the row whose server never answers short; it has to wait out this whole time.
        limits.timeout = 400ms;
        // Has to exist before the fetch starts, so that warnings logged during it are collected.
        test::MessageCollector log(QtWarningMsg);
        // A path with a leading slash is joined to the server's address, whose port is known only
        // now; anything else is fetched exactly as written.
        const QString url = path.startsWith(u'/') ? server.url(path) : path;
        QVERIFY(!fetch(url, limits));
        QCOMPARE(server.requests.size(), requests);
        QCOMPARE(!log.messages().isEmpty(), logged);
        if (logged)
            QVERIFY2(log.messages().constFirst().text.startsWith(u"Link fetch error: "_s),
                     qPrintable(log.joined()));
    }

    // A redirect to another page on an allowed host is followed.
    void fetchFollowsRedirects()
    {
        PageServer server([](const QByteArray& head) {
            // The Location has no host, so it must be resolved against the address that was asked
            // for.
            if (head.startsWith("GET /old"))
                return response("301 Moved", "Location: /new\r\n", {});
            return response("200 OK", "Content-Type: text/html\r\n", "<title>New</title>");
        });
        const std::optional<QVariantMap> map = fetch(server.url(u"/old"_s));
        QVERIFY(map);
        QCOMPARE(map->value(u"title"_s), u"New"_s);
        // The result keeps the address first asked for, not the one the redirect led to.
        QCOMPARE(map->value(u"url"_s), server.url(u"/old"_s));
    }

    // ---- The sheet's delayed check ----------------------------------------------------------

    // Typing runs one check after the pause; a link whose preview is shown is not fetched
    // again; switching detection off drops the preview and on checks at once.
    void sheetChecksAfterThePause()
    {
        PageServer server([](const QByteArray&) {
            return response("200 OK", "Content-Type: text/html\r\n", "<title>Page</title>");
        });
        AddTextSheetState sheet;
        sheet.setFetchLimits(testLimits());
        const QString link = server.url(u"/a"_s);
        sheet.textEdited(u"l"_s);
        sheet.textEdited(u"look "_s + link.left(12));
        sheet.textEdited(u"look at "_s + link);
        QVERIFY(!sheet.fetching());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.linkPreview().isNull(), 10000);
        QCOMPARE(sheet.linkPreview().toMap().value(u"title"_s), u"Page"_s);
        QCOMPARE(server.requests.size(), 1);

        sheet.textEdited(u"look at "_s + link + u" and more words"_s);
        // Twice the delay gives the check for the longer text time to run, so an unchanged request
        // count means it chose not to fetch.
        QTest::qWait(AddTextSheetState::LinkCheckDelayMs * 2);
        QCOMPARE(server.requests.size(), 1);
        QVERIFY(!sheet.linkPreview().isNull());

        sheet.setDetectLinks(false);
        QVERIFY(sheet.linkPreview().isNull());
        QVERIFY(!sheet.fetching());
        // The preview was dropped when detection went off, so the same link is fetched anew and
        // the request count rises to 2.
        sheet.setDetectLinks(true);
        QVERIFY(sheet.fetching()); // at once, without the pause
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.linkPreview().isNull(), 10000);
        QCOMPARE(server.requests.size(), 2);

        // A check that finds no link clears the shown preview, again only after the pause.
        sheet.textEdited(u"no link"_s);
        QTRY_VERIFY_WITH_TIMEOUT(sheet.linkPreview().isNull(), 10000);
    }

    // A fetch that answers after the sheet closed changes nothing.
    void closedSheetIgnoresLateAnswers()
    {
        PageServer server([](const QByteArray&) {
            return response("200 OK", "Content-Type: text/html\r\n", "<title>Late</title>");
        });
        AddTextSheetState sheet;
        sheet.setFetchLimits(testLimits());
        QSignalSpy changes(&sheet, &AddTextSheetState::linkChanged);
        sheet.checkUrl(server.url(u"/"_s));
        QVERIFY(sheet.fetching());
        // No event loop has run since the check began, so the answer can't have arrived before the
        // sheet closes.
        sheet.close();
        // Closing does not stop the request from reaching the server; waiting for it ensures there
        // really is a late answer to ignore.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 10000);
        QTest::qWait(200);
        // Check, close and late answer together give just one change signal.
        QCOMPARE(changes.size(), 1);
        QVERIFY(sheet.linkPreview().isNull());
    }

    // ---- The layer made from the answer ------------------------------------------------------

    void layerFromAnswer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("detectLinks");
        QTest::addColumn<bool>("storyMode");
        QTest::addColumn<QString>("storyTitle");
        // PAGE in the text columns stands for the local page's address, which the test fills in
        // once its server has a port.
        QTest::addColumn<QString>("layerText");
        QTest::addColumn<bool>("isLink");
        QTest::addColumn<bool>("withMetadata");
        QTest::newRow("plain text")
            << u"  hello  "_s << true << false << QString() << u"hello"_s << false << false;
        QTest::newRow("link takes the page title")
            << u"read PAGE"_s << true << false << QString() << u"Page title"_s << true << true;
        // With detection off the address stays as typed, and no fetch is started.
        QTest::newRow("link without detection is plain")
            << u"read PAGE"_s << false << false << QString() << u"read PAGE"_s << false << false;
        // The private address is refused, so there is no metadata and no title to use. The layer
        // keeps the typed text but is still marked and coloured as a link.
        QTest::newRow("failed fetch still a link")
            << u"read http://10.0.0.1/x"_s << true << false << QString()
            << u"read http://10.0.0.1/x"_s << true << false;
        // The story title takes precedence over the page title, although the page is still fetched
        // for its metadata.
        QTest::newRow("story with a link")
            << u"story PAGE"_s << true << true << u" Tale "_s << u"Tale"_s << true << true;
        // Without a title or a link, a story layer falls back to the text "Prompt"; what was typed
        // goes into storyBody.
        QTest::newRow("story without a title")
            << u"long story"_s << true << true << QString() << u"Prompt"_s << false << false;
    }
    void layerFromAnswer()
    {
        QFETCH(QString, text);
        QFETCH(bool, detectLinks);
        QFETCH(bool, storyMode);
        QFETCH(QString, storyTitle);
        QFETCH(QString, layerText);
        QFETCH(bool, isLink);
        QFETCH(bool, withMetadata);
        PageServer server([](const QByteArray&) {
            return response("200 OK", "Content-Type: text/html\r\n", "<title>Page title</title>");
        });
        text.replace(u"PAGE"_s, server.url(u"/p"_s));
        layerText.replace(u"PAGE"_s, server.url(u"/p"_s));
        TextLayerMaker maker;
        maker.setFetchLimits(testLimits());
        // Both spies must be attached before _make runs, since a spy records only what is emitted
        // after it was created.
        QSignalSpy started(&maker, &TextLayerMaker::linkFetchStarted);
        QSignalSpy made(&maker, &TextLayerMaker::made);
        test::MessageCollector log(QtWarningMsg);
        // The font and colour in the map differ from the two arguments after it, so the checks
        // below can tell which were used: the map's "Inter" and red win over "Oswald" and white.
        QCoro::waitFor(maker._make({{u"text"_s, text},
                                    {u"detectLinks"_s, detectLinks},
                                    {u"font"_s, u"Inter"_s},
                                    {u"color"_s, QColor(Qt::red)},
                                    {u"bold"_s, true},
                                    {u"showLinkBg"_s, false},
                                    {u"customLinkName"_s, u" My "_s},
                                    {u"storyMode"_s, storyMode},
                                    {u"storyTitle"_s, storyTitle.trimmed()}},
                                   u"Oswald"_s, QColor(Qt::white)));
        // Counts attempts, not successes: the refused address also announces its fetch.
        QCOMPARE(started.size(), isLink ? 1 : 0);
        QCOMPARE(made.size(), 1);
        const QVariantMap layer = made.constFirst().constFirst().toMap();
        QCOMPARE(layer.value(u"text"_s), layerText);
        QCOMPARE(layer.value(u"isLink"_s), isLink);
        // A link layer gets its own light blue in place of the chosen red.
        QCOMPARE(layer.value(u"color"_s).value<QColor>(),
                 isLink ? QColor(0xB6, 0xE8, 0xFF) : QColor(Qt::red));
        QCOMPARE(layer.value(u"linkMetadata"_s).isNull(), !withMetadata);
        QCOMPARE(layer.value(u"fontFamily"_s), u"Inter"_s);
        QCOMPARE(layer.value(u"fontSize"_s), 48);
        QCOMPARE(layer.value(u"x"_s), 0.5);
        QCOMPARE(layer.value(u"isBold"_s), true);
        QCOMPARE(layer.value(u"showLinkBg"_s), false);
        // The custom link name is passed on with its spaces, unlike the layer text.
        QCOMPARE(layer.value(u"customLinkName"_s), u" My "_s);
        QCOMPARE(layer.value(u"storyMode"_s), storyMode);
        // The body is the whole trimmed input, including any address in it; outside story mode it
        // is null.
        QCOMPARE(layer.value(u"storyBody"_s), storyMode ? QVariant(text.trimmed()) : QVariant());
    }

    void blankTextMakesNothing()
    {
        TextLayerMaker maker;
        QSignalSpy made(&maker, &TextLayerMaker::made);
        // Text made only of white space counts as empty, and story mode does not bring in the
        // "Prompt" fallback for it.
        QCoro::waitFor(maker._make({{u"text"_s, u"  \n "_s}, {u"storyMode"_s, true}}, u"Oswald"_s,
                                   QColor(Qt::white)));
        QCOMPARE(made.size(), 0);
    }
};

// Supplies main() with the application object whose event loop the timers and sockets here depend
// on.
QTEST_MAIN(TestLinkPreview)
#include "tst_link_preview.moc"
