#pragma once
// A small pool of worker threads for splitting one heavy kernel over the
// cores (the matrix-vector products of a decoder step). Workers sleep on a
// condition variable between jobs rather than spinning, so an idle model costs
// nothing and a busy machine is not flooded with spinning threads.
//
// Thread-safety: thread-safe. One job runs at a time; a caller that finds the
// pool busy runs its range itself.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace brannowick::ml::runtime {

class WorkerPool {
public:
    static WorkerPool& shared();

    explicit WorkerPool(int workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Calls fn(begin, end) over [0, n) in pieces of at least `grain`, on the
    // workers and the calling thread; returns when every piece is done.
    void parallelFor(int64_t n, int64_t grain, const std::function<void(int64_t, int64_t)>& fn);

private:
    void run();
    void work();

    std::mutex jobMutex_; // one job at a time
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int64_t, int64_t)>* fn_ = nullptr; // guarded by mutex_
    int64_t n_ = 0, piece_ = 0, next_ = 0;                        // guarded by mutex_
    uint64_t generation_ = 0;                                     // guarded by mutex_
    int acknowledged_ = 0;                                        // guarded by mutex_
    bool stop_ = false;                                           // guarded by mutex_
    std::vector<std::thread> threads_;
};

} // namespace brannowick::ml::runtime
