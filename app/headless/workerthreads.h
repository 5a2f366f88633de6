#pragma once
// Helper threads for work shared out in pieces, started and ended so that neither a thread
// the system refuses nor memory running out in one of them ends the program.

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

}  // namespace tallow
