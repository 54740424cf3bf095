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
#include <memory>
#include <type_traits>
#include <mutex>
#include <thread>
#include <vector>

namespace brannowick::ml::runtime {

// A non-owning reference to a callable taking a range: unlike std::function
// it never allocates, so handing a kernel's lambda to the pool is free. Valid
// only while the referenced callable lives (for the duration of the call).
class RangeFn {
public:
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, RangeFn>)
    RangeFn(F&& f) // NOLINT: implicit, so call sites pass lambdas directly
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* o, int64_t begin, int64_t end) { (*static_cast<std::remove_reference_t<F>*>(o))(begin, end); }) {}
    void operator()(int64_t begin, int64_t end) const { call_(object_, begin, end); }

private:
    void* object_;
    void (*call_)(void*, int64_t, int64_t);
};

class WorkerPool {
public:
    // One thread per core (the caller counts as one).
    static WorkerPool& shared();

    explicit WorkerPool(int workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Threads a job can use, the caller included.
    int64_t threadCount() const { return workers_ + 1; }

    // Calls fn(begin, end) over [0, n) in pieces of at least `grain`, on the
    // workers and the calling thread; returns when every piece is done. A
    // worker calls fn only for a piece it took while the job was running, so
    // fn need not outlive this call. Each thread starts with its own share
    // of the pieces (the same share for the same n and grain, so repeated
    // products over the same weights find them in that core's cache) and
    // then helps with the others'.
    void parallelFor(int64_t n, int64_t grain, RangeFn fn);

private:
    // Worker `self` (0 .. workers - 1; the caller of a job is `workers`).
    void run(int64_t self);
    // Takes and runs pieces of the current job until none are left.
    void work(int64_t self);
    // Claims piece i for the job numbered `sequence`.
    bool claim(int64_t i, uint64_t sequence);

    // Jobs are numbered: the number is odd between jobs, while the caller
    // rewrites the job's fields, so a worker that read them can tell whether
    // they belong together and to a running job (a sequence lock). A piece
    // is claimed by raising its entry in claims_ to the job's number, which
    // a late worker holding an older number can never do.
    const int64_t workers_;
    std::mutex jobMutex_; // one job at a time
    std::atomic<uint64_t> sequence_{1};
    std::atomic<const RangeFn*> fn_{nullptr};
    std::atomic<int64_t> n_{0}, piece_{1}, pieces_{0};
    std::unique_ptr<std::atomic<uint64_t>[]> claims_; // one per piece, at most 4 per thread
    std::atomic<int64_t> finished_{0};                 // elements done in the current job
    std::mutex mutex_;                                 // for sleeping and waking only
    std::condition_variable wake_, done_;
    int sleeping_ = 0;                    // guarded by mutex_
    std::atomic<bool> stop_{false};       // set under mutex_
    std::atomic<uint64_t> generation_{0}; // bumped for each job, read by spinning workers
    std::vector<std::thread> threads_;
};

} // namespace brannowick::ml::runtime
