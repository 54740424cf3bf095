// The small shared state the menu-bar extra and the main window show: whether
// AI processing is on, and the recording service's streaming wait (a live
// transcript being finalised or a suspicious result being verified, why and
// since when). The views connect it to the recording service when they
// appear; a later connect with the same service only re-reads the setting.
//
//   menuBar.configure(recordingService);
//   menuBar.addObserver([&] { view.update(menuBar.debugStreamingWaitState()); });
//
// Main-thread only; values from the service arrive through the main actor.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorel {

class SettingsStore;

struct StreamingDebugWaitState {
  enum class Phase { finalizingLiveTranscript, verifyingSuspiciousStreamingResult };
  Phase phase = Phase::finalizingLiveTranscript;
  std::string triggerReason;
  std::chrono::system_clock::time_point startedAt;
  bool operator==(const StreamingDebugWaitState&) const = default;
};

// The recording service's published wait state: the current value on
// subscription and every later assignment, on any thread.
class StreamingWaitStateSource {
 public:
  virtual ~StreamingWaitStateSource() = default;
  // Returns the action that ends the subscription.
  virtual std::function<void()> subscribe(std::function<void(std::optional<StreamingDebugWaitState>)> handler) = 0;
};

class MenuBarManager : public std::enable_shared_from_this<MenuBarManager> {
 public:
  static std::shared_ptr<MenuBarManager> create(SettingsStore& settings);
  ~MenuBarManager();

  void configure(const std::shared_ptr<StreamingWaitStateSource>& service);

  bool aiProcessingEnabled() const { return aiProcessingEnabled_; }
  const std::optional<StreamingDebugWaitState>& debugStreamingWaitState() const { return waitState_; }
  void addObserver(std::function<void()> observer) { observers_.push_back(std::move(observer)); }

 private:
  explicit MenuBarManager(SettingsStore& settings);
  void publish();

  SettingsStore& settings_;
  std::weak_ptr<StreamingWaitStateSource> service_;
  std::function<void()> cancel_;
  bool aiProcessingEnabled_ = false;
  std::optional<StreamingDebugWaitState> waitState_;
  std::vector<std::function<void()>> observers_;
};

}  // namespace zorel
