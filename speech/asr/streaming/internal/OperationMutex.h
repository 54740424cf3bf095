#pragma once
// The one mutex a recognizer holds for a whole operation, and the guard that
// catches a callback calling back into the recognizer (which would deadlock):
// callbacks run under the mutex, and lock() asserts in debug builds that the
// calling thread is not inside one.
//
// Thread-safety: thread-safe.

#include <atomic>
#include <cassert>
#include <mutex>
#include <thread>
#include <utility>

namespace brannowick::streaming {

class OperationMutex {
public:
    std::unique_lock<std::mutex> lock() const {
        assert(callbackThread_.load() != std::this_thread::get_id() && "a recognizer callback called back into the recognizer");
        return std::unique_lock<std::mutex>(mutex_);
    }

    // Runs `callback(args...)`; the caller holds lock().
    template <class Callback, class... Args>
    void callBack(const Callback& callback, Args&&... args) const {
        callbackThread_.store(std::this_thread::get_id());
        struct Clear {
            std::atomic<std::thread::id>& id;
            ~Clear() { id.store(std::thread::id{}); }
        } clear{callbackThread_};
        callback(std::forward<Args>(args)...);
    }

private:
    mutable std::mutex mutex_;
    mutable std::atomic<std::thread::id> callbackThread_{};
};

} // namespace brannowick::streaming
