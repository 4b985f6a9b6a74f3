/*
 * Carries join requests to the backend, one stored procedure per method. Calls that need the
 * answer go through onBackend(), which supplies the client, and turn its data into the result
 * type, while cancelling and reviewing go through callProcedure() and report just success or an
 * error. No state is kept between calls, so a request's progress lives in the backend alone.
 */
#include "data/join_request_repository.h"

#include <QJsonObject>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

QCoro::Task<supabase::Result<QJsonValue>> JoinRequestRepository::joinOrRequest(QString communityId,
                                                                               QString userId) const
{
    // The lambda captures by reference. That holds because this coroutine keeps its by-value
    // parameters in its own frame and stays suspended there until onBackend() is done.
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QJsonValue>> {
        const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                    {u"p_user_id"_s, userId},
                                    {u"p_message"_s, QJsonValue::Null}};
        const auto answer =
            co_await client->rpc(u"community_join_or_request"_s, arguments).execute();
        if (!answer)
            co_return answer.error();
        co_return answer.value().data;
    });
}

QCoro::Task<supabase::Result<bool>>
JoinRequestRepository::hasPendingJoinRequest(QString communityId, QString userId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<bool>> {
        const QJsonObject arguments{{u"p_community_id"_s, communityId}, {u"p_user_id"_s, userId}};
        const auto answer =
            co_await client->rpc(u"community_has_pending_request"_s, arguments).execute();
        if (!answer)
            co_return answer.error();
        // toBool() gives false for anything but a JSON boolean, so a null or a number in a
        // successful answer reads as "no pending request".
        co_return answer.value().data.toBool();
    });
}

QCoro::Task<supabase::Result<void>> JoinRequestRepository::cancelJoinRequest(QString communityId,
                                                                             QString userId) const
{
    const QJsonObject arguments{{u"p_community_id"_s, communityId}, {u"p_user_id"_s, userId}};
    co_return co_await callProcedure(u"community_cancel_request"_s, arguments);
}

QCoro::Task<supabase::Result<QVariantList>>
JoinRequestRepository::pendingJoinRequests(QString communityId, QString reviewerId) const
{
    // A default QJsonValue is JSON null: an empty reviewer goes out as null under its key, not as
    // an empty string.
    const QJsonValue reviewer = reviewerId.isEmpty() ? QJsonValue() : QJsonValue(reviewerId);
    QJsonObject arguments;
    arguments.insert(u"p_community_id"_s, communityId);
    arguments.insert(u"p_reviewer_id"_s, reviewer);
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(
                co_await client->rpc(u"community_pending_join_requests"_s, arguments).execute());
        });
}

QCoro::Task<supabase::Result<void>>
JoinRequestRepository::reviewJoinRequest(QString requestId, QString action,
                                         QString reviewerId) const
{
    // The reviewer is null when empty, as in pendingJoinRequests(), and the note is null in each
    // review.
    const QJsonValue reviewer = reviewerId.isEmpty() ? QJsonValue() : QJsonValue(reviewerId);
    const QJsonObject arguments{{u"p_request_id"_s, requestId},
                                {u"p_action"_s, action},
                                {u"p_note"_s, QJsonValue()},
                                {u"p_reviewer_id"_s, reviewer}};
    co_return co_await callProcedure(u"community_review_join_request"_s, arguments);
}

} // namespace korvantis
