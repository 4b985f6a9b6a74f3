#include "message_collector.h"

#include <QStringList>

namespace korvantis::test {

namespace {
MessageCollector* s_current = nullptr;

int severity(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 0;
    case QtInfoMsg:
        return 1;
    case QtWarningMsg:
        return 2;
    case QtCriticalMsg:
        return 3;
    case QtFatalMsg:
        return 4;
    }
    return 4;
}
} // namespace

MessageCollector::MessageCollector(QtMsgType minimum, QString category)
    : m_minimum(minimum), m_category(std::move(category)), m_outer(s_current)
{
    s_current = this;
    m_previous = qInstallMessageHandler(&MessageCollector::handle);
}

MessageCollector::~MessageCollector()
{
    qInstallMessageHandler(m_previous);
    s_current = m_outer;
}

QString MessageCollector::joined() const
{
    QStringList lines;
    for (const Message& message : m_messages)
        lines.append(message.text);
    return lines.join(QLatin1Char('\n'));
}

void MessageCollector::handle(QtMsgType type, const QMessageLogContext& context,
                              const QString& text)
{
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    // Every live collector sees the message; the outermost passes it on to the handler that was
    // installed before any of them.
    for (MessageCollector* collector = s_current; collector; collector = collector->m_outer) {
        if (severity(type) >= severity(collector->m_minimum) &&
            (collector->m_category.isEmpty() || collector->m_category == category))
            collector->m_messages.append({type, category, text});
        if (!collector->m_outer && collector->m_previous)
            collector->m_previous(type, context, text);
    }
}
} // namespace korvantis::test
