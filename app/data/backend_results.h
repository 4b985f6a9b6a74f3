#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <supabase/error.h>
#include <supabase/query.h>

namespace supabase {
class Client;
}

// Shared by the repositories: answers turned into rows, and the error for a missing client.
namespace korvantis {

// The error a repository answers when the program runs without a backend client.
supabase::Error noBackendError();

// The rows of an answer; an answer that is not a list of rows is an error, not an empty list.
supabase::Result<QVariantList> rowsFrom(const supabase::Result<supabase::Response>& answer);

// How many rows an answer lists (a select's matches, or the rows a write's select returned).
supabase::Result<int> rowCountOf(const supabase::Result<supabase::Response>& answer);

// The row of a maybeSingle answer; none when there is no such row. Anything but an object or null
// is an error.
supabase::Result<std::optional<QVariantMap>>
singleRowFrom(const supabase::Result<supabase::Response>& answer);

// Success or the answer's error, for a write whose answer carries nothing the caller reads.
template <typename T> supabase::Result<void> doneFrom(const supabase::Result<T>& answer)
{
    if (!answer.ok())
        return answer.error();
    return {};
}

} // namespace korvantis
