#include "speech/foundation/ml/runtime/internal/WorkerPool.h"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace brannowick::ml::runtime {

namespace {

void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// How long a worker keeps looking for the next job before it sleeps.
constexpr auto kSpin = std::chrono::microseconds(50);

} // namespace

WorkerPool& WorkerPool::shared() {
    static WorkerPool pool(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 64u)) - 1);
    return pool;
}

WorkerPool::WorkerPool(int workers) {
    for (int k = 0; k < workers; ++k) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    while (fn_ && next_ < n_) {
        const int64_t begin = next_;
        const int64_t end = std::min(n_, begin + piece_);
        next_ = end;
        const auto* fn = fn_;
        lock.unlock();
        (*fn)(begin, end);
        lock.lock();
        finished_ += end - begin;
        if (finished_ == n_) done_.notify_all();
    }
}

void WorkerPool::run() {
    uint64_t seen = 0;
    while (true) {
        // Spin a little: the next kernel's job usually follows at once.
        const auto until = std::chrono::steady_clock::now() + kSpin;
        bool fresh = false;
        for (int k = 0; !fresh; ++k) {
            fresh = generation_.load(std::memory_order_acquire) != seen;
            if (!fresh) {
                cpuRelax();
                if ((k & 63) == 63 && std::chrono::steady_clock::now() > until) break;
            }
        }
        if (!fresh) {
            std::unique_lock lock(mutex_);
            ++sleeping_;
            wake_.wait(lock, [&] { return stop_ || generation_.load(std::memory_order_relaxed) != seen; });
            --sleeping_;
        }
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        seen = generation_.load(std::memory_order_acquire);
        work();
    }
}

void WorkerPool::parallelFor(int64_t n, int64_t grain, RangeFn fn) {
    if (n <= 0) return;
    const int64_t workers = static_cast<int64_t>(threads_.size());
    if (workers == 0 || n <= grain || !jobMutex_.try_lock()) {
        fn(0, n);
        return;
    }
    std::lock_guard job(jobMutex_, std::adopt_lock);
    bool wakeSleepers = false;
    {
        std::lock_guard lock(mutex_);
        fn_ = &fn;
        n_ = n;
        // About four pieces per thread: a descheduled thread then holds up only a small piece.
        piece_ = std::max(grain, (n + 4 * (workers + 1) - 1) / (4 * (workers + 1)));
        next_ = 0;
        finished_ = 0;
        generation_.fetch_add(1, std::memory_order_release);
        wakeSleepers = sleeping_ > 0;
    }
    if (wakeSleepers) wake_.notify_all();
    work();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return finished_ == n_; });
    fn_ = nullptr;
}

} // namespace brannowick::ml::runtime
