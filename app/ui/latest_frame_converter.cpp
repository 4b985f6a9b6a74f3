#include "ui/latest_frame_converter.h"

#include <QMutex>
#include <QPointer>
#include <QThreadPool>
#include <optional>

namespace korvantis {

namespace {

// Shared by every view; its threads end after a short idle time, so a closed video gives its
// thread back.
QThreadPool& conversionThreads()
{
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setExpiryTimeout(2000);
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

} // namespace

struct LatestFrameConverter::State : std::enable_shared_from_this<State>
{
    QMutex mutex;
    QObject* receiver = nullptr; // cleared under the mutex when the converter goes
    std::function<void(const QImage&)> deliver;
    Convert convert;
    std::optional<QVideoFrame> pending;
    bool running = false;

    void submit(const QVideoFrame& frame)
    {
        QMutexLocker lock(&mutex);
        if (!receiver)
            return;
        pending = frame;
        if (running)
            return;
        running = true;
        lock.unlock();
        conversionThreads().start([self = shared_from_this()] { self->drain(); });
    }

    void drain()
    {
        for (;;) {
            QMutexLocker lock(&mutex);
            if (!pending || !receiver) {
                pending.reset();
                running = false;
                return;
            }
            const QVideoFrame frame = *std::exchange(pending, std::nullopt);
            lock.unlock();
            // An invalid frame (the player stopped or let go) clears the picture.
            QImage image = frame.isValid() ? convert(frame) : QImage();
            lock.relock();
            // Posted while the receiver is known alive; Qt drops the call if it goes first.
            if (receiver)
                QMetaObject::invokeMethod(
                    receiver, [deliver = deliver, image = std::move(image)] { deliver(image); },
                    Qt::QueuedConnection);
        }
    }
};

LatestFrameConverter::LatestFrameConverter(QObject* receiver,
                                           std::function<void(const QImage&)> deliver,
                                           Convert convert)
    : m_state(std::make_shared<State>())
{
    m_state->receiver = receiver;
    m_state->deliver = std::move(deliver);
    m_state->convert = std::move(convert);
}

LatestFrameConverter::~LatestFrameConverter()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->receiver = nullptr;
    m_state->pending.reset();
}

void LatestFrameConverter::submit(const QVideoFrame& frame)
{
    m_state->submit(frame);
}

std::function<void(const QVideoFrame&)> LatestFrameConverter::submitter() const
{
    return [state = m_state](const QVideoFrame& frame) { state->submit(frame); };
}

} // namespace korvantis
