#include "platform/http/SendQueue.h"

#include <gtest/gtest.h>

using namespace zorel::platform;

namespace {
// Runner that parks jobs until the test runs them, like a busy worker.
struct ParkedRunner {
    std::vector<std::function<void()>> jobs;
    BackgroundRunner runner() {
        return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    }
    void runAll() {
        auto taken = std::move(jobs);
        jobs.clear();
        for (auto& j : taken) j();
    }
};
}  // namespace

TEST(SendQueue, BatchesWhatArrivesBeforeTheDrainRunsAndSchedulesOneDrain) {
    ParkedRunner parked;
    std::vector<std::vector<int>> sent;
    auto queue = SendQueue<int>::create(parked.runner(), 10, [&](std::vector<int> b) { sent.push_back(b); });
    queue->push(1);
    queue->push(2);
    queue->push(3);
    EXPECT_EQ(parked.jobs.size(), 1u);
    parked.runAll();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::vector<int>{1, 2, 3}));
    queue->push(4);
    EXPECT_EQ(parked.jobs.size(), 1u);
    parked.runAll();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], (std::vector<int>{4}));
}

TEST(SendQueue, DropsOldestBeyondCapacity) {
    ParkedRunner parked;
    std::vector<int> sent;
    auto queue = SendQueue<int>::create(parked.runner(), 2, [&](std::vector<int> b) {
        sent.insert(sent.end(), b.begin(), b.end());
    });
    for (int i = 1; i <= 5; ++i) queue->push(i);
    parked.runAll();
    EXPECT_EQ(sent, (std::vector<int>{4, 5}));
}

TEST(SendQueue, DrainOutlivesTheOwnerAndSurvivesAThrowingSender) {
    ParkedRunner parked;
    int calls = 0;
    {
        auto queue = SendQueue<int>::create(parked.runner(), 4, [&](std::vector<int>) {
            ++calls;
            throw std::runtime_error("network down");
        });
        queue->push(1);
    }  // owner gone; the parked drain still holds the state
    parked.runAll();
    EXPECT_EQ(calls, 1);
}
