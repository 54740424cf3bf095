// Costs of the coroutine runtime's basic steps. Targets: spawn + await of a
// trivial task on the background pool under 5 us; awaiting a trivial task
// inside a task under 200 ns.
#include <benchmark/benchmark.h>

#include <memory>

#include "runtime/ManualExecutor.h"
#include "runtime/SyncWait.h"
#include "runtime/Task.h"
#include "runtime/ThreadPool.h"

using namespace zorel::runtime;

namespace {

constexpr int kBatch = 1000;

Task<int> trivial(int v) { co_return v; }

// One driver task spawns and awaits kBatch trivial tasks on the pool.
void BM_SpawnAndAwaitOnPool(benchmark::State& state) {
  auto pool = std::make_shared<ThreadPool>(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    long sum = syncWait(
        [pool]() -> Task<long> {
          long total = 0;
          for (int i = 0; i < kBatch; ++i) {
            auto h = spawn(pool, [i] { return trivial(i); });
            total += co_await h;
          }
          co_return total;
        },
        pool);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
// Arg: pool threads. With one thread nothing crosses threads; with four the
// spawned task and the resumed driver usually land on other workers.
BENCHMARK(BM_SpawnAndAwaitOnPool)->Arg(1)->Arg(4)->UseRealTime();

// A plain thread hands one trivial task to the pool and blocks for its result.
void BM_SyncWaitRoundTrip(benchmark::State& state) {
  auto pool = std::make_shared<ThreadPool>(2);
  for (auto _ : state) benchmark::DoNotOptimize(syncWait(trivial(1), pool));
}
BENCHMARK(BM_SyncWaitRoundTrip)->UseRealTime();

// Awaiting a trivial child task inside a task: frame allocation plus the
// symmetric hand-over, no executor involved.
void BM_AwaitTrivialTaskInline(benchmark::State& state) {
  auto ex = std::make_shared<ManualExecutor>();
  for (auto _ : state) {
    auto h = spawn(ex, []() -> Task<long> {
      long total = 0;
      for (int i = 0; i < kBatch; ++i) total += co_await trivial(i);
      co_return total;
    });
    ex->runUntilIdle();
    benchmark::DoNotOptimize(h.get());
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_AwaitTrivialTaskInline);

}  // namespace
