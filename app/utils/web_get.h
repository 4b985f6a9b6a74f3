#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

namespace korvantis {

struct WebReply
{
    int status = 0;
    QByteArray body;
};

// The text as a form-style query component: reserved characters escaped, a space as "+".
QString encodeQueryComponent(const QString& text);

// A plain GET without extra headers or a time-out of its own; nothing on a network failure.
QCoro::Task<std::optional<WebReply>> webGet(QUrl url);

} // namespace korvantis
