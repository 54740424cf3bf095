// Uncontended AsyncMutex lock + unlock inside a task. Target: under 100 ns
// per pair (one internal lock acquisition each, no allocation, no suspension).
#include <benchmark/benchmark.h>

#include <memory>

#include "runtime/AsyncMutex.h"
#include "runtime/ManualExecutor.h"
#include "runtime/Task.h"

using namespace zorel;
using namespace zorel::runtime;

namespace {

constexpr int kBatch = 1000;

void BM_AsyncMutexUncontended(benchmark::State& state) {
  auto ex = std::make_shared<ManualExecutor>();
  AsyncMutex mutex;
  for (auto _ : state) {
    auto h = spawn(ex, [&mutex]() -> Task<int> {
      int held = 0;
      for (int i = 0; i < kBatch; ++i) {
        co_await mutex.lock();
        ++held;
        mutex.unlock();
      }
      co_return held;
    });
    ex->runUntilIdle();
    benchmark::DoNotOptimize(h.get());
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_AsyncMutexUncontended);

}  // namespace
