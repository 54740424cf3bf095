#pragma once
// File-based capture of the microphone, the alternative to the in-memory
// capture engine: records uncompressed 16-bit mono PCM files. One dictation is
// one recording session and may span several files (segments): when the input
// goes dead or the preferred device disconnects, the current file is closed
// and a new one opened beside it. stop() returns the segment files in order.
//
//   recorder.start("/tmp/<uuid>.caf");        // throws RecordingError or the platform's error
//   ...
//   auto files = recorder.stop();             // the caller loads and deletes them
//   recorder.waitForFinalization(0.25, done);
//
// Files are created private to the user and never through a symbolic link;
// a start that fails on every sample rate deletes what it left behind.
//
// Main-thread-only: every member runs on the main executor; platform
// callbacks hop there first.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/AudioExecutor.h"
#include "audio/InputLevelSnapshot.h"
#include "platform/audio/AudioFileRecorder.h"
#include "platform/notifications/NotificationCenter.h"

namespace zorel {

class RecordingError : public std::runtime_error {
 public:
  enum class Kind { failedToRestart, failedToPrepare, failedToStart };
  static RecordingError failedToRestart(std::string reason, std::optional<std::string> underlying);
  static RecordingError failedToPrepare();
  static RecordingError failedToStart();
  Kind kind() const { return kind_; }
  const std::string& reason() const { return reason_; }

 private:
  RecordingError(Kind kind, std::string reason, const std::string& text)
      : std::runtime_error(text), kind_(kind), reason_(std::move(reason)) {}
  Kind kind_;
  std::string reason_;
};

// Ties asynchronous work to one recording session and at most one restart.
struct RecorderSessionLifecycleFence {
  std::optional<std::string> activeSessionID;
  std::optional<std::string> reconfigurationOperationID;

  std::string beginSession();
  void endSession(const std::string& session);
  void clearSessions();
  bool isActive(const std::string& session) const { return activeSessionID == session; }
  bool isReconfiguring() const { return reconfigurationOperationID.has_value(); }
  // (session, operation) or none when a restart runs or no session is active.
  std::optional<std::pair<std::string, std::string>> beginReconfiguration();
  bool finishReconfiguration(const std::string& operation, const std::string& session);
};

class SimpleRecorder {
 public:
  struct Environment {
    std::shared_ptr<platform::AudioFileRecorderFactory> factory;
    AudioExecutor* main = nullptr;
    // The validated preferred input's UID; making a UID the default input;
    // the default input's name for the log (none when unreadable).
    std::function<std::optional<std::string>()> validatedPreferredInputDeviceUID;
    std::function<bool(const std::optional<std::string>&)> setDefaultInputDevice;
    std::function<std::optional<std::string>()> defaultInputDeviceName;
    // Where "preferredInputDeviceDisconnected" is observed; none to leave it to the caller.
    platform::NotificationCenter* notifications = nullptr;
  };

  explicit SimpleRecorder(Environment environment);
  ~SimpleRecorder();
  SimpleRecorder(const SimpleRecorder&) = delete;
  SimpleRecorder& operator=(const SimpleRecorder&) = delete;

  void start(const std::string& path);
  std::optional<std::vector<std::string>> stop();
  void waitForFinalization(double timeoutSeconds, std::function<void()> completion);
  std::optional<InputLevelSnapshot> sampleTailLevel();
  // The preferred input device disconnected.
  void preferredInputDeviceDisconnected();

  bool isRecording() const { return isRecording_; }
  const std::vector<std::string>& segmentURLs() const { return segmentURLs_; }
  double lastSessionWallClockDuration() const { return lastSessionWallClockDuration_; }
  size_t unfinalizedCount() const { return unfinalizedRecorders_.size(); }
  std::optional<double> captureFailureDate() const { return captureFailureDate_; }

  std::function<void(double)> onAudioLevel;           // 0...1 about every 50 ms; 0 at stops
  std::function<void(bool)> onIsRecordingChanged;      // published isRecording
  std::function<void(const RecordingError&)> onFatalCaptureFailure;

  static constexpr int silenceRecoveryThreshold = 20;
  static constexpr float silenceThresholdDb = -100.0f;
  static constexpr double recoveryDebounceInterval = 5.0;

 private:
  using Recording = std::shared_ptr<platform::AudioFileRecording>;
  void setIsRecording(bool value);
  void openSegment(const std::string& path);
  void startMetering();
  void meterTick(uint64_t generation);
  void checkDeadAudio(float power);
  void attemptDeadAudioRecovery();
  void stopCurrentSegment();
  void restartSegment(std::string fromPath, std::string reason, std::string session,
                      std::function<void()> done);
  void restartAttempt(std::shared_ptr<struct SegmentRestart> state, int attempt);
  void reportFatalCaptureFailure(const RecordingError& error, const std::string& session);
  std::string nextSegmentURL(const std::string& current) const;
  void watch(const Recording& recording);
  double now() const { return env_.main->wallClockSeconds(); }

  Environment env_;
  Recording recorder_;
  bool isRecording_ = false;
  std::vector<std::string> segmentURLs_;
  bool didReportFatalCaptureFailure_ = false;
  RecorderSessionLifecycleFence fence_;
  std::shared_ptr<ScheduledWork> meteringTask_;
  uint64_t meteringGeneration_ = 0;
  double smoothedLevel_ = 0;
  int consecutiveSilentReadings_ = 0;
  double lastRecoveryTime_ = -1e300;
  std::optional<double> sessionStartDate_;
  std::optional<double> captureFailureDate_;
  double lastSessionWallClockDuration_ = 0;
  std::set<Recording> unfinalizedRecorders_;
  const std::vector<double> candidateSampleRates_{16000, 44100, 48000};
  int64_t tailObservationSequence_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  platform::NotificationCenter::Token deviceObserver_;
};

}  // namespace zorel
