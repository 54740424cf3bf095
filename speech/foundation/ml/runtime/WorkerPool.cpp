#include "speech/foundation/ml/runtime/internal/WorkerPool.h"

#include <algorithm>

namespace brannowick::ml::runtime {

WorkerPool& WorkerPool::shared() {
    // Matrix-vector products stop scaling once memory bandwidth is used up.
    static WorkerPool pool(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)) - 1);
    return pool;
}

WorkerPool::WorkerPool(int workers) {
    for (int k = 0; k < workers; ++k) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkerPool::work() {
    // Takes pieces until none are left; mutex_ is held on entry and exit.
    std::unique_lock lock(mutex_, std::adopt_lock);
    while (next_ < n_) {
        const int64_t begin = next_;
        const int64_t end = std::min(n_, begin + piece_);
        next_ = end;
        const auto* fn = fn_;
        lock.unlock();
        (*fn)(begin, end);
        lock.lock();
    }
    lock.release();
}

void WorkerPool::run() {
    uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        lock.release();
        work();
        lock = std::unique_lock(mutex_, std::adopt_lock);
        ++acknowledged_;
        done_.notify_all();
    }
}

void WorkerPool::parallelFor(int64_t n, int64_t grain, const std::function<void(int64_t, int64_t)>& fn) {
    if (n <= 0) return;
    const int64_t workers = static_cast<int64_t>(threads_.size());
    if (workers == 0 || n <= grain || !jobMutex_.try_lock()) {
        fn(0, n);
        return;
    }
    std::lock_guard job(jobMutex_, std::adopt_lock);
    std::unique_lock lock(mutex_);
    fn_ = &fn;
    n_ = n;
    piece_ = std::max(grain, (n + 4 * (workers + 1) - 1) / (4 * (workers + 1)));
    next_ = 0;
    acknowledged_ = 0;
    ++generation_;
    wake_.notify_all();
    lock.release();
    work();
    lock = std::unique_lock(mutex_, std::adopt_lock);
    // Every worker looks at each job once, so none can still be reading it after this.
    done_.wait(lock, [&] { return acknowledged_ == workers; });
    fn_ = nullptr;
}

} // namespace brannowick::ml::runtime
