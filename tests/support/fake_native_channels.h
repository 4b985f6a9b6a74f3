#pragma once

#include "platform/native_channels.h"

#include <QList>

namespace korvantis::test {

// A host side under the test's control: answers set per channel and method (NotImplemented
// otherwise), records every call, and lets the test call into the program and send events.
class FakeNativeChannels final : public NativeChannels
{
    Q_OBJECT

public:
    struct Call
    {
        QString channel;
        QString method;
        QVariant argument;
    };

    using NativeChannels::NativeChannels;

    void setAnswer(const QString& channel, const QString& method, CallResult result);
    // Calls the program's handler as the host would; answers null when none is installed.
    QCoro::Task<QVariant> callFromHost(QString channel, QString method, QVariant argument);
    void sendEvent(const QString& eventChannel, const QVariant& event);

    const QList<Call>& calls() const { return m_calls; }
    bool hasHandler(const QString& channel) const { return m_handlers.contains(channel); }
    bool isListening(const QString& eventChannel) const
    {
        return m_listening.contains(eventChannel);
    }

    QCoro::Task<CallResult> invokeMethod(QString channel, QString method,
                                         QVariant argument = {}) override;
    void setMethodCallHandler(const QString& channel, MethodHandler handler) override;
    void listen(const QString& eventChannel, const QVariant& argument = {}) override;
    void cancel(const QString& eventChannel) override;

private:
    QHash<QString, CallResult> m_answers;
    QHash<QString, MethodHandler> m_handlers;
    QSet<QString> m_listening;
    QList<Call> m_calls;
};

} // namespace korvantis::test
