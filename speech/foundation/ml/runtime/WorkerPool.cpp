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

WorkerPool::WorkerPool(int workers)
    : workers_(std::max(workers, 0)), claims_(std::make_unique<std::atomic<uint64_t>[]>(static_cast<std::size_t>(4 * (workers_ + 1)))) {
    for (int64_t k = 0; k < workers_; ++k) threads_.emplace_back([this, k] { run(k); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stop_.store(true, std::memory_order_release);
        generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

bool WorkerPool::claim(int64_t i, uint64_t sequence) {
    auto& entry = claims_[static_cast<std::size_t>(i)];
    uint64_t seen = entry.load(std::memory_order_relaxed);
    while (seen < sequence)
        if (entry.compare_exchange_weak(seen, sequence, std::memory_order_acq_rel, std::memory_order_relaxed)) return true;
    return false;
}

void WorkerPool::work(int64_t self) {
    // Read the job's fields as one consistent set.
    const uint64_t sequence = sequence_.load(std::memory_order_acquire);
    if (sequence & 1) return; // between jobs
    const RangeFn* fn = fn_.load(std::memory_order_relaxed);
    const int64_t n = n_.load(std::memory_order_relaxed);
    const int64_t piece = piece_.load(std::memory_order_relaxed);
    const int64_t pieces = pieces_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (sequence_.load(std::memory_order_relaxed) != sequence || fn == nullptr) return;
    // Our own share first, then the others' from their ends (their owners
    // start at their beginnings).
    const int64_t home = self * pieces / (workers_ + 1), homeEnd = (self + 1) * pieces / (workers_ + 1);
    for (int64_t k = 0; k < pieces; ++k) {
        const int64_t i = home + k < homeEnd ? home + k : (home - 1 - (k - (homeEnd - home)) + pieces) % pieces;
        if (!claim(i, sequence)) continue;
        const int64_t begin = i * piece, end = std::min(n, begin + piece);
        (*fn)(begin, end);
        if (finished_.fetch_add(end - begin, std::memory_order_acq_rel) + (end - begin) == n) {
            // The caller may be asleep: wake it under the lock it checks with.
            { std::lock_guard lock(mutex_); }
            done_.notify_all();
        }
    }
}

void WorkerPool::run(int64_t self) {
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
            wake_.wait(lock, [&] { return stop_.load(std::memory_order_relaxed) || generation_.load(std::memory_order_relaxed) != seen; });
            --sleeping_;
        }
        if (stop_.load(std::memory_order_acquire)) return;
        seen = generation_.load(std::memory_order_acquire);
        work(self);
    }
}

void WorkerPool::parallelFor(int64_t n, int64_t grain, RangeFn fn) {
    if (n <= 0) return;
    const int64_t workers = workers_;
    if (workers == 0 || n <= grain || !jobMutex_.try_lock()) {
        fn(0, n);
        return;
    }
    std::lock_guard job(jobMutex_, std::adopt_lock);
    // About four pieces per thread: a descheduled thread then holds up only a small piece.
    const int64_t piece = std::max(grain, (n + 4 * (workers + 1) - 1) / (4 * (workers + 1)));
    // Between jobs the number is odd: workers leave the fields alone while
    // they change. The job runs under the next, even number.
    const uint64_t closed = sequence_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    fn_.store(&fn, std::memory_order_relaxed);
    n_.store(n, std::memory_order_relaxed);
    piece_.store(piece, std::memory_order_relaxed);
    pieces_.store((n + piece - 1) / piece, std::memory_order_relaxed);
    finished_.store(0, std::memory_order_relaxed);
    sequence_.store(closed + 1, std::memory_order_release);
    bool wakeSleepers = false;
    {
        std::lock_guard lock(mutex_);
        generation_.fetch_add(1, std::memory_order_release);
        wakeSleepers = sleeping_ > 0;
    }
    if (wakeSleepers) wake_.notify_all();
    work(workers);
    // The last pieces are usually about to finish: spin a little before sleeping.
    for (int k = 0; k < 4096 && finished_.load(std::memory_order_acquire) != n; ++k) cpuRelax();
    if (finished_.load(std::memory_order_acquire) != n) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return finished_.load(std::memory_order_acquire) == n; });
    }
    // Close the job, so that no worker takes its pieces or calls fn later.
    sequence_.store(closed + 2, std::memory_order_release);
}

} // namespace brannowick::ml::runtime
