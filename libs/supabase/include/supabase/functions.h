#pragma once

#include "supabase/error.h"
#include "supabase/http.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QObject>

namespace supabase {

class Client;

struct FunctionResponse
{
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QJsonValue json() const; // the body parsed as JSON; undefined when it is not JSON
};

// /functions/v1/<name>. A non-2xx answer is an Error carrying the status, and the body as
// `details` (parsed JSON when possible, else text).
class Functions : public QObject
{
    Q_OBJECT
public:
    explicit Functions(Client* client);

    QCoro::Task<Result<FunctionResponse>> invoke(const QString& name, const QJsonValue& body = {},
                                                 QList<RawHeader> extraHeaders = {});

private:
    Client* m_client;
};

} // namespace supabase
