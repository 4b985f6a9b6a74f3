/*
 * Plays the host side in memory: the program's calls are recorded and answered from a table, while
 * the test's calls and events go to the handlers and listeners the program has registered.
 */
#include "fake_native_channels.h"

using namespace Qt::StringLiterals;

namespace korvantis::test {

namespace {
QString answerKey(const QString& channel, const QString& method)
{
    return channel + u'#' + method;
}
} // namespace

void FakeNativeChannels::setAnswer(const QString& channel, const QString& method, CallResult result)
{
    // An answer is not used up: it serves repeated calls until another replaces it.
    m_answers.insert(answerKey(channel, method), std::move(result));
}

QCoro::Task<QVariant> FakeNativeChannels::callFromHost(QString channel, QString method,
                                                       QVariant argument)
{
    const auto it = m_handlers.constFind(channel);
    if (it == m_handlers.cend())
        co_return QVariant();
    // Copied out, since the table may change while the handler's coroutine is suspended.
    const MethodHandler handler = *it;
    co_return co_await handler(method, argument);
}

void FakeNativeChannels::sendEvent(const QString& eventChannel, const QVariant& event)
{
    // An event nobody listens for is dropped, not kept for a later listener.
    if (m_listening.contains(eventChannel))
        Q_EMIT eventReceived(eventChannel, event);
}

QCoro::Task<NativeChannels::CallResult>
FakeNativeChannels::invokeMethod(QString channel, QString method, QVariant argument)
{
    m_calls.append({channel, method, argument});
    co_return m_answers.value(answerKey(channel, method), CallResult{});
}

void FakeNativeChannels::setMethodCallHandler(const QString& channel, MethodHandler handler)
{
    // An empty handler uninstalls the channel's current one.
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

void FakeNativeChannels::listen(const QString& eventChannel, const QVariant&)
{
    m_listening.insert(eventChannel);
}

void FakeNativeChannels::cancel(const QString& eventChannel)
{
    m_listening.remove(eventChannel);
}

} // namespace korvantis::test
