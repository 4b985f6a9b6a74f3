/*
 * Sends of each kind go into a queue that writes to a temporary folder; a second queue then reads
 * the same folder, which stands for a restart. The data function gives one row per kind with the
 * local id to track it under, its conversation and the send itself. The test function checks that
 * the entry read back equals what went in, counts as failed, and runs again after a retry. A
 * second account's send in the same conversation shows that accounts stay apart.
 */
#include "features/chat/composer/send_queue.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis::chat;

// Lets a Send travel in a QVariant test column; it has to stand before the first conversion to or
// from QVariant below.
Q_DECLARE_METATYPE(korvantis::chat::SendQueue::Send)

// The send queue on disk: every kind of both chats comes back whole after a restart, not sent,
// from one file per account.
class TstSendQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyKindComesBackWhole_data()
    {
        QTest::addColumn<QString>("localId");
        QTest::addColumn<QString>("conversation");
        QTest::addColumn<QVariant>("send");
        const QString ava = u"ava"_s;
        const QString c = u"community-1"_s;
        const QVariantMap meta{{u"w"_s, 320}, {u"title"_s, u"t"_s}};
        // Each struct becomes a SendQueue::Send before it is wrapped. A QVariant of the bare
        // struct would hold another type, and the test function would read a default value from
        // it.
        const auto row = [](const SendQueue::Send& send) { return QVariant::fromValue(send); };
        QTest::newRow("text") << u"local_1"_s << c
                              << row(TextSend{c, ava, u"hi"_s, u"m0"_s, u"r1"_s});
        QTest::newRow("attachment") << u"local_2"_s << c
                                    << row(AttachmentSend{c, ava, u"https://g/1.gif"_s, u"gif"_s,
                                                          u"a gif"_s, meta, u"m0"_s, u"r2"_s});
        // 5000000000 is above 4294967295, so a number cut to 32 bits on its way through the disk
        // would no longer compare equal.
        QTest::newRow("file") << u"file_3"_s << c
                              << row(FileSend{c, ava, u"/tmp/p.png"_s, u"p.png"_s, u"image"_s,
                                              5000000000, u"cap"_s, u"m0"_s, u"r3"_s,
                                              UploadAnswer{{u"file_url"_s, u"https://u"_s},
                                                           {u"key"_s, u"k"_s}}});
        QTest::newRow("bundle") << u"bundle_4"_s << c
                                << row(BundleSend{
                                       c,
                                       ava,
                                       {u"/tmp/a.png"_s, u"/tmp/b.mp4"_s},
                                       u"two"_s,
                                       u"r4"_s,
                                       QVariantList{QVariantMap{{u"url"_s, u"https://a"_s}}}});
        QTest::newRow("voice") << u"voice_5"_s << c
                               << row(VoiceSend{c, ava, u"https://v"_s, 12, 3456, u"m0"_s, u"r5"_s,
                                                u"/tmp/v.m4a"_s});
        QTest::newRow("structured")
            << u"poll_6"_s << c
            << row(StructuredSend{c,
                                  ava,
                                  {{u"id"_s, u"r6"_s}, {u"poll_question"_s, u"q"_s}},
                                  {{u"id"_s, u"e6"_s}}});
        // The conversation column repeats the send's third field here, not its first as in the
        // rows above; the later queries by conversation depend on that match.
        QTest::newRow("mini") << u"r7"_s << u"chat-9"_s
                              << row(MiniSend{u"r7"_s,
                                              ava,
                                              u"chat-9"_s,
                                              u"ben"_s,
                                              u"yo"_s,
                                              u"image"_s,
                                              {},
                                              u"/tmp/m.png"_s,
                                              meta});
    }

    void everyKindComesBackWhole()
    {
        QFETCH(QString, localId);
        QFETCH(QString, conversation);
        QFETCH(QVariant, send);
        const auto sent = send.value<SendQueue::Send>();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QVariantMap copy{{u"id"_s, localId}, {u"message_text"_s, u"shown"_s}};
        {
            // The inner scope ends this queue before the folder is read, so the two queues are
            // never open on it together.
            SendQueue queue(nullptr, dir.path());
            queue.track(u"ava"_s, localId, sent, copy);
            queue.track(u"ben"_s, u"bens"_s, TextSend{conversation, u"ben"_s, u"b"_s, {}, {}}, {});
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2); // one file per account

        SendQueue restarted(nullptr, dir.path());
        const auto kept = restarted.find(u"ava"_s, localId);
        QVERIFY(kept);
        QVERIFY(kept->send == sent);
        QVERIFY(kept->failed); // nothing runs after a restart
        QCOMPARE(kept->copy.value(u"message_text"_s), copy.value(u"message_text"_s));
        // One and not two: ben's send is in this conversation as well, but under another account.
        QCOMPARE(restarted.failedCopies(u"ava"_s, conversation).size(), 1);
        QVERIFY(!restarted.find(u"ava"_s, u"bens"_s));
        // No event loop turn lies between the retry and the count, so the send must count as
        // running as soon as retry() returns.
        QVERIFY(restarted.retry(u"ava"_s, localId));
        QCOMPARE(restarted.running(u"ava"_s, conversation), 1);
    }
};

QTEST_GUILESS_MAIN(TstSendQueue)
#include "tst_send_queue.moc"
