// Runs one piece of main-actor work to its end in a test runtime, for the
// adapters' tests.
//
// Test-only; drive it from the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <exception>

#include "runtime/TestRuntime.h"

namespace zorel::testing {

// Spawns `work` on the main actor and runs the test runtime until idle;
// returns the error the work ended with (none on success). Fails the test
// when the work is still suspended.
template <class F>
std::exception_ptr runToEnd(runtime::TestRuntime& rt, F& work) {
  auto handle = runtime::spawnOnMain(work);
  rt.runUntilIdle();
  if (!handle.isDone()) {
    ADD_FAILURE() << "the work is still suspended";
    return nullptr;
  }
  return handle.error();
}


}  // namespace zorel::testing
