#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <memory>
#include <type_traits>

// Runs `handler` on the context's thread once the future has finished, and
// answers a future of what it returns. Unlike QFuture::then with a context
// (which in Qt 6.4 aborts when the context is gone before the work ends), a
// context that is gone by then simply drops the handler, and the answer is
// cancelled. Stores and the composition root hand results back through it.
namespace AfterwardsDetail {
template <class T, class Handler>
struct HandlerResult {
    using type = std::invoke_result_t<Handler, const T&>;
};
template <class Handler>
struct HandlerResult<void, Handler> {
    using type = std::invoke_result_t<Handler>;
};

template <class T>
T takeOrDefault(QFutureWatcher<T>* watcher)
{
    if constexpr (std::is_default_constructible_v<T>) {
        if (watcher->future().resultCount() == 0)
            return T{};
    }
    return watcher->result();
}

} // namespace AfterwardsDetail

template <class T, class Handler>
auto afterwards(QObject* context, QFuture<T> future, Handler handler)
{
    using Result = typename AfterwardsDetail::HandlerResult<T, Handler>::type;
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> answer = promise->future();
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, promise, handler = std::move(handler)]() mutable {
                         watcher->deleteLater();
                         if constexpr (std::is_void_v<T>) {
                             if constexpr (std::is_void_v<Result>)
                                 handler();
                             else
                                 promise->addResult(handler());
                         } else {
                             if (watcher->future().resultCount() == 0) {
                                 if constexpr (!std::is_default_constructible_v<T>) {
                                     // Nothing to hand over: the answer is cancelled.
                                     promise->future().cancel();
                                     promise->finish();
                                     return;
                                 }
                             }
                             const T value = AfterwardsDetail::takeOrDefault(watcher);
                             if constexpr (std::is_void_v<Result>)
                                 handler(value);
                             else
                                 promise->addResult(handler(value));
                         }
                         promise->finish();
                     });
    watcher->setFuture(future);
    return answer;
}
