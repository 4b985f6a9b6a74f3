// Websocket frames from a fixed-seed fuzzer: mutated joins (with filters), broadcasts,
// presence and token pushes in both protocol versions, mutated binary broadcasts, random text
// and bytes, and a few oversized or deeply nested frames. After each one the server must answer
// a heartbeat on the same socket or close it, and it must still serve a fresh socket at the end.
#include "realtime_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>
#include <memory>
#include <random>

using namespace Qt::StringLiterals;
using namespace realtime_test;

namespace {

// Sends one generated frame per step over two long-lived sockets, one for each protocol version,
// and ends the step when a heartbeat numbered for that step is answered or the socket disconnects.
// A single random engine in the generator makes the choices, so adding or reordering a draw
// changes the inputs after it. Sockets are reused between steps, so whatever earlier frames set up
// on the server stays in play for later ones. A closed socket is replaced when its version's next
// turn comes.
constexpr int kInputs = 3000;
// The standard fixes what the engine yields for a seed but not how uniform_int_distribution maps
// it, so the input number in a failure message reproduces the same frame only with the same
// standard library.
constexpr std::mt19937::result_type kSeed = 20261214;

// The frames share one topic, so a join that survives mutation gives later broadcasts and presence
// pushes a channel to act on. The second literal needs the j delimiter because its filter contains
// a closing parenthesis followed by a quote, which would end a plain raw string.
const QStringList kTextTemplatesV1{
    uR"({"topic":"realtime:fz","event":"phx_join","payload":{"config":{"broadcast":{"ack":true,"self":true},"presence":{"key":"k","enabled":true},"postgres_changes":[{"event":"*","schema":"public","table":"community_messages","filter":"community_id=eq.42"}]}},"ref":"1","join_ref":"1"})"_s,
    uR"j({"topic":"realtime:fz","event":"phx_join","payload":{"config":{"postgres_changes":[{"event":"INSERT","schema":"public","table":"mini_chats","filter":"participant_low=in.(a,\"b,c\",d)"}]},"access_token":"e30.e30.e30"},"ref":"2","join_ref":"2"})j"_s,
    uR"({"topic":"realtime:fz","event":"broadcast","payload":{"type":"broadcast","event":"typing","payload":{"user":"u"}},"ref":"3","join_ref":"1"})"_s,
    uR"({"topic":"realtime:fz","event":"presence","payload":{"type":"presence","event":"track","payload":{"online_at":"now"}},"ref":"4","join_ref":"1"})"_s,
    uR"({"topic":"realtime:fz","event":"access_token","payload":{"access_token":"x.y.z"},"ref":"5","join_ref":"1"})"_s,
    uR"({"topic":"realtime:fz","event":"phx_leave","payload":{},"ref":"6","join_ref":"1"})"_s,
    uR"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"7","join_ref":null})"_s,
};

// These frames are arrays read by position: join ref, ref, topic, event, payload. Dropping or
// inserting a comma therefore shifts the meaning of what follows it.
const QStringList kTextTemplatesV2{
    uR"(["1","1","realtime:fz","phx_join",{"config":{"broadcast":{"ack":true},"postgres_changes":[{"event":"UPDATE","schema":"public","table":"notifications","filter":"n=gte.5"}]}}])"_s,
    uR"(["1","2","realtime:fz","broadcast",{"type":"broadcast","event":"e","payload":{"a":[1,2,{"b":null}]}}])"_s,
    uR"(["1","3","realtime:fz","presence",{"type":"presence","event":"untrack"}])"_s,
    uR"([null,"4","phoenix","heartbeat",{}])"_s,
};

const QStringList kTokens{u"null"_s,        u"[]"_s,    u"{}"_s,       u"-1e309"_s,
                          u"\"\\u0000\""_s, u"1.5"_s,   u"\"x\""_s,    u"true"_s,
                          u"\"*\""_s,       u"\"=\""_s, u"\"in.(\""_s, u"\"realtime:\""_s};

class Fuzzer
{
public:
    explicit Fuzzer(std::mt19937::result_type seed) : m_random(seed) {}

    // Gives 0 to n - 1. The distribution needs n to be at least 1, so callers must rule out empty
    // containers first.
    int below(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_random)); }

    QString mutate(QString text)
    {
        const int rounds = 1 + below(4);
        // A removal can take the last character, and below(0) would be an invalid range, so the
        // loop stops early on empty text.
        for (int i = 0; i < rounds && !text.isEmpty(); ++i) {
            const int at = below(int(text.size()));
            switch (below(4)) {
            case 0: {
                static const QString alphabet = u"{}[]\",:\\0123456789abcdefxyz.-=()*é\u0001"_s;
                text[at] = alphabet.at(below(int(alphabet.size())));
                break;
            }
            case 1:
                // The count may run past the end; remove() then just cuts the text off at that
                // position.
                text.remove(at, 1 + below(12));
                break;
            case 2:
                // Repeats a stretch right where it stands: "abc" with position 1 and length 2
                // becomes "abcbc".
                text.insert(at, text.mid(at, 1 + below(24)));
                break;
            default:
                text.insert(at, kTokens.at(below(int(kTokens.size()))));
                break;
            }
        }
        return text;
    }

    // Replaces one node of the document (a leaf, or a member dropped or retyped), so the frame
    // stays JSON and reaches the checks behind the parser.
    QJsonValue mutateValue(const QJsonValue& value)
    {
        // Four times in five a container that isn't empty is entered; otherwise it falls through
        // and is replaced whole by a leaf. Each call goes one level deeper and empty containers
        // count as leaves, so the recursion ends.
        if (value.isObject() && !value.toObject().isEmpty() && below(5) != 0) {
            QJsonObject object = value.toObject();
            // keys() is sorted, so the same draw picks the same member on each run.
            const QString key = object.keys().at(below(int(object.size())));
            if (below(6) == 0)
                object.remove(key);
            else
                object.insert(key, mutateValue(object.value(key)));
            return object;
        }
        if (value.isArray() && !value.toArray().isEmpty() && below(5) != 0) {
            QJsonArray array = value.toArray();
            const int at = below(int(array.size()));
            array.replace(at, mutateValue(array.at(at)));
            return array;
        }
        if (value.isString() && below(2) == 0)
            return mutate(value.toString());
        // Some leaves are well-formed values, such as the templates' own topic, so a retyped field
        // can still pass a type check and be acted on. 1e300 is a valid double that fits no
        // integer type.
        static const QJsonValue leaves[] = {QJsonValue(),
                                            QJsonValue(1.5),
                                            QJsonValue(-1),
                                            QJsonValue(true),
                                            QJsonValue(u""_s),
                                            QJsonValue(QJsonArray{}),
                                            QJsonValue(QJsonObject{}),
                                            QJsonValue(1e300),
                                            QJsonValue(u"realtime:fz"_s),
                                            QJsonValue(u"*"_s)};
        return leaves[below(int(std::size(leaves)))];
    }

    QString mutateJson(const QString& text)
    {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        const QJsonValue root =
            document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        QJsonValue mutated = mutateValue(root);
        // Adds zero to two further mutations, so a frame gets one to three in all.
        for (int extra = below(3); extra > 0; --extra)
            mutated = mutateValue(mutated);
        // The root itself may have become a number, string or null, which a QJsonDocument can't
        // hold; toObject() then yields an empty object and "{}" is sent.
        const QJsonDocument out = mutated.isArray() ? QJsonDocument(mutated.toArray())
                                                    : QJsonDocument(mutated.toObject());
        return QString::fromUtf8(out.toJson(QJsonDocument::Compact));
    }

    QByteArray randomBytes(int maxSize)
    {
        QByteArray bytes(below(maxSize + 1), Qt::Uninitialized);
        for (char& byte : bytes)
            byte = char(below(256));
        return bytes;
    }

    // A 2.0.0 binary broadcast push, then mutated in its header or body.
    QByteArray binaryBroadcast()
    {
        // Each length goes into a single header byte, so a field must stay below 256 bytes. Before
        // mutation the header is 3, then 1, 1, 11, 6 and 0 or 2, then one byte drawn from 0 to 2:
        // seven bytes ahead of the fields.
        const QList<QByteArray> fields{"1", "9", "realtime:fz", "typing", below(2) ? "" : "{}"};
        QByteArray frame(1, char(3));
        for (const QByteArray& field : fields)
            frame.append(char(field.size()));
        frame.append(char(below(3)));
        for (const QByteArray& field : fields)
            frame.append(field);
        frame.append(below(2) ? QByteArray(R"({"a":1})") : randomBytes(64));
        // A changed byte may be one of the lengths, making the header disagree with the data
        // behind it. The frame has at least 26 bytes here, so below() has a valid range.
        const int flips = below(4);
        for (int i = 0; i < flips; ++i)
            frame[below(int(frame.size()))] = char(below(256));
        // The new size runs from 0 to the full size, so an empty binary message is possible.
        if (below(4) == 0)
            frame.truncate(below(int(frame.size()) + 1));
        return frame;
    }

private:
    std::mt19937 m_random;
};

} // namespace

class RealtimeFuzzTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QWebSocket> openSocket(bool version2);
    Backend m_backend;
    LocalRealtime m_realtime;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyFrameIsAnsweredOrClosed();
};

void RealtimeFuzzTest::initTestCase()
{
    QString error;
    const auto backend = Backend::load(&error);
    QVERIFY2(backend, qPrintable(error));
    m_backend = *backend;
    QVERIFY2(m_realtime.start(m_backend, 60000, &error), qPrintable(error));
}

void RealtimeFuzzTest::cleanupTestCase()
{
    m_realtime.stop();
}

// Returns null if the connection isn't up within five seconds. The spy exists before open() so
// that it can't miss the signal.
std::unique_ptr<QWebSocket> RealtimeFuzzTest::openSocket(bool version2)
{
    auto socket = std::make_unique<QWebSocket>();
    const QUrl url = m_realtime.socketUrl(
        u"apikey=%1&vsn=%2"_s.arg(m_backend.anonKey, version2 ? u"2.0.0"_s : u"1.0.0"_s));
    QSignalSpy connected(socket.get(), &QWebSocket::connected);
    socket->open(url);
    if (!connected.wait(5000))
        return nullptr;
    return socket;
}

void RealtimeFuzzTest::everyFrameIsAnsweredOrClosed()
{
    Fuzzer fuzzer(kSeed);
    std::unique_ptr<QWebSocket> sockets[2];
    int closes = 0;
    for (int input = 0; input < kInputs; ++input) {
        const bool version2 = input % 2 == 1;
        std::unique_ptr<QWebSocket>& socket = sockets[version2];
        // The state check catches a socket that closed while the other version had its turn, when
        // no handler was attached; such a close isn't counted in closes.
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            socket = openSocket(version2);
            QVERIFY2(socket, qPrintable(u"input %1: cannot connect"_s.arg(input)));
        }
        // Shares out of 100: 45 mutated JSON, 25 mutated text, 10 random text, 15 binary, 3 deep
        // nesting, 2 oversized.
        const int kind = fuzzer.below(100);
        const QStringList& templates = version2 ? kTextTemplatesV2 : kTextTemplatesV1;
        const QString& base = templates.at(fuzzer.below(int(templates.size())));
        if (kind < 45) {
            socket->sendTextMessage(fuzzer.mutateJson(base));
        } else if (kind < 70) {
            socket->sendTextMessage(fuzzer.mutate(base));
        } else if (kind < 80) {
            // Latin-1 maps every byte to a character, so this is a valid text message whatever the
            // bytes are.
            socket->sendTextMessage(QString::fromLatin1(fuzzer.randomBytes(200)));
        } else if (kind < 95) {
            socket->sendBinaryMessage(version2 ? fuzzer.binaryBroadcast() : fuzzer.randomBytes(64));
        } else if (kind < 98) {
            socket->sendTextMessage(QString(2000, u'[') + QString(2000, u']'));
        } else {
            socket->sendTextMessage(QString(1200 * 1024, u'x'));
        }

        // The input number keeps a late answer to an earlier heartbeat from counting for this one,
        // and the quotes in the match below keep hb-1 from matching hb-12.
        const QString ref = u"hb-%1"_s.arg(input);
        const QString heartbeat =
            version2
                ? uR"([null,"%1","phoenix","heartbeat",{}])"_s.arg(ref)
                : uR"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"%1"})"_s.arg(ref);
        bool answered = false;
        bool closed = false;
        const auto onText =
            connect(socket.get(), &QWebSocket::textMessageReceived, this, [&](const QString& text) {
                if (text.contains(u'"' + ref + u'"'))
                    answered = true;
            });
        const auto onClose =
            connect(socket.get(), &QWebSocket::disconnected, this, [&closed] { closed = true; });
        socket->sendTextMessage(heartbeat);
        QTRY_VERIFY2_WITH_TIMEOUT(answered || closed,
                                  qPrintable(u"input %1 got no answer"_s.arg(input)), 10000);
        // Both handlers hold references to this iteration's locals while the socket lives on, so
        // they must be gone before the next input.
        disconnect(onText);
        disconnect(onClose);
        if (closed) {
            ++closes;
            socket.reset();
        }
    }
    qInfo("%d inputs, %d closed their socket", kInputs, closes);

    // Still serving.
    auto fresh = openSocket(false);
    QVERIFY(fresh);
    QSignalSpy received(fresh.get(), &QWebSocket::textMessageReceived);
    fresh->sendTextMessage(
        uR"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"last"})"_s);
    QVERIFY(received.wait(5000));
    // Only the first frame received is examined, which on a socket that has joined nothing should
    // be the heartbeat's reply.
    QVERIFY(received.at(0).at(0).toString().contains(u"\"ok\""_s));
}

QTEST_GUILESS_MAIN(RealtimeFuzzTest)
#include "tst_realtime_fuzz.moc"
