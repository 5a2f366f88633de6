#pragma once
// Helper threads for work shared out in pieces, started and ended so that neither a thread
// the system refuses nor memory running out in one of them ends the program.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tallow {

// Runs functions on threads of their own. A function that throws ends only its own thread:
// the first exception is kept for rethrow() and `stopOthers` is called so that the others can
// end early. Destruction stops (through the same function) and joins what still runs.
class WorkerThreads {
public:
    explicit WorkerThreads(std::function<void()> stopOthers) : stop_(std::move(stopOthers)) {}
    ~WorkerThreads() {
        if (threads_.empty()) return;
        stop_();
        join();
    }
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Starts `work` on a new thread; false when the system (or the memory) for one is
    // lacking: the caller goes on with the threads it has, its own among them.
    bool start(std::function<void()> work) {
        try {
            threads_.emplace_back([this, work = std::move(work)] { guarded(work); });
            return true;
        } catch (const std::system_error&) {
            return false;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    // Runs `work` on the calling thread under the same rule as the started ones.
    void run(const std::function<void()>& work) { guarded(work); }

    std::size_t started() const { return threads_.size(); }

    void join() {
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

    // After join(): throws again what the first failing function threw, if any did.
    void rethrow() {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    void guarded(const std::function<void()>& work) noexcept {
        try {
            work();
        } catch (...) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (!failure_) failure_ = std::current_exception();
            }
            stop_();
        }
    }

    std::function<void()> stop_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::exception_ptr failure_;
};

// Hands the items 0 .. total-1 out, one at a time, to `threads` workers (0: one per core; never
// more than there are items, nor more than 64). Each worker is made on its own thread by
// makeWorker(), which returns what handles one item: a callable taking the item's number and
// returning false to stop all the work (a failure it has recorded). When not one thread can be
// started, the calling thread does the work itself. Meanwhile the calling thread calls
// progress(done, total) about ten times a second and once at the end; false from it cancels:
// the workers stop after the items they hold. What a worker threw is thrown again here, once
// all have ended. Returns false when the work was cancelled before it was done.
template <typename MakeWorker>
bool shareOutWork(std::size_t total, int threads, MakeWorker&& makeWorker,
                  const std::function<bool(std::size_t done, std::size_t total)>& progress) {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable wake;
    const auto halt = [&] {
        const std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        wake.notify_all();
    };
    const auto work = [&] {
        auto item = makeWorker();
        for (;;) {
            if (stop.load()) break;
            const std::size_t i = next.fetch_add(1);
            if (i >= total) break;
            if (!item(i)) {
                halt();
                break;
            }
            if (done.fetch_add(1) + 1 == total) {
                const std::lock_guard<std::mutex> lock(mutex);
                wake.notify_all();
            }
        }
    };

    unsigned count = threads > 0 ? static_cast<unsigned>(threads) : std::thread::hardware_concurrency();
    count = std::max(1u, std::min<unsigned>(count, static_cast<unsigned>(std::min<std::size_t>(total, 64))));
    WorkerThreads workers(halt);
    if (total > 0) {
        for (unsigned t = 0; t < count && workers.start(work); ++t) {
        }
        if (workers.started() == 0) workers.run(work);
    }
    bool cancelled = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait_for(lock, std::chrono::milliseconds(100), [&] { return stop.load() || done.load() == total; });
        }
        const bool finished = stop.load() || done.load() == total;
        if (progress && !progress(done.load(), total) && !finished) {
            cancelled = true;
            stop = true;
        }
        if (finished || cancelled) break;
    }
    workers.join();
    workers.rethrow();
    return !cancelled;
}

}  // namespace tallow
