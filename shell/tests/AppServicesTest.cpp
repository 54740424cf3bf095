#include "shell/AppServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/TestRuntime.h"

using namespace zorel;
using namespace zorel::runtime;

TEST(AppServicesUIReady, WaitersResumeInOrderWhenMarkedAndLaterWaitsReturnAtOnce) {
  TestRuntime rt(/*manualBackground=*/true);
  AppServices services;
  std::vector<std::string> order;
  auto first = spawnOnMain([&]() -> Task<void> {
    co_await services.waitForUIReady();
    order.push_back("first");
  });
  auto second = spawnBackground([&]() -> Task<void> {
    co_await services.waitForUIReady();
    order.push_back(rt.background()->isCurrent() ? "second" : "second, wrong executor");
  });
  rt.runUntilIdle();
  EXPECT_FALSE(services.isUIReady());
  EXPECT_TRUE(order.empty());

  rt.run([&]() -> Task<void> {
    services.markUIReady();
    co_return;
  });
  EXPECT_TRUE(services.isUIReady());
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));

  // Marking again changes nothing; waiting now returns without suspending.
  rt.run([&]() -> Task<void> {
    services.markUIReady();
    co_await services.waitForUIReady();
    order.push_back("after");
  });
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "after"}));
  EXPECT_TRUE(services.isUIReady());
}

TEST(AppServicesUIReady, SharedInstanceIsOneObject) {
  EXPECT_EQ(&AppServices::shared(), &AppServices::shared());
}
