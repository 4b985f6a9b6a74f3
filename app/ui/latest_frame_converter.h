#pragma once

#include <QImage>
#include <QObject>
#include <QVideoFrame>
#include <functional>
#include <memory>

namespace korvantis {

// Turns video frames into images on a worker thread, keeping up with the newest frame only: a
// frame that arrives while another is being converted replaces any frame still waiting, so a
// slow conversion drops frames instead of queueing them. Finished images are handed to
// `deliver` on the thread of `receiver`; none arrives once the converter is destroyed.
class LatestFrameConverter
{
public:
    using Convert = std::function<QImage(const QVideoFrame&)>;

    LatestFrameConverter(QObject* receiver, std::function<void(const QImage&)> deliver,
                         Convert convert = &QVideoFrame::toImage);
    ~LatestFrameConverter();
    LatestFrameConverter(const LatestFrameConverter&) = delete;
    LatestFrameConverter& operator=(const LatestFrameConverter&) = delete;

    // Safe from any thread; `submit()` of the object returned by `submitter()` stays safe after
    // the converter is gone (it then does nothing).
    void submit(const QVideoFrame& frame);
    std::function<void(const QVideoFrame&)> submitter() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace korvantis
