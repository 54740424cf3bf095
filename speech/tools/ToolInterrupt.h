#pragma once
// Ctrl+C as a stop request: while an InterruptStop lives, SIGINT requests a
// stop on its token instead of ending the process, so a long operation ends
// through its own cancellation path (temporary files removed). The previous
// handler comes back on destruction.

#include <atomic>
#include <chrono>
#include <csignal>
#include <stop_token>
#include <thread>

namespace brannowick::tool {

class InterruptStop {
 public:
  InterruptStop() {
    interrupted() = 0;
    struct sigaction action {};
    action.sa_handler = [](int) { interrupted() = 1; };
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_);
    watcher_ = std::jthread([this](std::stop_token done) {
      while (!done.stop_requested()) {
        if (interrupted()) {
          source_.request_stop();
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  ~InterruptStop() {
    watcher_.request_stop();
    watcher_.join();
    sigaction(SIGINT, &previous_, nullptr);
  }
  InterruptStop(const InterruptStop&) = delete;
  InterruptStop& operator=(const InterruptStop&) = delete;

  std::stop_token token() const { return source_.get_token(); }
  bool wasInterrupted() const { return interrupted() != 0; }

 private:
  static volatile std::sig_atomic_t& interrupted() {
    static volatile std::sig_atomic_t flag = 0;
    return flag;
  }
  std::stop_source source_;
  struct sigaction previous_ {};
  std::jthread watcher_;
};

}  // namespace brannowick::tool
