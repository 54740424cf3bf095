#pragma once
// A CommitTimer whose clock only moves when a test advances it; due timers
// fire on the advancing thread, in due order.
//
// Thread-safety: thread-safe.

#include "speech/asr/streaming/CommitTimer.h"

#include <mutex>
#include <vector>

namespace brannowick::testing {

class ManualCommitTimer final : public CommitTimer {
public:
    Clock::time_point now() const override;
    std::shared_ptr<Handle> schedule(std::chrono::nanoseconds delay, std::function<void()> fire) override;
    void advance(std::chrono::nanoseconds by);
    // Timers scheduled and not yet fired or cancelled.
    int pending() const;

private:
    struct Timer;
    mutable std::mutex mutex_;
    Clock::time_point now_{};
    std::vector<std::shared_ptr<Timer>> timers_;
};

} // namespace brannowick::testing
