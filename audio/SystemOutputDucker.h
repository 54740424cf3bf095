#pragma once
// Silences the system's sound output while the user dictates and puts it back
// afterwards: sets the default output device's main volume to 0, remembers the
// device and its volume, and restores that device later. Leaves the volume
// alone when the output goes to head-worn devices while the input is the
// built-in microphone; the same route test tells the recording service not to
// pause other applications' media.
//
// Crash safety: while the output is ducked, the device and the volume to
// return to are also kept in a small state file (created private to the user,
// written atomically). A later ducker that finds the file restores the volume
// (when the device is still at 0) and removes the file, so an ended process
// never leaves the user's sound muted.
//
// Threading: ducking state lives on the ducker's serial queue; the preferred
// input is read on the main executor; route queries for media pausing run on
// a second queue. Completions run on the main executor. endImmediately()
// blocks and must not be called from the ducker's queue.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/AudioExecutor.h"
#include "platform/audio/AudioSystem.h"

namespace zorel {

class SystemOutputDucker {
 public:
  struct MediaRoute {
    uint32_t outputTransport = 0;
    std::vector<uint32_t> outputTerminalTypes;
    std::optional<uint32_t> outputDataSource;
    bool outputJackConnected = false;
    std::optional<uint32_t> defaultInputTransport;
    std::optional<uint32_t> preferredInputTransport;
    bool operator==(const MediaRoute&) const = default;

    bool isHeadphonesWithBuiltInMic() const;
    std::string routeDescription() const;
  };

  struct Environment {
    std::shared_ptr<platform::AudioSystem> system;
    AudioExecutor* main = nullptr;
    AudioExecutor* queue = nullptr;       // "com.vorstane.outputducker"
    AudioExecutor* routeQueue = nullptr;  // "com.vorstane.outputducker.route"
    // "PreferredInputDeviceUID" as stored (main executor).
    std::function<std::optional<std::string>()> preferredInputDeviceUID;
    // Where the ducked state is kept while ducked; empty disables it.
    std::string stateFilePath;
    // The "MediaRoute" log (default: the unified log, subsystem "com.tolqa.zorel2").
    std::function<void(const std::string&)> routeLog;
  };

  static SystemOutputDucker& shared();
  static void configureShared(Environment environment);
  // $XDG_STATE_HOME/zorel/ducked-output.json (~/.local/state when unset).
  static std::string defaultStateFilePath();

  explicit SystemOutputDucker(Environment environment);

  void begin(std::function<void()> completion = nullptr);
  void end(std::function<void()> completion = nullptr);
  void endImmediately();
  void isRoutedToHeadphonesWithBuiltInMic(std::function<void(bool)> completion);

  // Runs a route description for a device (queue or route queue).
  MediaRoute mediaRoute(uint32_t outputDevice, const std::optional<std::string>& preferredUID);
  // Whether the decision is "skip" (logged with the purpose "duck" or "pause").
  bool decideDuck(uint32_t outputDevice, const std::optional<std::string>& preferredUID, const std::string& purpose);

  // Test observation (read on the queue).
  bool isActive() const { return active_; }
  std::optional<float> savedVolume() const { return savedVolume_; }

 private:
  void duckOnQueue(const std::optional<std::string>& preferredUID);
  void restoreOnQueue();
  void restoreFromStateFile();
  void writeStateFile();
  void removeStateFile();
  std::optional<uint32_t> deviceWithUID(const std::string& uid);

  Environment env_;
  // Queue only.
  std::optional<std::string> capturedDeviceUID_;
  std::optional<float> savedVolume_;
  bool active_ = false;
};

}  // namespace zorel
