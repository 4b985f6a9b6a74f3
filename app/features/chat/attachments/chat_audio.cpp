/*
 * Records a voice note from the default microphone and holds the file until the user decides
 * whether it is sent. VoiceNoteRecorder drives an AudioRecorder: startRecording picks a path and
 * starts writing, stopRecording awaits the finished file and parks it as pending, and answer hands
 * it to the send callback or deletes it. The path moves from m_recordingPath to m_pendingPath on
 * the way, and close() deletes whatever either one still names. A pending note has to be answered
 * before another recording can start.
 */
#include "features/chat/attachments/chat_audio.h"

#include "features/chat/attachments/attachment_payloads.h"
#include "features/chat/chat_logging.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

// --- Qt Multimedia recorder --------------------------------------------------------------------

QtAudioRecorder::QtAudioRecorder(QObject* parent) : AudioRecorder(parent) {}

QtAudioRecorder::~QtAudioRecorder()
{
    release();
}

QString QtAudioRecorder::start(const QString& path)
{
    // A recording left from an earlier start is ended first, so two sessions never compete for
    // these members.
    release();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return u"No microphone found"_s;
    m_session = std::make_unique<QMediaCaptureSession>();
    m_input = std::make_unique<QAudioInput>(device);
    m_recorder = std::make_unique<QMediaRecorder>();
    // The session only borrows the input and the recorder; the unique_ptr members own them and
    // have to outlive its use of them.
    m_session->setAudioInput(m_input.get());
    m_session->setRecorder(m_recorder.get());
    QMediaFormat format(QMediaFormat::Mpeg4Audio);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    m_recorder->setMediaFormat(format);
    m_recorder->setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
    m_recorder->setAudioBitRate(128000);
    m_recorder->setAudioSampleRate(44100);
    m_recorder->setAudioChannelCount(2);
    m_recorder->setOutputLocation(QUrl::fromLocalFile(path));
    m_path = path;
    m_recorder->record();
    // Only an error that is already set right after record() is reported here. Its text is copied
    // before release() destroys the recorder that holds it.
    if (m_recorder->error() != QMediaRecorder::NoError) {
        const QString error = m_recorder->errorString();
        release();
        return error.isEmpty() ? u"The recorder did not start"_s : error;
    }
    return {};
}

QCoro::Task<QString> QtAudioRecorder::stop()
{
    if (!m_recorder)
        co_return QString();
    // release() can destroy the recorder while the loop below is suspended, so the guarded pointer
    // is tested again after each wait.
    QPointer<QMediaRecorder> recorder = m_recorder.get();
    const QString path = m_path;
    if (recorder->recorderState() != QMediaRecorder::StoppedState) {
        recorder->stop();
        // The file is complete once the recorder reports it stopped.
        while (recorder && recorder->recorderState() != QMediaRecorder::StoppedState)
            co_await qCoro(recorder.data(), &QMediaRecorder::recorderStateChanged);
    }
    if (!recorder)
        co_return QString();
    // The recorder may have written to another location than the one asked for. It is read before
    // release() destroys the recorder, and the requested path serves when it is empty.
    const QString written = recorder->actualLocation().toLocalFile();
    release();
    co_return written.isEmpty() ? path : written;
}

// Stops before destroying, then leaves all three pointers null, so a repeated call does nothing
// and stop() answers an empty path.
void QtAudioRecorder::release()
{
    if (m_recorder && m_recorder->recorderState() != QMediaRecorder::StoppedState)
        m_recorder->stop();
    m_recorder.reset();
    m_input.reset();
    m_session.reset();
}

// --- Voice note recorder -----------------------------------------------------------------------

VoiceNoteRecorder::VoiceNoteRecorder(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    // Filling in the default here lets the other methods use m_deps.recorder without a null check.
    if (!m_deps.recorder)
        m_deps.recorder = std::make_shared<QtAudioRecorder>();
}

VoiceNoteRecorder::~VoiceNoteRecorder()
{
    close();
}

QUrl VoiceNoteRecorder::recordingUrl() const
{
    return m_pendingPath.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_pendingPath);
}

void VoiceNoteRecorder::setRecording(bool recording)
{
    if (m_isRecording == recording)
        return;
    m_isRecording = recording;
    Q_EMIT isRecordingChanged();
}

void VoiceNoteRecorder::startRecording()
{
    // One set of path and pending fields serves all recordings, so a new one is refused while
    // another runs, is being finished or waits for its answer.
    if (m_closed || m_isRecording || m_stopping || confirming())
        return;
    if (!m_deps.recorder->microphoneAllowed()) {
        Q_EMIT snackRequested(u"Microphone permission denied"_s, true, 4000);
        return;
    }
    const QString folder = m_deps.folder ? m_deps.folder() : QDir::tempPath();
    const qint64 now = m_deps.nowMs ? m_deps.nowMs() : QDateTime::currentMSecsSinceEpoch();
    m_recordingPath = voiceRecordingPath(folder, now);
    // Started before the recorder, so the measured time includes the time the device takes to
    // start.
    m_stopwatch.start();
    const QString error = m_deps.recorder->start(m_recordingPath);
    if (!error.isEmpty()) {
        qCWarning(lcChat).noquote() << "[VoiceNote] Record error:" << error;
        QFile::remove(m_recordingPath);
        m_recordingPath.clear();
        m_stopwatch.invalidate();
        Q_EMIT snackRequested(u"Record error: "_s + error, true);
        return;
    }
    setRecording(true);
}

void VoiceNoteRecorder::stopRecordingAndSend()
{
    stopRecording();
}

QCoro::Task<void> VoiceNoteRecorder::stopRecording()
{
    if (!m_isRecording || m_closed)
        co_return;
    // Cleared before the recorder is asked: a second press sends nothing more.
    setRecording(false);
    // m_isRecording is already false during the wait below; this flag is what keeps startRecording
    // out until the file is complete.
    m_stopping = true;
    QPointer<VoiceNoteRecorder> self(this);
    // The local reference keeps the recorder alive if this object is destroyed during the wait;
    // the code after it then touches no member and only deletes the file.
    const std::shared_ptr<AudioRecorder> recorder = m_deps.recorder;
    const QString path = co_await recorder->stop();
    if (!self) {
        QFile::remove(path);
        co_return;
    }
    m_stopping = false;
    const qint64 elapsed = m_stopwatch.isValid() ? m_stopwatch.elapsed() : 0;
    m_stopwatch.invalidate();
    m_recordingPath.clear();
    // close() ran during the wait. It deleted the requested path, but the recorder may have
    // finished the file since or under another name.
    if (m_closed) {
        QFile::remove(path);
        co_return;
    }
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile())
        co_return;
    m_pendingPath = path;
    // Read once at the stop, so a reply target changed while the sheet is open does not affect
    // this note.
    m_pendingReply = m_deps.replyToId ? m_deps.replyToId() : QString();
    m_duration = voiceNoteDuration(elapsed);
    m_size = file.size();
    Q_EMIT confirmingChanged();
}

void VoiceNoteRecorder::answer(bool send)
{
    if (!confirming())
        return;
    // The path is taken out before the signal, so listeners already see confirming() as false and
    // a second answer returns at once.
    const QString path = std::exchange(m_pendingPath, QString());
    Q_EMIT confirmingChanged();
    // Once handed over, the file is left alone here. Without a send callback, even a true answer
    // deletes it.
    if (send && m_deps.send && !m_closed) {
        m_deps.send(path, m_pendingReply, m_duration, m_size);
        return;
    }
    QFile::remove(path);
}

void VoiceNoteRecorder::close()
{
    if (m_closed)
        return;
    // Set before any signal goes out, so a handler reacting to one cannot start a new recording.
    m_closed = true;
    if (m_isRecording) {
        m_deps.recorder->release();
        setRecording(false);
    }
    // Also covers a stop still being awaited, where m_isRecording is false but the path is still
    // set.
    if (!m_recordingPath.isEmpty())
        QFile::remove(std::exchange(m_recordingPath, QString()));
    if (!m_pendingPath.isEmpty()) {
        QFile::remove(std::exchange(m_pendingPath, QString()));
        Q_EMIT confirmingChanged();
    }
}

} // namespace korvantis::chat
