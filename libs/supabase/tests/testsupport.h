#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <optional>

// Runs a task to completion on a nested event loop (QCoro::waitFor needs default-constructible
// results, which Result<T> is not).
template <typename T> T await(QCoro::Task<T>&& task)
{
    std::optional<T> out;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<void> {
        out.emplace(co_await task);
        loop.quit();
    };
    runner();
    if (!out)
        loop.exec();
    return std::move(*out);
}

inline void await(QCoro::Task<void>&& task)
{
    bool done = false;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<void> {
        co_await task;
        done = true;
        loop.quit();
    };
    runner();
    if (!done)
        loop.exec();
}
