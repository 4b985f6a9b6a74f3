#pragma once

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <coroutine>
#include <optional>
#include <tuple>
#include <type_traits>

namespace supabase {

// Awaits one emission of a signal for at most a time-out: the signal's arguments, or nothing
// when the time ran out. Use `co_await signalWithin(sender, &Sender::signal, timeout)`.
//
// Written for the case where the signal may still come after the time-out (a keyring job, a
// late reply): the emission is queued to a context object that dies with this wait, so a late
// emission is dropped instead of resuming a coroutine that has moved on or ended. When the
// sender is destroyed while waiting, the wait never resumes (a member coroutine of the sender
// must not run on).
template <typename Sender, typename... Args> class SignalWithin
{
public:
    using Value = std::tuple<std::remove_cvref_t<Args>...>;

    SignalWithin(Sender* sender, void (Sender::*signal)(Args...), std::chrono::milliseconds timeout)
        : m_sender(sender), m_signal(signal), m_timeout(timeout)
    {
    }
    // Moved only before it is awaited, so nothing is connected yet.
    SignalWithin(SignalWithin&& other) noexcept
        : m_sender(other.m_sender), m_signal(other.m_signal), m_timeout(other.m_timeout)
    {
    }
    SignalWithin(const SignalWithin&) = delete;
    SignalWithin& operator=(const SignalWithin&) = delete;
    SignalWithin& operator=(SignalWithin&&) = delete;

    bool await_ready() const noexcept { return m_sender == nullptr; }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        m_awaiting = awaiting;
        QObject::connect(
            m_sender, m_signal, &m_context,
            [this](Args... args) {
                if (m_settled)
                    return;
                m_value.emplace(std::forward<Args>(args)...);
                settle();
            },
            Qt::QueuedConnection);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, m_sender, [this] {
            if (!m_settled)
                settle();
        });
        m_timer.start(std::max(m_timeout, std::chrono::milliseconds::zero()));
    }

    std::optional<Value> await_resume() { return std::move(m_value); }

private:
    void settle()
    {
        m_settled = true;
        m_timer.stop();
        m_awaiting.resume();
    }

    Sender* m_sender;
    void (Sender::*m_signal)(Args...);
    std::chrono::milliseconds m_timeout;
    // Receives the queued emission; its destruction drops one still queued.
    QObject m_context;
    QTimer m_timer;
    std::coroutine_handle<> m_awaiting;
    std::optional<Value> m_value;
    bool m_settled = false;
};

template <typename Sender, typename... Args>
SignalWithin<Sender, Args...> signalWithin(Sender* sender, void (Sender::*signal)(Args...),
                                           std::chrono::milliseconds timeout)
{
    return SignalWithin<Sender, Args...>(sender, signal, timeout);
}

} // namespace supabase
