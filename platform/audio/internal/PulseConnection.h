#pragma once
// One libpulse connection per process: a threaded main loop and a context,
// connected without autospawning a server. Every Pulse class of this folder
// shares it. Calls that wait take the main loop's lock; callbacks run on the
// main loop's thread with the lock held and must not take it again.
//
// Thread-safe.
#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zorel::platform::pulse {

struct MainloopDeleter {
  void operator()(pa_threaded_mainloop* m) const;
};
struct ContextDeleter {
  void operator()(pa_context* c) const;
};
struct StreamDeleter {
  void operator()(pa_stream* s) const;
};
struct OperationDeleter {
  void operator()(pa_operation* o) const { pa_operation_unref(o); }
};
using StreamPtr = std::unique_ptr<pa_stream, StreamDeleter>;
using OperationPtr = std::unique_ptr<pa_operation, OperationDeleter>;

// Device ids: sources are index + 1, sinks (index + 1) | kSinkFlag.
inline constexpr uint32_t kSinkFlag = 0x40000000;
inline uint32_t sourceID(uint32_t index) { return index + 1; }
inline uint32_t sinkID(uint32_t index) { return (index + 1) | kSinkFlag; }
inline bool isSinkID(uint32_t id) { return (id & kSinkFlag) != 0; }
inline uint32_t indexOf(uint32_t id) { return (id & ~kSinkFlag) - 1; }

class Connection {
 public:
  // The process's connection; null when no server can be reached (tried again
  // on the next call after a short pause).
  static std::shared_ptr<Connection> shared();
  ~Connection();

  pa_threaded_mainloop* mainloop() const { return mainloop_.get(); }
  pa_context* context() const { return context_.get(); }
  bool isReady();

  // RAII lock of the main loop (not on the main loop's thread).
  class Lock {
   public:
    explicit Lock(Connection& c);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* m_;
    bool held_;
  };

  // Waits (lock held) until `op` is done or the time-out passes; cancels it
  // then. True when it completed.
  bool wait(pa_operation* op, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
  // Waits (lock held) until `done()` or the time-out.
  bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  void signal() { pa_threaded_mainloop_signal(mainloop_.get(), 0); }
  bool inMainloopThread() const { return pa_threaded_mainloop_in_thread(mainloop_.get()) != 0; }

  // Server change events (device list, default devices): listeners run on the
  // main loop's thread with the lock held.
  using EventListener = std::function<void(pa_subscription_event_type_t type, uint32_t index)>;
  uint64_t addEventListener(EventListener listener);
  void removeEventListener(uint64_t id);

 private:
  Connection() = default;
  bool connect();
  static void onState(pa_context* c, void* self);
  static void onEvent(pa_context* c, pa_subscription_event_type_t t, uint32_t idx, void* self);

  std::unique_ptr<pa_threaded_mainloop, MainloopDeleter> mainloop_;
  std::unique_ptr<pa_context, ContextDeleter> context_;
  std::mutex listenersMutex_;  // guards listeners_, nextListener_
  std::vector<std::pair<uint64_t, std::shared_ptr<EventListener>>> listeners_;
  uint64_t nextListener_ = 1;
  bool subscribed_ = false;
};

std::string errorText(pa_context* c);

}  // namespace zorel::platform::pulse
