#pragma once

#include "features/chat/attachments/chat_audio.h"

#include <QFile>

namespace korvantis::test {

// The start of an MPEG-4 audio file: an "ftyp" box of brand "M4A " and an empty "mdat" box.
// Enough for storage and the rows; no player is asked to decode it.
inline QByteArray tinyM4a()
{
    return QByteArray::fromHex("0000001c667479704d344120000000004d34412069736f6d6d703432"
                               "000000086d646174");
}

// A microphone that writes tinyM4a() to the path it is given when it stops.
class FakeAudioRecorder : public chat::AudioRecorder
{
public:
    bool allowed = true;
    QString startError; // "" : starts
    bool writes = true; // false: stops without a file
    QString path;
    int releases = 0;
    bool running = false;

    bool microphoneAllowed() const override { return allowed; }
    QString start(const QString& target) override
    {
        if (!startError.isEmpty())
            return startError;
        path = target;
        running = true;
        QFile file(path); // the real recorder creates its file at the start too
        return file.open(QIODevice::WriteOnly) ? QString() : file.errorString();
    }
    QCoro::Task<QString> stop() override
    {
        running = false;
        if (!writes) {
            QFile::remove(path);
            co_return QString();
        }
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(tinyM4a());
        const QString written = path; // co_return moves from what it is given
        co_return written;
    }
    void release() override
    {
        ++releases;
        running = false;
    }
};

} // namespace korvantis::test
