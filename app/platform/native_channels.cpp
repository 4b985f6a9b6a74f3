#include "native_channels.h"

#include "utils/logging.h"

namespace korvantis {

void UnavailableNativeChannels::noteOnce(const QString& channel)
{
    if (m_noted.contains(channel))
        return;
    m_noted.insert(channel);
    qCDebug(lcNativeChannels).noquote() << "no host side for" << channel;
}

QCoro::Task<NativeChannels::CallResult>
UnavailableNativeChannels::invokeMethod(QString channel, QString method, QVariant argument)
{
    Q_UNUSED(method)
    Q_UNUSED(argument)
    noteOnce(channel);
    co_return CallResult{};
}

void UnavailableNativeChannels::setMethodCallHandler(const QString& channel, MethodHandler handler)
{
    // Without a host nothing ever calls in, so there is nothing to keep.
    Q_UNUSED(channel)
    Q_UNUSED(handler)
}

void UnavailableNativeChannels::listen(const QString& eventChannel, const QVariant& argument)
{
    Q_UNUSED(argument)
    noteOnce(eventChannel);
}

void UnavailableNativeChannels::cancel(const QString& eventChannel)
{
    Q_UNUSED(eventChannel)
}

} // namespace korvantis
