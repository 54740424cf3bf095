#pragma once
// A bounded queue of outgoing reports drained on a background runner, one
// drain at a time, so a client's capture call never blocks on the network.
//
//   auto queue = SendQueue<Report>::create(runner, 60,
//       [transport](std::vector<Report> batch) { ... post ... });
//   queue->push(report);
//
// When more than `capacity` reports wait (the service is slow or offline),
// the oldest are dropped. The drain job holds the queue's state alive, so a
// client destroyed while a send is in flight leaves nothing dangling.
// Thread-safety: thread-safe; push() may be called from any thread.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace zorel::platform {

// Runs a job later on some background worker (the runtime's pool in the
// application; inline in tests).
using BackgroundRunner = std::function<void(std::function<void()>)>;

template <typename T>
class SendQueue : public std::enable_shared_from_this<SendQueue<T>> {
public:
    using Sender = std::function<void(std::vector<T>)>;

    static std::shared_ptr<SendQueue> create(BackgroundRunner runner, size_t capacity, Sender sender) {
        return std::shared_ptr<SendQueue>(new SendQueue(std::move(runner), capacity, std::move(sender)));
    }

    void setCapacity(size_t capacity) {
        std::lock_guard lock(mutex_);
        capacity_ = capacity == 0 ? 1 : capacity;
        trimLocked();
    }

    void push(T item) {
        bool schedule = false;
        {
            std::lock_guard lock(mutex_);
            pending_.push_back(std::move(item));
            trimLocked();
            if (!draining_) {
                draining_ = true;
                schedule = true;
            }
        }
        if (schedule) {
            auto self = this->shared_from_this();
            runner_([self] { self->drain(); });
        }
    }

    size_t pendingCount() const {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }

private:
    SendQueue(BackgroundRunner runner, size_t capacity, Sender sender)
        : runner_(std::move(runner)), sender_(std::move(sender)), capacity_(capacity == 0 ? 1 : capacity) {}

    void trimLocked() {
        while (pending_.size() > capacity_) pending_.pop_front();
    }

    void drain() {
        for (;;) {
            std::vector<T> batch;
            {
                std::lock_guard lock(mutex_);
                if (pending_.empty()) {
                    draining_ = false;
                    return;
                }
                batch.assign(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
                pending_.clear();
            }
            try {
                sender_(std::move(batch));
            } catch (...) {
                // A failed send loses that batch only; reporting never throws
                // into the worker that runs it.
            }
        }
    }

    BackgroundRunner runner_;
    Sender sender_;
    mutable std::mutex mutex_;  // guards pending_, draining_, capacity_
    std::deque<T> pending_;
    bool draining_ = false;
    size_t capacity_;
};

}  // namespace zorel::platform
