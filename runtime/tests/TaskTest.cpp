#include "runtime/Task.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "runtime/TestRuntime.h"

using namespace zorel::runtime;

namespace {
Task<int> answer() { co_return 42; }
Task<int> failing() {
  throw std::runtime_error("boom");
  co_return 0;
}
}  // namespace

TEST(Task, AwaitsValueAndRethrows) {
  TestRuntime rt;
  EXPECT_EQ(rt.run([]() -> Task<int> { co_return co_await answer() + 1; }), 43);
  EXPECT_THROW(rt.run([]() -> Task<int> { co_return co_await failing(); }), std::runtime_error);
}
