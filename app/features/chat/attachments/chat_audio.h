#pragma once

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

Q_MOC_INCLUDE(<QAudioInput>)
Q_MOC_INCLUDE(<QMediaCaptureSession>)
Q_MOC_INCLUDE(<QMediaRecorder>)

class QAudioInput;
class QMediaCaptureSession;
class QMediaRecorder;

namespace korvantis::chat {

// The microphone as the chat uses it; tests give a fake that writes a file of their own.
class AudioRecorder : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Whether the microphone may be used (desktops ask nobody: true unless there is none).
    virtual bool microphoneAllowed() const = 0;
    // Starts writing `path`; "" when recording runs, else the error's text.
    virtual QString start(const QString& path) = 0;
    // Ends the recording; answers the path once the file is complete ("" when none was written).
    virtual QCoro::Task<QString> stop() = 0;
    // Ends a recording at once and lets the device go (the file may be incomplete).
    virtual void release() = 0;
};

// AAC-LC in an MPEG-4 audio file (.m4a): 128 kbit/s, 44.1 kHz, two channels, through Qt
// Multimedia from the default audio input.
class QtAudioRecorder : public AudioRecorder
{
    Q_OBJECT

public:
    explicit QtAudioRecorder(QObject* parent = nullptr);
    ~QtAudioRecorder() override;
    bool microphoneAllowed() const override { return true; }
    QString start(const QString& path) override;
    QCoro::Task<QString> stop() override;
    void release() override;

private:
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QAudioInput> m_input;
    std::unique_ptr<QMediaRecorder> m_recorder;
    QString m_path;
};

// The composer's microphone: recording, the confirmation sheet's wait and its answer. The
// recording lives in the temporary folder until it is discarded or handed to `send`.
class VoiceNoteRecorder : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    // The sheet is waiting for an answer about this recording.
    Q_PROPERTY(bool confirming READ confirming NOTIFY confirmingChanged)
    Q_PROPERTY(QUrl recordingUrl READ recordingUrl NOTIFY confirmingChanged)
    Q_PROPERTY(int durationSeconds READ durationSeconds NOTIFY confirmingChanged)

public:
    struct Dependencies
    {
        std::shared_ptr<AudioRecorder> recorder; // none: QtAudioRecorder
        std::function<QString()> replyToId;      // the reply target at the stop
        std::function<QString()> folder;         // none: the system's temporary folder
        std::function<qint64()> nowMs;           // none: the system clock
        // Uploads and sends the note (path, reply target, seconds, bytes); it owns the file then.
        std::function<void(QString, QString, int, qint64)> send;
    };

    explicit VoiceNoteRecorder(Dependencies dependencies, QObject* parent = nullptr);
    ~VoiceNoteRecorder() override;

    bool isRecording() const { return m_isRecording; }
    bool confirming() const { return !m_pendingPath.isEmpty(); }
    QUrl recordingUrl() const;
    int durationSeconds() const { return m_duration; }

    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecordingAndSend();
    QCoro::Task<void> stopRecording();
    // The sheet's answer: true sends, anything else deletes the recording.
    Q_INVOKABLE void answer(bool send);

    // A running recording is stopped and its file deleted, as is one waiting for the sheet.
    void close();

Q_SIGNALS:
    void isRecordingChanged();
    void confirmingChanged();
    void snackRequested(const QString& text, bool isError, int durationMs = 3000);

private:
    void setRecording(bool recording);

    Dependencies m_deps;
    bool m_isRecording = false;
    bool m_stopping = false;
    bool m_closed = false;
    QString m_recordingPath;
    QElapsedTimer m_stopwatch;
    QString m_pendingPath; // waiting for the sheet
    QString m_pendingReply;
    int m_duration = 0;
    qint64 m_size = 0;
};

} // namespace korvantis::chat
