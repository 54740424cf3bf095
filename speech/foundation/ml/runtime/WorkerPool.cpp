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
        stop_.store(true, std::memory_order_release);
        generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkerPool::work() {
    while (true) {
        // Read the job's fields as one consistent set.
        const uint64_t seen = cursor_.load(std::memory_order_acquire);
        if ((seen >> kPieceBits) & 1) return; // closed: no job, or its fields are changing
        const RangeFn* fn = fn_.load(std::memory_order_relaxed);
        const int64_t n = n_.load(std::memory_order_relaxed);
        const int64_t piece = piece_.load(std::memory_order_relaxed);
        const int64_t pieces = pieces_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        uint64_t cur = cursor_.load(std::memory_order_relaxed);
        if ((cur >> kPieceBits) != (seen >> kPieceBits)) return;
        // Take the next piece of that job, if it is still running.
        int64_t index = 0;
        while (true) {
            if ((cur >> kPieceBits) != (seen >> kPieceBits)) return;
            index = static_cast<int64_t>(cur & ((uint64_t{1} << kPieceBits) - 1));
            if (fn == nullptr || index >= pieces) return;
            if (cursor_.compare_exchange_weak(cur, cur + 1, std::memory_order_acq_rel, std::memory_order_relaxed)) break;
        }
        const int64_t begin = index * piece, end = std::min(n, begin + piece);
        (*fn)(begin, end);
        if (finished_.fetch_add(end - begin, std::memory_order_acq_rel) + (end - begin) == n) {
            // The caller may be asleep: wake it under the lock it checks with.
            { std::lock_guard lock(mutex_); }
            done_.notify_all();
        }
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
            wake_.wait(lock, [&] { return stop_.load(std::memory_order_relaxed) || generation_.load(std::memory_order_relaxed) != seen; });
            --sleeping_;
        }
        if (stop_.load(std::memory_order_acquire)) return;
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
    // About four pieces per thread: a descheduled thread then holds up only a small piece.
    constexpr int64_t kMostPieces = (int64_t{1} << kPieceBits) - 1;
    const int64_t piece = std::max({grain, (n + 4 * (workers + 1) - 1) / (4 * (workers + 1)), (n + kMostPieces - 1) / kMostPieces});
    // Between jobs the sequence number is odd (closed): workers leave the
    // fields alone while they change. The job opens with the next, even one.
    const uint64_t closed = cursor_.load(std::memory_order_relaxed) >> kPieceBits;
    std::atomic_thread_fence(std::memory_order_release);
    fn_.store(&fn, std::memory_order_relaxed);
    n_.store(n, std::memory_order_relaxed);
    piece_.store(piece, std::memory_order_relaxed);
    pieces_.store((n + piece - 1) / piece, std::memory_order_relaxed);
    finished_.store(0, std::memory_order_relaxed);
    cursor_.store((closed + 1) << kPieceBits, std::memory_order_release);
    bool wakeSleepers = false;
    {
        std::lock_guard lock(mutex_);
        generation_.fetch_add(1, std::memory_order_release);
        wakeSleepers = sleeping_ > 0;
    }
    if (wakeSleepers) wake_.notify_all();
    work();
    // The last pieces are usually about to finish: spin a little before sleeping.
    for (int k = 0; k < 4096 && finished_.load(std::memory_order_acquire) != n; ++k) cpuRelax();
    if (finished_.load(std::memory_order_acquire) != n) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return finished_.load(std::memory_order_acquire) == n; });
    }
    // Close the job, so that no worker takes its pieces or calls fn later.
    cursor_.store((closed + 2) << kPieceBits, std::memory_order_release);
}

} // namespace brannowick::ml::runtime
