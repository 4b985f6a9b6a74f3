#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace korvantis::test {

// Collects the log messages of at least a given severity while it lives (optionally of one
// category only); messages are still passed to the handler installed before it.
class MessageCollector
{
public:
    struct Message
    {
        QtMsgType type;
        QString category;
        QString text;
    };

    explicit MessageCollector(QtMsgType minimum = QtWarningMsg, QString category = {});
    ~MessageCollector();
    MessageCollector(const MessageCollector&) = delete;
    MessageCollector& operator=(const MessageCollector&) = delete;

    const QList<Message>& messages() const { return m_messages; }
    void add(const QString& text) { m_messages.append({QtWarningMsg, QString(), text}); }
    void clear() { m_messages.clear(); }
    // All texts, one a line, for failure messages.
    QString joined() const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QtMsgType m_minimum;
    QString m_category;
    QList<Message> m_messages;
    QtMessageHandler m_previous;
    MessageCollector* m_outer;
};

} // namespace korvantis::test
