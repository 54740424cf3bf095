#pragma once
// A pool of worker threads for splitting one heavy kernel over the cores
// (matrix products, long element-wise passes). After a job a worker spins
// briefly for the next one — the kernels of one prediction follow each other
// within microseconds — and then sleeps on a condition variable, so an idle
// model costs nothing.
//
// Thread-safety: thread-safe. One job runs at a time; a caller that finds the
// pool busy runs its range itself.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace brannowick::ml::runtime {

class WorkerPool {
public:
    // One thread per core (the caller counts as one).
    static WorkerPool& shared();

    explicit WorkerPool(int workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Threads a job can use, the caller included.
    int64_t threadCount() const { return static_cast<int64_t>(threads_.size()) + 1; }

    // Calls fn(begin, end) over [0, n) in pieces of at least `grain`, on the
    // workers and the calling thread; returns when every piece is done. A
    // worker calls fn only for a piece it took while the job was running, so
    // fn need not outlive this call.
    void parallelFor(int64_t n, int64_t grain, const std::function<void(int64_t, int64_t)>& fn);

private:
    void run();
    // Takes and runs pieces of the current job until none are left.
    void work();

    std::mutex jobMutex_; // one job at a time
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int64_t, int64_t)>* fn_ = nullptr; // guarded by mutex_
    int64_t n_ = 0, piece_ = 0, next_ = 0, finished_ = 0;         // guarded by mutex_
    int sleeping_ = 0;                                            // guarded by mutex_
    bool stop_ = false;                                           // guarded by mutex_
    std::atomic<uint64_t> generation_{0}; // bumped (under mutex_) for each job, read by spinning workers
    std::vector<std::thread> threads_;
};

} // namespace brannowick::ml::runtime
