#include "speech/foundation/ml/runtime/internal/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using brannowick::ml::runtime::WorkerPool;

namespace {

TEST(WorkerPool, EveryIndexRunsExactlyOnceEvenWithConcurrentCallers) {
    WorkerPool pool(3);
    for (const int64_t n : {int64_t{1}, int64_t{63}, int64_t{64}, int64_t{1000}, int64_t{100003}}) {
        std::vector<std::thread> callers;
        std::vector<std::vector<std::atomic<int>>> hits(4);
        for (auto& h : hits) h = std::vector<std::atomic<int>>(static_cast<std::size_t>(n));
        for (int c = 0; c < 4; ++c)
            callers.emplace_back([&, c] {
                for (int rep = 0; rep < 5; ++rep)
                    pool.parallelFor(n, 64, [&](int64_t begin, int64_t end) {
                        for (int64_t k = begin; k < end; ++k) hits[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)]++;
                    });
            });
        for (auto& t : callers) t.join();
        for (const auto& h : hits)
            for (int64_t k = 0; k < n; ++k) ASSERT_EQ(h[static_cast<std::size_t>(k)].load(), 5) << "n " << n << " index " << k;
    }
}

// Jobs follow each other faster than a worker can go to sleep: a worker that
// wakes late must join the job that is running, never replay an old one.
TEST(WorkerPool, BackToBackShortJobsRunEachIndexOnce) {
    WorkerPool pool(6);
    for (int job = 0; job < 3000; ++job) {
        const int64_t n = 1 + job % 23;
        std::vector<int> hits(static_cast<std::size_t>(n), 0);
        pool.parallelFor(n, 1, [&hits](int64_t begin, int64_t end) {
            for (int64_t k = begin; k < end; ++k) ++hits[static_cast<std::size_t>(k)];
        });
        for (int64_t k = 0; k < n; ++k) ASSERT_EQ(hits[static_cast<std::size_t>(k)], 1) << "job " << job << " index " << k;
    }
}

} // namespace
