#include <gtest/gtest.h>

#include "runtime/TestRuntime.h"
#include "transcription/HistoryWriteGate.h"

namespace zorel {
namespace {

using namespace std::chrono_literals;

struct GateTest : ::testing::Test {
  runtime::TestRuntime rt;
  std::vector<int> order;

  auto writer(std::shared_ptr<HistoryWriteGate> gate, int id) {
    return [gate, id, this]() -> runtime::Task<void> {
      co_await gate->wait();
      order.push_back(id);
    };
  }
};

TEST_F(GateTest, WritersResumeInArrivalOrderWhenOpened) {
  auto gate = HistoryWriteGate::create(10.0);
  auto w1 = writer(gate, 1), w2 = writer(gate, 2), w3 = writer(gate, 3);
  runtime::spawnOnMain(w1);
  runtime::spawnOnMain(w2);
  runtime::spawnOnMain(w3);
  rt.runUntilIdle();
  EXPECT_EQ(gate->waiterCount(), 3u);
  EXPECT_TRUE(order.empty());
  gate->open();
  gate->open();  // harmless
  rt.runUntilIdle();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(gate->waiterCount(), 0u);

  // A writer arriving after the opening returns at once.
  auto late = writer(gate, 4);
  rt.run(late);
  EXPECT_EQ(order.back(), 4);
  rt.advance(10s);  // the time-out finds the gate open and changes nothing
  EXPECT_TRUE(gate->isOpen());
}

TEST_F(GateTest, TimeOutOpensTheGate) {
  auto gate = HistoryWriteGate::create(10.0);
  auto w = writer(gate, 1);
  runtime::spawnOnMain(w);
  rt.runUntilIdle();
  rt.advance(9999ms);
  EXPECT_TRUE(order.empty());
  rt.advance(1ms);
  EXPECT_EQ(order, std::vector<int>{1});
  EXPECT_TRUE(gate->isOpen());
}

TEST_F(GateTest, DroppedGateGoesAwayBeforeItsTimeOut) {
  std::weak_ptr<HistoryWriteGate> weak;
  {
    auto gate = HistoryWriteGate::create(10.0);
    weak = gate;
  }
  EXPECT_TRUE(weak.expired());
  rt.advance(10s);  // the time-out task finds nothing to open
}

TEST_F(GateTest, CurrentGateIsTaskLocal) {
  EXPECT_EQ(HistoryWriteGate::current.get(), nullptr);
  auto gate = HistoryWriteGate::create(10.0);
  std::shared_ptr<HistoryWriteGate> seenInside, seenInChild;
  auto run = [&]() -> runtime::Task<void> {
    auto bound = HistoryWriteGate::current.bind(gate);
    seenInside = HistoryWriteGate::current.get();
    auto child = [&]() -> runtime::Task<void> {
      seenInChild = HistoryWriteGate::current.get();
      co_return;
    };
    auto h = runtime::spawnOnMain(child);
    co_await h;
  };
  rt.run(run);
  EXPECT_EQ(seenInside, gate);
  EXPECT_EQ(seenInChild, gate);
  EXPECT_EQ(HistoryWriteGate::current.get(), nullptr);
  gate->open();
  rt.advance(10s);
}

}  // namespace
}  // namespace zorel
