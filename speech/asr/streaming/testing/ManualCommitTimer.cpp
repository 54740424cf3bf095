#include "speech/asr/streaming/testing/ManualCommitTimer.h"

#include <algorithm>

namespace brannowick::testing {

struct ManualCommitTimer::Timer final : Handle {
    Clock::time_point due;
    std::function<void()> fire;
    std::mutex mutex;
    bool done = false;  // fired or cancelled; guarded by mutex
    void cancel() override {
        std::lock_guard lock(mutex);
        done = true;
    }
};

CommitTimer::Clock::time_point ManualCommitTimer::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

std::shared_ptr<CommitTimer::Handle> ManualCommitTimer::schedule(std::chrono::nanoseconds delay, std::function<void()> fire) {
    auto timer = std::make_shared<Timer>();
    std::lock_guard lock(mutex_);
    timer->due = now_ + std::chrono::duration_cast<Clock::duration>(delay);
    timer->fire = std::move(fire);
    timers_.push_back(timer);
    return timer;
}

void ManualCommitTimer::advance(std::chrono::nanoseconds by) {
    Clock::time_point until;
    {
        std::lock_guard lock(mutex_);
        now_ += std::chrono::duration_cast<Clock::duration>(by);
        until = now_;
    }
    while (true) {
        std::shared_ptr<Timer> next;
        {
            std::lock_guard lock(mutex_);
            auto due = std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) { return a->due < b->due; });
            if (due == timers_.end() || (*due)->due > until) return;
            next = *due;
            timers_.erase(due);
        }
        bool run = false;
        {
            std::lock_guard lock(next->mutex);
            run = !next->done;
            next->done = true;
        }
        if (run) next->fire();
    }
}

int ManualCommitTimer::pending() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& t : timers_) {
        std::lock_guard inner(t->mutex);
        n += t->done ? 0 : 1;
    }
    return n;
}

} // namespace brannowick::testing
