#pragma once

// Work run off the user-interface thread, with its hand-overs marked for ThreadSanitizer. Qt's
// thread pool, futures and queued signals pass work and results between threads through futexes
// that the sanitizer cannot see in a Qt built without it. The marks state the same hand-overs
// where the window's own code makes them, so that the sanitizer orders what the two sides touch
// and still reports every access that nothing orders. In other builds they are nothing.

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);
#endif

namespace quendral::view {

namespace detail {
inline char handOverPoint;
}

/// What this thread wrote so far is handed to the next thread that takes over.
inline void handOver() {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(&detail::handOverPoint);
#endif
}

/// This thread sees what was handed over.
inline void takeOver() {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(&detail::handOverPoint);
#endif
}

/// Work run aside: takes over what its starter handed over, and hands over what it made when it
/// ends, however it ends.
class AsideWork {
public:
    AsideWork() { takeOver(); }
    AsideWork(const AsideWork &) = delete;
    AsideWork &operator=(const AsideWork &) = delete;
    ~AsideWork() { handOver(); }
};

/// Runs `work` on `pool` (Qt's global thread pool unless told): its result, or what it threw,
/// comes as a future. Unlike QtConcurrent::run, the job is made whole before its hand-over is
/// marked, so that everything the worker reads of it is handed over. Whoever takes the result
/// calls takeOver().
template <typename Work>
QFuture<std::invoke_result_t<Work &>> runAside(Work work,
                                               QThreadPool &pool = *QThreadPool::globalInstance()) {
    using Result = std::invoke_result_t<Work &>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    std::function<void()> job = [promise, work = std::move(work)]() mutable {
        takeOver();
        try {
            Result result = work();
            handOver();
            promise->addResult(std::move(result));
        } catch (...) {
            handOver();
            promise->setException(std::current_exception());
        }
        promise->finish();
    };
    handOver();
    pool.start(std::move(job));
    return future;
}

} // namespace quendral::view
