#pragma once
// The clock and one-shot timers of the punctuation commit layer, so tests
// can drive its quiet period with a manual clock.
//
// Thread-safety: implementations are thread-safe.

#include <chrono>
#include <functional>
#include <memory>

namespace brannowick {

class CommitTimer {
public:
    using Clock = std::chrono::system_clock;
    // Cancels the timer it came from; cancelling after it fired does nothing.
    class Handle {
    public:
        virtual ~Handle() = default;
        virtual void cancel() = 0;
    };

    virtual ~CommitTimer() = default;
    virtual Clock::time_point now() const = 0;
    // Calls `fire` once, on another thread, after `delay` unless cancelled first.
    virtual std::shared_ptr<Handle> schedule(std::chrono::nanoseconds delay, std::function<void()> fire) = 0;

    // Real time: each timer waits on its own detached thread, so a timer that
    // outlives its owner never has to be joined by it.
    static std::shared_ptr<CommitTimer> system();
};

} // namespace brannowick
