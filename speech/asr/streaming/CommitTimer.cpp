#include "speech/asr/streaming/CommitTimer.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace brannowick {

namespace {

struct TimerState final : CommitTimer::Handle {
    std::mutex mutex;
    std::condition_variable wake;
    bool cancelled = false;  // guarded by mutex

    void cancel() override {
        {
            std::lock_guard lock(mutex);
            cancelled = true;
        }
        wake.notify_all();
    }
};

class SystemCommitTimer final : public CommitTimer {
public:
    Clock::time_point now() const override { return Clock::now(); }

    std::shared_ptr<Handle> schedule(std::chrono::nanoseconds delay, std::function<void()> fire) override {
        auto state = std::make_shared<TimerState>();
        std::thread([state, delay, fire = std::move(fire)] {
            {
                std::unique_lock lock(state->mutex);
                if (state->wake.wait_for(lock, delay, [&] { return state->cancelled; })) return;
            }
            fire();
        }).detach();
        return state;
    }
};

} // namespace

std::shared_ptr<CommitTimer> CommitTimer::system() {
    static const auto timer = std::make_shared<SystemCommitTimer>();
    return timer;
}

} // namespace brannowick
