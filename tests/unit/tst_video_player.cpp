/*
 * Drives video and audio playback at two levels. The first tests send hand-made events through
 * FakeNativeChannels and read back the calls it recorded, so they need no decoder. The later ones
 * build small AVI and WAV clips byte by byte, write them to a temporary directory and play them
 * through real media players, first alone and then inside whole QML pages; those that decode are
 * skipped where the machine has no decoder for the format. Frames, states and deletions arrive
 * from other threads or later event loop turns, so results are mostly waited for, while a plain
 * check right after a call means that the effect must, or must not, be there already.
 */
#include "fake_http_server.h"
#include "fake_native_channels.h"
#include "features/chat/attachments/chat_media_viewer_screen.h"
#include "features/chat/bubbles/audio_message.h"
#include "features/chat/bubbles/video_thumbnail.h"
#include "features/moments/exo_player_service.h"
#include "features/moments/exo_video_player.h"
#include "platform/in_process_video_player.h"
#include "platform/media_player_retirement.h"
#include "platform/media_thread.h"
#include "qml_scene.h"
#include "test_platform.h"
#include "ui/latest_frame_converter.h"
#include "ui/video_frame_view.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QJsonDocument>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtEndian>
#include <atomic>
#include <cmath>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// Little-endian RIFF writing for the generated media files.
struct Riff
{
    QByteArray bytes;
    void u32(quint32 v) { bytes.append(reinterpret_cast<const char*>(&v), 4); }
    void u16(quint16 v) { bytes.append(reinterpret_cast<const char*>(&v), 2); }
    void tag(const char* t) { bytes.append(t, 4); }
    // Opens a chunk; answers where its size goes.
    qsizetype open(const char* id)
    {
        // Four bytes of tag, then four zero bytes that hold the place of the size until close()
        // fills them in. The size cannot be written now, as the content is not known yet.
        tag(id);
        u32(0);
        // An offset and not a pointer, because the buffer moves as it grows. For the first chunk
        // of an empty buffer this is 8 - 4 = 4.
        return bytes.size() - 4;
    }
    void close(qsizetype sizeAt)
    {
        // Counts everything after the size field up to the end of the buffer, so nested chunks
        // must be closed innermost first. With sizeAt 4 and 20 bytes written the size is 20 - 4 -
        // 4 = 12.
        const quint32 size = quint32(bytes.size() - sizeAt - 4);
        qToLittleEndian(size, bytes.data() + sizeAt);
        // RIFF chunks begin at even offsets. The padding byte is added after the size was taken,
        // so the chunk's own size leaves it out, while an enclosing chunk closed later counts it.
        if (bytes.size() % 2)
            bytes.append('\0');
    }
};

// Shared by the WAV file and the AVI sound track. It divides evenly by the AVI's 10 frames per
// second, which gives exactly 800 samples for each picture.
constexpr int SampleRate = 8000;

// Mono 16-bit samples of a 440 Hz tone.
QByteArray tone(int samples, int offset = 0)
{
    // Two bytes per sample, so the result is twice `samples` long. A caller that wants a duration
    // has to turn it into samples first.
    QByteArray pcm;
    for (int i = 0; i < samples; ++i) {
        // `offset` carries the phase on: aviFile() asks for the tone in pieces of 800 samples, and
        // a piece that began at 0 each time would break the wave at every joint. The peak of 8000
        // stays well inside the 16-bit range.
        const auto v = qint16(8000 * std::sin(2 * M_PI * 440 * (offset + i) / SampleRate));
        pcm.append(reinterpret_cast<const char*>(&v), 2);
    }
    return pcm;
}

void waveFormat(Riff& r)
{
    // These 16 bytes serve both the WAV "fmt " chunk and the AVI audio "strf" chunk. The fields
    // depend on one another: one channel of 16 bits makes 2 bytes per sample, and 8000 samples
    // make 16000 bytes per second. Changing the sample format means changing all of them, and
    // tone() as well.
    r.u16(1); // PCM
    r.u16(1);
    r.u32(SampleRate);
    r.u32(SampleRate * 2);
    r.u16(2);
    r.u16(16);
}

// A WAV file of `seconds` of tone.
QByteArray wavFile(double seconds)
{
    Riff r;
    const auto riff = r.open("RIFF");
    r.tag("WAVE");
    const auto fmt = r.open("fmt ");
    waveFormat(r);
    r.close(fmt);
    const auto data = r.open("data");
    // The fraction of a sample is cut off. 0.6 seconds give 4800 samples, which are 9600 bytes.
    r.bytes.append(tone(int(seconds * SampleRate)));
    r.close(data);
    // Closed last, so that its size covers both the format and the data chunk.
    r.close(riff);
    return r.bytes;
}

// An uncompressed AVI: `frames` 64 x 48 frames at 10 per second (each a solid colour), with a
// tone as its sound track.
QByteArray aviFile(int frames)
{
    // A frame is 64 * 48 * 3 = 9216 bytes. A row is 192 bytes, a multiple of 4, so the rows need
    // none of the padding a 24-bit bitmap has at other widths; a new width has to keep to that or
    // add it.
    constexpr int W = 64, H = 48, Fps = 10, FrameBytes = W * H * 3;
    // In bytes, not samples: 8000 / 10 * 2 = 1600, the sound that belongs to one picture.
    constexpr int AudioPerFrame = SampleRate / Fps * 2;
    Riff r;
    const auto riff = r.open("RIFF");
    r.tag("AVI ");
    const auto hdrl = r.open("LIST");
    r.tag("hdrl");
    const auto avih = r.open("avih");
    // The main header counts time in microseconds per frame, here 100000. The flag 0x10 announces
    // the index written at the end, and the 2 is the number of streams, which must match the two
    // "strl" lists below.
    for (quint32 v :
         {quint32(1'000'000 / Fps), quint32(FrameBytes * Fps), 0u, 0x10u, quint32(frames), 0u, 2u,
          quint32(FrameBytes), quint32(W), quint32(H), 0u, 0u, 0u, 0u})
        r.u32(v);
    r.close(avih);
    // Video stream.
    auto strl = r.open("LIST");
    r.tag("strl");
    auto strh = r.open("strh");
    r.tag("vids");
    r.tag("DIB ");
    // The frame rate is given as a rate over a scale, 10 over 1, and the length counts frames: 8
    // frames last 0.8 seconds. The sample size at the end is 0 for video, where each chunk is one
    // frame.
    for (quint32 v :
         {0u, 0u, 0u, 1u, quint32(Fps), 0u, quint32(frames), quint32(FrameBytes), 0xFFFFFFFFu, 0u})
        r.u32(v);
    r.u16(0), r.u16(0), r.u16(W), r.u16(H);
    r.close(strh);
    auto strf = r.open("strf");
    // The 40 is the size of this bitmap header itself: three 32-bit values here, two 16-bit ones
    // and six more 32-bit ones make 12 + 4 + 24 bytes. A positive height means rows stored bottom
    // up, which cannot be seen in a solid colour.
    for (quint32 v : {40u, quint32(W), quint32(H)})
        r.u32(v);
    r.u16(1), r.u16(24);
    for (quint32 v : {0u, quint32(FrameBytes), 0u, 0u, 0u, 0u})
        r.u32(v);
    r.close(strf);
    r.close(strl);
    // Audio stream.
    strl = r.open("LIST");
    r.tag("strl");
    strh = r.open("strh");
    r.tag("auds");
    r.u32(0);
    // Here the scale is 2 bytes per sample and the rate 16000 bytes per second, which again is
    // 8000 samples per second. The length counts samples, 800 for each picture, so both streams
    // last equally long.
    for (quint32 v : {0u, 0u, 0u, 2u, quint32(SampleRate * 2), 0u,
                      quint32(frames * AudioPerFrame / 2), quint32(AudioPerFrame), 0xFFFFFFFFu, 2u})
        r.u32(v);
    r.u16(0), r.u16(0), r.u16(0), r.u16(0);
    r.close(strh);
    strf = r.open("strf");
    waveFormat(r);
    // The size of extra format data, none for PCM. The WAV file goes without this field, which is
    // why waveFormat() does not write it.
    r.u16(0);
    r.close(strf);
    r.close(strl);
    r.close(hdrl);

    const auto movi = r.open("LIST");
    // The index counts its offsets from the "movi" tag, so the position is taken after the list's
    // size field and before the tag.
    const qsizetype moviStart = r.bytes.size();
    r.tag("movi");
    struct Entry
    {
        const char* id;
        quint32 offset;
        quint32 size;
    };
    QList<Entry> index;
    for (int f = 0; f < frames; ++f) {
        // The entry is made before the chunk is opened, since its offset has to point at the
        // chunk's id. The first picture lies at 4, just behind the "movi" tag, and its sound at 4
        // + 8 + 9216 = 9228. The size leaves out the 8 bytes of id and size.
        index.append({"00db", quint32(r.bytes.size() - moviStart), FrameBytes});
        const auto frame = r.open("00db");
        QByteArray pixels(FrameBytes, '\0');
        // The bytes of a pixel are blue, green, red. Blue rises and green falls by 20 from frame
        // to frame, and from frame 13 on both wrap around in their byte (260 becomes 4). Red stays
        // 128 in every frame, so momentPageShowsThePreparedVideo can check it whichever frame is
        // on show.
        for (int i = 0; i < W * H; ++i) {
            pixels[i * 3] = char(f * 20);
            pixels[i * 3 + 1] = char(255 - f * 20);
            pixels[i * 3 + 2] = char(128);
        }
        r.bytes.append(pixels);
        r.close(frame);
        index.append({"01wb", quint32(r.bytes.size() - moviStart), quint32(AudioPerFrame)});
        const auto sound = r.open("01wb");
        // Each piece starts at the sample where the one before it ended, 800 further on, so the
        // tone runs through the whole track.
        r.bytes.append(tone(AudioPerFrame / 2, f * AudioPerFrame / 2));
        r.close(sound);
    }
    r.close(movi);
    const auto idx1 = r.open("idx1");
    // Sixteen bytes an entry, in the order in which the chunks were written. The flag 0x10 marks a
    // key frame, as each uncompressed picture stands by itself.
    for (const Entry& e : index) {
        r.tag(e.id);
        r.u32(0x10);
        r.u32(e.offset);
        r.u32(e.size);
    }
    r.close(idx1);
    r.close(riff);
    return r.bytes;
}

// Answers the full path, or an empty string if the file cannot be opened. The file is closed on
// return, so a player can read it at once. A file of the same name is overwritten.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return file.fileName();
}

// A frame of one colour in a format the view converts.
QVideoFrame solidFrame(QSize size)
{
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
    // A frame's memory can be reached only while it is mapped, and it must be unmapped before the
    // frame is handed on. The fill covers the mapped bytes rather than width times height, so any
    // padding of the rows is included.
    frame.map(QVideoFrame::WriteOnly);
    std::fill_n(frame.bits(0), frame.mappedBytes(0), uchar(0x80));
    frame.unmap();
    return frame;
}

// The shape in which a host reports to its listeners: a type and a payload whose own type depends
// on it, a string for states and errors, a map of numbers for positions.
QVariantMap hostEvent(const QString& type, const QVariant& payload)
{
    return {{u"type"_s, type}, {u"payload"_s, payload}};
}

} // namespace

// Each test makes its own host, service and views, so the shared state is the application object
// and what the process keeps, such as the poster cache and the media thread. A method ending in
// _data fills the table for the test of the same name, which then runs once per row.
class TestVideoPlayer : public QObject
{
    Q_OBJECT

private:
    // Made once for all tests, and needed before them because the QML scenes and the players rely
    // on the application.
    std::unique_ptr<test::TestApplication> m_app;

private Q_SLOTS:
    void initTestCase()
    {
        // Comes first: it turns the standard paths to test directories, so whatever the
        // application looks up when it is made no longer points at the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
    }
    void cleanupTestCase() { m_app.reset(); }

    void channelEventDecoding_data()
    {
        // Each row pairs a raw event with the one line the listeners should write for it. Missing
        // values have defaults (duration 0, "Unknown playback error"), but a value of the wrong
        // type drops the whole event: the string "12" is not read as a number.
        QTest::addColumn<QVariant>("event");
        QTest::addColumn<QString>("received"); // what reached the listeners, "" for nothing
        QTest::newRow("ready") << QVariant(hostEvent(u"state"_s, u"ready"_s)) << u"state:ready"_s;
        QTest::newRow("unlisted state unchanged")
            << QVariant(hostEvent(u"state"_s, u"idle"_s)) << u"state:idle"_s;
        QTest::newRow("state without payload")
            << QVariant(QVariantMap{{u"type"_s, u"state"_s}}) << u"state:"_s;
        QTest::newRow("position without duration")
            << QVariant(hostEvent(u"position"_s, QVariantMap{{u"position_ms"_s, 1500}}))
            << u"position:1500/0"_s;
        QTest::newRow("position and duration")
            << QVariant(hostEvent(u"position"_s,
                                  QVariantMap{{u"position_ms"_s, 2}, {u"duration_ms"_s, 9000.0}}))
            << u"position:2/9000"_s;
        QTest::newRow("position not a number is dropped")
            << QVariant(hostEvent(u"position"_s, QVariantMap{{u"position_ms"_s, u"12"_s}}))
            << QString();
        QTest::newRow("position payload not a map")
            << QVariant(hostEvent(u"position"_s, 5)) << QString();
        QTest::newRow("error text")
            << QVariant(hostEvent(u"error"_s, u"decoder gone"_s)) << u"error:decoder gone"_s;
        QTest::newRow("error without payload")
            << QVariant(QVariantMap{{u"type"_s, u"error"_s}}) << u"error:Unknown playback error"_s;
        QTest::newRow("other type") << QVariant(hostEvent(u"seek"_s, 1)) << QString();
        QTest::newRow("not a map") << QVariant(u"state"_s) << QString();
    }
    void channelEventDecoding()
    {
        QFETCH(QVariant, event);
        test::FakeNativeChannels channels;
        ExoPlayerService service(&channels);
        // All three listeners write to the same string, so an empty result shows that none of them
        // was called, and a wrong prefix that the event went to the wrong one.
        QString received;
        service.stateListener = [&](const QString& s) { received = u"state:"_s + s; };
        service.errorListener = [&](const QString& s) { received = u"error:"_s + s; };
        service.positionListener = [&](qint64 p, qint64 d) {
            received = u"position:%1/%2"_s.arg(p).arg(d);
        };
        // Sent once before listening starts, with the listeners already in place: setting a
        // listener is not enough to receive events.
        channels.sendEvent(channels::ExoPlayerEvents, event);
        QCOMPARE(received, QString()); // not listening yet
        service.startListening();
        QVERIFY(channels.isListening(channels::ExoPlayerEvents));
        channels.sendEvent(channels::ExoPlayerEvents, event);
        QTEST(received, "received");
    }

    void channelMethods()
    {
        test::FakeNativeChannels channels;
        ExoPlayerService service(&channels);
        service.startListening();
        // Gives the service a position and a duration other than 0, without which the reset by
        // prepareAndPlay() below could not be seen.
        channels.sendEvent(
            channels::ExoPlayerEvents,
            hostEvent(u"position"_s, QVariantMap{{u"position_ms"_s, 10}, {u"duration_ms"_s, 20}}));
        QCOMPARE(service.lastDurationMs(), 20);
        service.prepareAndPlay(u"https://cdn.test/v.mp4"_s);
        QCOMPARE(service.lastPositionMs(), 0);
        QCOMPARE(service.lastDurationMs(), 0);
        service.seekTo(2000);
        service.setSpeed(1.25);
        // Above the range on purpose: the call recorded below carries 1, so the service limits the
        // volume before sending it.
        service.setVolume(3.0);
        service.pause();
        service.resume();
        service.stop();
        service.stopListening();
        QVERIFY(!channels.isListening(channels::ExoPlayerEvents));

        // Compares the whole list, so an extra, missing or reordered call fails as well. A call
        // without an argument leaves nothing after the space, as in "pause ". Starting and
        // stopping to listen are not method calls and do not show up here.
        QStringList sent;
        for (const auto& call : channels.calls()) {
            QCOMPARE(call.channel, QString(channels::ExoPlayer));
            sent.append(
                call.method + u' ' +
                QString::fromUtf8(
                    QJsonDocument::fromVariant(call.argument).toJson(QJsonDocument::Compact)));
        }
        QCOMPARE(sent, (QStringList{u"prepareAndPlay {\"url\":\"https://cdn.test/v.mp4\"}"_s,
                                    u"seekTo {\"position_ms\":2000}"_s,
                                    u"setSpeed {\"speed\":1.25}"_s, u"setVolume {\"volume\":1}"_s,
                                    u"pause "_s, u"resume "_s, u"stop "_s}));
    }

    // The view over a host without the player, then with events from a fake host.
    void viewState()
    {
        // The order of these three matters: each is given a pointer to the one before it, and they
        // are destroyed in reverse.
        test::FakeNativeChannels channels;
        ExoPlayerService service(&channels);
        ExoVideoPlayerState view;
        view.setService(&service);
        view.setUrl(u"https://cdn.test/a.mp4"_s);
        // No QML engine makes this object, so the test completes it by hand, after the service and
        // the address are set, as an engine would after assigning the properties.
        view.componentComplete();
        view.start();
        QVERIFY(view.buffering());
        QCOMPARE(view.timeText(), u"00:00 / 00:00"_s);
        QCOMPARE(view.speedText(), u"1x"_s);

        QStringList speeds;
        // Seven steps from 1x go once around the six speeds and one further, which covers the step
        // from the fastest, 2x, back to the slowest, 0.5x.
        for (int i = 0; i < 7; ++i) {
            view.cycleSpeed();
            speeds.append(view.speedText());
        }
        QCOMPARE(speeds, (QStringList{u"1.25x"_s, u"1.5x"_s, u"2x"_s, u"0.5x"_s, u"0.75x"_s,
                                      u"1x"_s, u"1.25x"_s}));
        // A speed that is not in the list starts over at the first one instead of going to the
        // nearest.
        QCOMPARE(ExoVideoPlayerState::nextSpeed(0.9), 0.5);

        // A zero duration: the bar stays at its start and a seek sends 0.
        view.beginDrag();
        view.dragTo(0.7);
        view.endDrag();
        QCOMPARE(channels.calls().constLast().argument.toMap().value(u"position_ms"_s), 0);

        const auto send = [&](const QVariantMap& e) {
            channels.sendEvent(channels::ExoPlayerEvents, e);
        };
        send(hostEvent(u"position"_s,
                       QVariantMap{{u"position_ms"_s, 1000}, {u"duration_ms"_s, 4000}}));
        // 1000 of 4000 ms is a quarter.
        QCOMPARE(view.progressFraction(), 0.25);
        send(hostEvent(u"state"_s, u"ready"_s));
        QVERIFY(view.playing() && !view.buffering());
        // While dragged, the bar follows the finger, not the events.
        view.beginDrag();
        view.dragTo(0.5);
        // The finger is at half of 4000 ms, so the text stays at 00:02 although the event says
        // 3000. Letting go then seeks to 2000, the finger's place and not the player's.
        send(hostEvent(u"position"_s,
                       QVariantMap{{u"position_ms"_s, 3000}, {u"duration_ms"_s, 4000}}));
        QCOMPARE(view.timeText(), u"00:02 / 00:04"_s);
        view.endDrag();
        QCOMPARE(channels.calls().constLast().method, u"seekTo"_s);
        QCOMPARE(channels.calls().constLast().argument.toMap().value(u"position_ms"_s), 2000);

        send(hostEvent(u"error"_s, u"no codec"_s));
        QVERIFY(view.error() && !view.buffering());
        QCOMPARE(view.errorText(), u"no codec"_s);
        // An error is not final: a later "ready" clears it and the view plays again.
        send(hostEvent(u"state"_s, u"ready"_s));
        QVERIFY(!view.error() && view.playing());
        send(hostEvent(u"state"_s, u"ended"_s));
        QVERIFY(!view.playing());

        // The same URL again sends nothing; an empty one changes nothing.
        const qsizetype calls = channels.calls().size();
        view.setUrl(u"https://cdn.test/a.mp4"_s);
        view.setUrl(QString());
        QCOMPARE(channels.calls().size(), calls);
        view.setUrl(u"https://cdn.test/b.mp4"_s);
        // `calls` was the number of calls before the change, so this is the first call that the
        // new address caused, whether or not others follow it.
        QCOMPARE(channels.calls().at(calls).argument.toMap().value(u"url"_s),
                 u"https://cdn.test/b.mp4"_s);
        QVERIFY(view.buffering());

        // A second view takes the events; the first one's close stops the shared player.
        ExoVideoPlayerState second;
        // The service has one listener of each kind, so completing the second view takes them
        // over. The first one no longer hears "ready" and stays at the buffering that its new
        // address began.
        second.setService(&service);
        second.componentComplete();
        send(hostEvent(u"state"_s, u"ready"_s));
        QVERIFY(second.playing());
        QVERIFY(view.buffering());
        // The first view no longer receives events, yet closing it still sends "stop" and ends the
        // listening for both, because the service is shared.
        view.close();
        QCOMPARE(channels.calls().constLast().method, u"stop"_s);
        QVERIFY(!channels.isListening(channels::ExoPlayerEvents));
    }

    void viewerPages_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("initialIndex");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("heading");
        // The index is limited to the list: -3 becomes 0, and 7 with three pages becomes 2. The
        // heading is the title if there is one, else the counter, which a single page or an empty
        // list does without.
        QTest::newRow("below the list") << 3 << -3 << QString() << 0 << u"1 / 3"_s;
        QTest::newRow("past the list") << 3 << 7 << QString() << 2 << u"3 / 3"_s;
        QTest::newRow("one page, no title") << 1 << 0 << QString() << 0 << QString();
        QTest::newRow("title over counter") << 4 << 1 << u"Album"_s << 1 << u"Album"_s;
        QTest::newRow("empty") << 0 << 2 << QString() << 0 << QString();
    }
    void viewerPages()
    {
        QFETCH(int, pages);
        QFETCH(int, initialIndex);
        QFETCH(QString, title);
        QStringList urls;
        for (int i = 0; i < pages; ++i)
            urls.append(u"https://cdn.test/%1.jpg"_s.arg(i));
        ChatMediaViewerState viewer;
        // Set before the addresses, when there is no list yet to limit it by. The index has to
        // come out right in this order too.
        viewer.setInitialIndex(initialIndex);
        viewer.setUrls(urls);
        viewer.setTitle(title);
        QTEST(viewer.currentIndex(), "start");
        QTEST(viewer.heading(), "heading");
        // value() answers an empty string outside the list, so for the empty list this expects an
        // empty address.
        QCOMPARE(viewer.currentUrl(), urls.value(viewer.currentIndex()));
    }

    void videoUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("video");
        // Only the end of the path decides, whatever its case. A query or fragment behind it is
        // ignored, in both directions: "a.mp4?x=.jpg" is a video and "img.jpg?as=.mp4" is not.
        QTest::newRow("mp4") << u"https://cdn.test/a.mp4"_s << true;
        QTest::newRow("capitals") << u"https://cdn.test/A.MP4"_s << true;
        QTest::newRow("query after it") << u"https://cdn.test/a.mp4?sig=1&x=.jpg"_s << true;
        QTest::newRow("fragment after it") << u"https://cdn.test/a.webm#t=3"_s << true;
        QTest::newRow("extension only in the query")
            << u"https://cdn.test/img.jpg?as=.mp4"_s << false;
        QTest::newRow("local mkv") << u"/home/u/clip.mkv"_s << true;
        QTest::newRow("file URL mov") << u"file:///tmp/a.mov?x"_s << true;
        QTest::newRow("picture") << u"https://cdn.test/a.png"_s << false;
        QTest::newRow("mp4 as folder") << u"https://cdn.test/a.mp4/thumb"_s << false;
    }
    void videoUrls()
    {
        QFETCH(QString, url);
        QTEST(ChatMediaViewerState::isVideo(url), "video");
    }

    // A generated video plays through the in-process player: picture frames arrive, the state
    // goes ready then ended, and position events carry the duration.
    void playsGeneratedVideo()
    {
        if (!QMediaFormat().supportedFileFormats(QMediaFormat::Decode).contains(QMediaFormat::AVI))
            QSKIP("no AVI decoder on this machine (GStreamer plugins from scripts/deps missing)");
        QTemporaryDir dir;
        // Eight frames at 10 per second last 800 ms, the duration expected below.
        const QString path = writeFile(dir, u"clip.avi"_s, aviFile(8));
        QVERIFY(!path.isEmpty());

        InProcessVideoPlayer host;
        // The service speaks to its host through channels, which carry values. The surface is an
        // object, so this function hands it to the host directly.
        ExoPlayerService service(&host, [&host](QObject* s) { host.setVideoOutput(s); });
        VideoFrameView view;
        int frames = 0;
        QSize frameSize;
        // With `this` as its context the handler runs in the test's thread, even for a frame set
        // in another one, so plain variables are enough. Invalid frames are left out because a
        // sink also gets them to clear the picture.
        connect(view.videoSink(), &QVideoSink::videoFrameChanged, this,
                [&](const QVideoFrame& frame) {
                    if (frame.isValid()) {
                        ++frames;
                        frameSize = frame.size();
                    }
                });
        QStringList states;
        QString error;
        qint64 duration = 0;
        service.stateListener = [&](const QString& s) { states.append(s); };
        service.errorListener = [&](const QString& e) { error = e; };
        service.positionListener = [&](qint64, qint64 d) { duration = d; };
        service.startListening();
        service.attachSurface(&view);
        service.prepareAndPlay(QUrl::fromLocalFile(path).toString());
        service.setVolume(1.0);

        // An error ends the wait as well, so a failed playback is reported with its text at once
        // rather than as a timeout.
        QTRY_VERIFY2_WITH_TIMEOUT(states.contains(u"ended"_s) || !error.isEmpty(),
                                  qPrintable(states.join(u',')), 15000);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(states.contains(u"ready"_s));
        QVERIFY(frames > 0);
        QCOMPARE(frameSize, QSize(64, 48));
        QVERIFY2(std::abs(duration - 800) <= 150, qPrintable(QString::number(duration)));

        // Play after the end starts it again, and so does the same address asked for again
        // (Retry): each time from the start to its end, without an error.
        const std::function<void()> again[] = {
            [&] { service.resume(); },
            [&] { service.prepareAndPlay(QUrl::fromLocalFile(path).toString()); }};
        for (const auto& play : again) {
            // Without this the "ended" of the run before would satisfy the wait at once and
            // nothing would be tested.
            states.clear();
            frames = 0;
            play();
            QTRY_VERIFY2_WITH_TIMEOUT(states.contains(u"ended"_s) || !error.isEmpty(),
                                      qPrintable(states.join(u',')), 15000);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QVERIFY(states.contains(u"ready"_s));
            QVERIFY(frames > 0);
        }
    }

    // The view plays through the process-wide player and shows the picture in its surface.
    void viewShowsThePicture()
    {
        if (!QMediaFormat().supportedFileFormats(QMediaFormat::Decode).contains(QMediaFormat::AVI))
            QSKIP("no AVI decoder on this machine (GStreamer plugins from scripts/deps missing)");
        QTemporaryDir dir;
        const QString path = writeFile(dir, u"clip.avi"_s, aviFile(20));
        test::QmlScene scene("ExoVideoPlayer { services: sceneServices; url: \"" +
                             QUrl::fromLocalFile(path).toString().toUtf8() + "\" }");
        auto* state = scene.root()->property("playerState").value<ExoVideoPlayerState*>();
        QVERIFY(state);
        // Waits for either outcome, so that an error shows its own text in the next check.
        QTRY_VERIFY_WITH_TIMEOUT(state->playing() || state->error(), 10000);
        QVERIFY2(!state->error(), qPrintable(state->errorText()));
        QQuickItem* surface = scene.item(u"videoSurface"_s);
        QTRY_COMPARE_WITH_TIMEOUT(surface->property("sourceRect").toRectF().size(), QSizeF(64, 48),
                                  10000);
        // Twenty frames at 100 ms make 2000 ms, shown as 00:02.
        QTRY_VERIFY_WITH_TIMEOUT(state->timeText().endsWith(u"/ 00:02"_s), 10000);
    }

    // Frames are converted on a worker, never on the thread that delivers them, and only the
    // newest waiting frame is: those that arrive during a conversion replace one another. Once
    // the converter is gone, a conversion still running delivers nothing.
    void converterKeepsTheNewestFrame()
    {
        // They put the worker under the test's control: `started` tells that a conversion has
        // begun, and each permit of `release` lets one finish. Until then the conversion stays
        // open for as long as the test needs.
        QSemaphore started, release;
        QList<QSize> converted;
        std::atomic<bool> onWindowThread = false;
        std::atomic<int> finished = 0;
        const auto convert = [&](const QVideoFrame& frame) {
            // Once true it stays true, so a single conversion on the test's own thread is
            // remembered to the end. The flags are atomic because this runs on a worker.
            onWindowThread = onWindowThread || QThread::currentThread() == thread();
            started.release();
            release.acquire();
            ++finished;
            return QImage(frame.size(), QImage::Format_RGB32);
        };
        QList<QSize> delivered;
        auto converter = std::make_unique<LatestFrameConverter>(
            this, [&](const QImage& image) { delivered.append(image.size()); }, convert);
        converter->submit(solidFrame({1, 1}));
        QVERIFY(started.tryAcquire(1, 5000));
        // The 1 x 1 frame is still held in its conversion. The frames of side 2, 3 and 4 therefore
        // wait, and each takes the place of the one before, so only 4 x 4 is left to convert.
        for (int side : {2, 3, 4})
            converter->submit(solidFrame({side, side}));
        // Two permits, for the running conversion and the one after it. If the frames of side 2 or
        // 3 were converted too, the deliveries would differ from the list expected here.
        release.release(2);
        QTRY_COMPARE(delivered, (QList<QSize>{{1, 1}, {4, 4}}));
        QVERIFY(!onWindowThread);
        QCOMPARE(finished.load(), 2);
        // This also uses up the permit. Left over, it would satisfy the next wait before the third
        // conversion had begun.
        QVERIFY(started.tryAcquire()); // the second conversion's start

        converter->submit(solidFrame({5, 5}));
        QVERIFY(started.tryAcquire(1, 5000));
        // The 5 x 5 frame is held in its conversion until the release below, so the destructor
        // must not wait for the worker: it would hang here.
        converter.reset();
        release.release();
        // The worker still uses this method's local variables, so the test has to wait for it
        // before it may return. The events are then processed to give a late delivery its chance
        // to show.
        QTRY_COMPARE(finished.load(), 3);
        QCoreApplication::processEvents();
        QCOMPARE(delivered.size(), 2);
    }

    // The view's picture follows its sink's frames without converting them in the sink's call,
    // and an empty frame clears it.
    void viewConvertsFramesAside()
    {
        VideoFrameView view;
        view.videoSink()->setVideoFrame(solidFrame({64, 48}));
        // Checked with no event loop turn in between: if the sink's call converted the frame
        // itself, the picture would be there already.
        QVERIFY(view.sourceRect().isEmpty());
        QTRY_COMPARE(view.sourceRect().size(), QSizeF(64, 48));
        view.videoSink()->setVideoFrame(QVideoFrame());
        QTRY_VERIFY(view.sourceRect().isEmpty());
    }

    // The host refuses a sink that no item holds (whose life it cannot keep), and keeps a
    // view's sink alive past the view, destroyed while the video plays, until the player (in
    // the media thread) has let go of it.
    void hostLetsGoOfTheSurface()
    {
        if (!QMediaFormat().supportedFileFormats(QMediaFormat::Decode).contains(QMediaFormat::AVI))
            QSKIP("no AVI decoder on this machine (GStreamer plugins from scripts/deps missing)");
        QTemporaryDir dir;
        const QUrl clip = QUrl::fromLocalFile(writeFile(dir, u"clip.avi"_s, aviFile(40)));
        InProcessVideoPlayer host;
        QVideoSink bare;
        // The expected warning is part of the test: QTest fails it if the message does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"video output refused"_s));
        host.setVideoOutput(&bare);

        auto view = std::make_unique<VideoFrameView>();
        host.setVideoOutput(view.get());
        // The call is a coroutine, and waitFor() runs the event loop until it is done. The clip
        // lasts 4 seconds, so it is normally still playing when the view is destroyed after its
        // first picture.
        QCoro::waitFor(host.invokeMethod(channels::ExoPlayer, u"prepareAndPlay"_s,
                                         QVariantMap{{u"url"_s, clip.toString()}}));
        QTRY_VERIFY_WITH_TIMEOUT(!view->sourceRect().isEmpty(), 10000);
        const QPointer<QVideoSink> sink = view->videoSink();
        view.reset();
        // The view is gone but the sink must still exist, as the player may be writing to it. Only
        // later, in the wait below, may it go.
        QVERIFY(sink);
        QTRY_VERIFY_WITH_TIMEOUT(!sink, 10000);
    }

    // A retired player keeps an audio output of its own until it is destroyed, and lets go at
    // once of one that belongs to someone else, who may destroy it first.
    void retiredPlayerLetsGoOfOthersOutput()
    {
        auto foreign = std::make_unique<QAudioOutput>();
        auto borrowing = std::make_unique<QMediaPlayer>();
        // Taken before the player is moved away, to watch it afterwards without owning it.
        const QPointer<QMediaPlayer> borrower = borrowing.get();
        borrowing->setAudioOutput(foreign.get());
        retireMediaPlayer(std::move(borrowing));
        // Must hold as soon as the call returns: the output is destroyed on the next line while
        // the retired player lives on.
        QCOMPARE(borrower->audioOutput(), nullptr);
        foreign.reset();

        auto owning = std::make_unique<QMediaPlayer>();
        // The player is the output's parent, which sets it apart from the foreign one above: the
        // two are destroyed together, so there is no need to take it away.
        const QPointer<QAudioOutput> own = new QAudioOutput(owning.get());
        owning->setAudioOutput(own);
        const QPointer<QMediaPlayer> owner = owning.get();
        retireMediaPlayer(std::move(owning));
        QCOMPARE(owner->audioOutput(), own.data());
        QTRY_VERIFY_WITH_TIMEOUT(!owner && !own && !borrower, 10000);
    }

    // A clip's poster is its first frame, taken once: a second poster of the same address has
    // it at once.
    void posterIsTheFirstFrameTakenOnce()
    {
        if (!QMediaFormat().supportedFileFormats(QMediaFormat::Decode).contains(QMediaFormat::AVI))
            QSKIP("no AVI decoder on this machine (GStreamer plugins from scripts/deps missing)");
        QTemporaryDir dir;
        const QUrl clip = QUrl::fromLocalFile(writeFile(dir, u"clip.avi"_s, aviFile(20)));
        // Makes sure that the first poster has to be decoded. It would otherwise depend on which
        // tests ran before.
        VideoThumbnail::clearCache();
        VideoThumbnail first;
        first.setSource(clip);
        QVERIFY(!first.ready());
        QTRY_VERIFY_WITH_TIMEOUT(first.ready(), 10000);
        QCOMPARE(first.sourceRect().size(), QSizeF(64, 48));

        VideoThumbnail second;
        second.setSource(clip);
        // Ready with no waiting at all, so the picture came from the cache: decoding the clip
        // again would have needed the event loop.
        QVERIFY(second.ready());
        QCOMPARE(second.sourceRect().size(), QSizeF(64, 48));
    }

    // A player let go while playing sends no further frame to the sink it was given and is
    // destroyed a few seconds later, unloaded.
    void retiredPlayerLeavesItsSink()
    {
        if (!QMediaFormat().supportedFileFormats(QMediaFormat::Decode).contains(QMediaFormat::AVI))
            QSKIP("no AVI decoder on this machine (GStreamer plugins from scripts/deps missing)");
        QTemporaryDir dir;
        auto player = std::make_unique<QMediaPlayer>();
        QVideoSink sink;
        int frames = 0;
        connect(&sink, &QVideoSink::videoFrameChanged, this, [&] { ++frames; });
        player->setVideoSink(&sink);
        player->setSource(QUrl::fromLocalFile(writeFile(dir, u"clip.avi"_s, aviFile(40))));
        // Keeps the clip from ending by itself, so that frames stop only because the player was
        // retired.
        player->setLoops(QMediaPlayer::Infinite);
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(frames > 0, 10000);
        const QPointer<QMediaPlayer> retired = player.get();
        retireMediaPlayer(std::move(player));
        // Its media is unloaded before it is deleted: Qt's player deleted with a decoder in
        // place is called back by it after its destructor ran.
        bool unloadedFirst = false;
        // Connected after the player was handed over, so it sees what happens during the delay.
        // The last source reported before the deletion has to be the empty one.
        connect(retired, &QMediaPlayer::sourceChanged, this,
                [&](const QUrl& source) { unloadedFirst = source.isEmpty(); });
        // At 10 frames per second a player still feeding the sink would add about five in the half
        // second that follows. The player itself must still exist after that time.
        const int seen = frames;
        QTest::qWait(500);
        QCOMPARE(frames, seen);
        QVERIFY(retired);
        QTRY_VERIFY_WITH_TIMEOUT(!retired, 10000);
        QVERIFY(unloadedFirst);
    }

    // The program's pages that play media hand their player over as they go, whether it was
    // declared in the page (the media viewer's video) or made at the first play (a profile's
    // song): the player outlives the page, playing nothing, and is destroyed a few seconds later.
    void pagePlayerOutlivesItsPage_data()
    {
        QTest::addColumn<QByteArray>("page"); // {clip}: the clip's path
        QTest::addColumn<bool>("song");       // played through _toggleSong, else at once
        QTest::newRow("media viewer") << "ChatMediaViewerScreen { urls: ['{clip}'] }"_ba << false;
        QTest::newRow("profile song")
            << "OtherUsersProfileScreen { services: sceneServices; userId: 'p-ben' }"_ba << true;
    }
    void pagePlayerOutlivesItsPage()
    {
        if (!QMediaFormat().supportedFileFormats(QMediaFormat::Decode).contains(QMediaFormat::AVI))
            QSKIP("no AVI decoder on this machine (GStreamer plugins from scripts/deps missing)");
        QFETCH(QByteArray, page);
        QFETCH(bool, song);
        QTemporaryDir dir;
        const QString clip = writeFile(dir, u"clip.avi"_s, aviFile(40));
        // The Loader lets the test destroy the page alone, by making it inactive, while the window
        // and the engine go on.
        test::QmlScene scene("Loader { anchors.fill: parent\n"
                             "  sourceComponent: Component { "_ba +
                             page.replace("{clip}", clip.toUtf8()) + " } }"_ba);
        QQuickItem* loader = scene.root();
        QVERIFY2(loader, qPrintable(scene.warnings().join(u'\n')));
        const QPointer<QQuickItem> shown = loader->property("item").value<QQuickItem*>();
        QVERIFY2(shown, qPrintable(scene.warnings().join(u'\n')));
        if (song)
            QMetaObject::invokeMethod(shown, "_toggleSong",
                                      Q_ARG(QString, QUrl::fromLocalFile(clip).toString()));
        // A page's player belongs to the item that declares or makes it, anywhere in the page.
        const std::function<QMediaPlayer*(QQuickItem*)> playerIn =
            [&](QQuickItem* item) -> QMediaPlayer* {
            // Looks at the item's own children first and then goes down through the child items,
            // since a player is no visual item and is not found among those. The first one met is
            // returned.
            if (auto* player =
                    item->findChild<QMediaPlayer*>(QString(), Qt::FindDirectChildrenOnly))
                return player;
            const QList<QQuickItem*> children = item->childItems();
            for (QQuickItem* child : children) {
                if (QMediaPlayer* player = playerIn(child))
                    return player;
            }
            return nullptr;
        };
        QPointer<QMediaPlayer> media;
        // The assignment inside the condition is repeated with each try, because the player may be
        // made only some time after the page.
        QTRY_VERIFY_WITH_TIMEOUT((media = playerIn(shown)), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::PlayingState, 10000);

        loader->setProperty("active", false);
        QTRY_VERIFY(!shown);
        QVERIFY(media);
        // The player now belongs to an object under the application, so neither the page nor the
        // Loader can take it along when they are destroyed.
        QVERIFY(media->parent() && media->parent()->parent() == QCoreApplication::instance());
        QVERIFY(media->playbackState() != QMediaPlayer::PlayingState);
        qmlEngine(loader)->collectGarbage(); // a player made in script is not collected either
        // Gives the event loop time to carry out a deletion that the collector may have put off.
        QTest::qWait(100);
        QVERIFY(media);
        QTRY_VERIFY_WITH_TIMEOUT(!media, 10000);
    }

    // A player that loaded a video ahead is the one the host plays for that video, with the
    // host's surface; a player loaded for another video is dropped.
    void hostPlaysTheAdoptedPlayer()
    {
        if (!QMediaFormat().supportedFileFormats(QMediaFormat::Decode).contains(QMediaFormat::AVI))
            QSKIP("no AVI decoder on this machine (GStreamer plugins from scripts/deps missing)");
        QTemporaryDir dir;
        const QUrl clip = QUrl::fromLocalFile(writeFile(dir, u"clip.avi"_s, aviFile(8)));
        const QUrl other = QUrl::fromLocalFile(writeFile(dir, u"other.avi"_s, aviFile(4)));
        InProcessVideoPlayer host;
        VideoFrameView view;
        // The handler below is connected directly, so it runs in whichever thread sets the frame.
        // Hence the atomic counter, unlike the plain one in playsGeneratedVideo.
        std::atomic<int> frames = 0;
        connect(
            view.videoSink(), &QVideoSink::videoFrameChanged, this,
            [&](const QVideoFrame& frame) { frames += frame.isValid() ? 1 : 0; },
            Qt::DirectConnection);
        host.setVideoOutput(&view);
        QStringList states;
        connect(&host, &NativeChannels::eventReceived, this,
                [&](const QString&, const QVariant& event) {
                    const QVariantMap map = event.toMap();
                    if (map.value(u"type"_s) == u"state"_s)
                        states.append(map.value(u"payload"_s).toString());
                });
        // There is no service in this test, so the host is told directly to report its events.
        host.listen(channels::ExoPlayerEvents);
        // Made in the media thread, as the drop viewer's prepared videos are.
        const auto prepared = [](const QUrl& url) {
            QMediaPlayer* player = nullptr;
            // The player belongs to the thread in which it is made. The blocking call makes sure
            // that `player` is set on return; it would deadlock if it were called from the media
            // thread itself.
            QMetaObject::invokeMethod(
                mediaThreadKeeper(),
                [&] {
                    player = new QMediaPlayer;
                    player->setSource(url);
                },
                Qt::BlockingQueuedConnection);
            return QPointer<QMediaPlayer>(player);
        };
        // Wraps the player in a function that hands over its ownership when called, so it may be
        // called only once. If the player is gone by then, the result is null.
        const auto claim = [](QPointer<QMediaPlayer> player) {
            return [player] { return std::unique_ptr<QMediaPlayer>(player.data()); };
        };
        const auto play = [&](const QUrl& url) {
            QCoro::waitFor(host.invokeMethod(channels::ExoPlayer, u"prepareAndPlay"_s,
                                             QVariantMap{{u"url"_s, url.toString()}}));
        };

        const QPointer<QMediaPlayer> loaded = prepared(clip);
        std::atomic<bool> loadedPlayed = false;
        // Connected before the host gets the player, so that its start cannot be missed. Both
        // addresses being equal, "ended" alone would not tell this player from a newly made one;
        // its own change to playing does.
        connect(
            loaded, &QMediaPlayer::playbackStateChanged, loaded,
            [&](QMediaPlayer::PlaybackState state) {
                loadedPlayed = loadedPlayed || state == QMediaPlayer::PlayingState;
            },
            Qt::DirectConnection);
        host.adoptPrepared(claim(loaded));
        play(clip);
        QTRY_VERIFY_WITH_TIMEOUT(states.contains(u"ended"_s), 15000);
        QVERIFY(loadedPlayed);
        QVERIFY(frames > 0);

        // A prepared player for another address is dropped; the address opens on a new player.
        const QPointer<QMediaPlayer> stale = prepared(clip);
        // This player has loaded clip.avi while other.avi is asked for next, so the addresses
        // differ and the host must not play it.
        host.adoptPrepared(claim(stale));
        states.clear();
        play(other);
        QTRY_VERIFY_WITH_TIMEOUT(states.contains(u"ended"_s), 15000);
        // Dropping has to end in deletion, otherwise an unused player with its media loaded would
        // stay behind for each such change.
        QTRY_VERIFY_WITH_TIMEOUT(!stale, 10000);
    }

    // The moment viewer prepares the current drop's video ahead and its page shows that very
    // player: the address is opened once, and the picture arrives in the page's surface.
    void momentPageShowsThePreparedVideo()
    {
        if (!QMediaFormat().supportedFileFormats(QMediaFormat::Decode).contains(QMediaFormat::AVI))
            QSKIP("no AVI decoder on this machine (GStreamer plugins from scripts/deps missing)");
        // Declared before the server, whose handler refers to it and may be called for as long as
        // the server exists.
        const QByteArray clip = aviFile(20);
        test::FakeHttpServer server([&](const test::FakeHttpServer::Request&) {
            return test::FakeHttpServer::Reply{200, clip, 0, "video/x-msvideo"};
        });
        // The path marks it as a video, as the media service names encoded videos.
        const QString url = server.origin() + u"/encoded/clip.avi"_s;
        test::QmlScene scene(
            "MomentWatchScreen { services: sceneServices; entries: [{mediaUrl: \"" + url.toUtf8() +
            "\"}] }");
        QQuickItem* video = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((video = scene.item(u"momentVideo"_s)), 10000);
        auto* state = video->property("playerState").value<ExoVideoPlayerState*>();
        QVERIFY(state);
        QTRY_VERIFY_WITH_TIMEOUT(state->playing() || state->error(), 10000);
        QVERIFY2(!state->error(), qPrintable(state->errorText()));
        QQuickItem* surface = test::findItem(video, u"videoSurface"_s);
        QVERIFY(surface);
        QTRY_COMPARE_WITH_TIMEOUT(surface->property("sourceRect").toRectF().size(), QSizeF(64, 48),
                                  10000);
        QTRY_VERIFY_WITH_TIMEOUT(state->timeText().endsWith(u"/ 00:02"_s), 10000);
        // The picture and the duration have arrived by now, so the page has its media. A page that
        // opened the address with a player of its own would have made a second request.
        QCOMPARE(server.requests().size(), 1);
        // The picture is drawn, by whichever renderer the window has (the frames' red is 128).
        const QPoint middle =
            surface->mapToScene(QPointF(surface->width() / 2, surface->height() / 2)).toPoint();
        // Grabs the window again with each try until the picture is there. A difference below 24
        // is allowed, as the colour can shift a little on its way through decoding and drawing.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::abs(qRed(scene.window().grabWindow().pixel(middle)) - 128) < 24, 5000);
    }

    // A generated audio file plays to its end on the card; a missing one fails, and the next
    // tap loads again with a new player.
    void audioCardPlaysAndRetries()
    {
        if (!QMediaFormat().supportedFileFormats(QMediaFormat::Decode).contains(QMediaFormat::Wave))
            QSKIP("no WAV decoder on this machine (GStreamer plugins from scripts/deps missing)");
        QTemporaryDir dir;
        const QString path = writeFile(dir, u"tone.wav"_s, wavFile(0.6));

        AudioMessageState card;
        card.setAudioUrl(QUrl::fromLocalFile(path).toString());
        QSignalSpy snacks(&card, &AudioMessageState::snackRequested);
        // The player is made by the first tap and not with the address. It exists as soon as the
        // call returns, while playing starts later.
        card.togglePlay();
        QVERIFY(card.hasPlayer());
        QTRY_VERIFY_WITH_TIMEOUT(card.playing() || !snacks.isEmpty(), 10000);
        QVERIFY2(snacks.isEmpty(), qPrintable(snacks.value(0).value(0).toString()));
        // No tap stops it here: after 0.6 seconds the card has to leave the playing state by
        // itself.
        QTRY_VERIFY_WITH_TIMEOUT(!card.playing(), 10000);
        QCOMPARE(card.totalText(), u"0:00"_s); // 600 ms is under a second: the row's value
        QCOMPARE(card.positionText(), u"0:00"_s);
        // Again from the start.
        card.togglePlay();
        // The wait is needed before the next tap, which has to find the card playing in order to
        // stop it.
        QTRY_VERIFY_WITH_TIMEOUT(card.playing(), 10000);
        card.togglePlay();
        QTRY_VERIFY(!card.playing());

        AudioMessageState broken;
        broken.setAudioUrl(QUrl::fromLocalFile(dir.filePath(u"missing.wav"_s)).toString());
        QSignalSpy brokenSnacks(&broken, &AudioMessageState::snackRequested);
        broken.togglePlay();
        QTRY_VERIFY_WITH_TIMEOUT(!brokenSnacks.isEmpty(), 10000);
        QVERIFY(
            brokenSnacks.constFirst().value(0).toString().startsWith(u"Audio playback error: "_s));
        // The failed player is dropped, and that is what lets the next tap load the file anew
        // instead of resuming a player in its error state.
        QVERIFY(!broken.hasPlayer());
        QVERIFY(!broken.loading() && !broken.playing());
        // The file now appears under the address the card already has, so the second try can
        // succeed without setting it again.
        writeFile(dir, u"missing.wav"_s, wavFile(0.3));
        broken.togglePlay();
        QVERIFY(broken.hasPlayer());
        QTRY_VERIFY_WITH_TIMEOUT(broken.playing() || brokenSnacks.size() > 1, 10000);
        // Still the one message from the first try: the second tap brought no new error.
        QCOMPARE(brokenSnacks.size(), 1);
    }
};

// The class with Q_OBJECT is declared in a source file, not a header, so the moc output has to be
// included below it.
QTEST_MAIN(TestVideoPlayer)
#include "tst_video_player.moc"
