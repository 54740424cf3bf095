#pragma once
// Turns the microphone into 16 kHz mono float samples kept in memory. The
// recording service starts it when a dictation begins and, on stop, receives
// every sample captured since the start as one array.
//
//   engine.start([](std::optional<CaptureError> error) { ... });   // main executor
//   ...
//   std::vector<float> samples = engine.stop();                    // 16 kHz mono
//
// Three contexts: the main executor (session logic, restarts, level
// publication, callbacks), the engine host's queue (graph operations), and
// the processing queue (10 ms drain ticks, metering, liveness, resampling).
// The render thread only writes the lock-free ring. The main executor may
// wait for the host queue and the processing queue, the host queue for the
// processing queue, never the reverse.
//
// Main-thread-only except where a member says otherwise.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/AudioExecutor.h"
#include "audio/CaptureEngineHost.h"
#include "audio/CaptureError.h"
#include "audio/CaptureResampler.h"
#include "audio/CaptureSampleRing.h"
#include "audio/CaptureSession.h"
#include "audio/InputLevelSnapshot.h"
#include "platform/notifications/NotificationCenter.h"

namespace zorel {

class StreamingCaptureEngine final {
 public:
  enum class CaptureState { idle = 0, starting = 1, capturing = 2, stopping = 3 };

  struct Queues {
    AudioExecutor& main;
    AudioExecutor& engineHost;  // "com.vorstane.capture.engine"
    AudioExecutor& processing;  // "com.vorstane.streaming.capture.processing"
  };
  // The input device for the next engine start: its id (0: system default)
  // and a name for the log ("unknown" when none) and whether it is the
  // user's chosen microphone.
  struct InputSelection {
    uint32_t deviceID = 0;
    std::string name = "unknown";
    bool chosen = false;
  };
  using SelectInputDevice = std::function<InputSelection()>;

  // notifications: where "preferredInputDeviceDisconnected" is observed
  // (main-actor delivery); none to leave it to the caller.
  StreamingCaptureEngine(std::shared_ptr<platform::AudioInputEngineFactory> factory, Queues queues,
                         SelectInputDevice selectInputDevice, platform::NotificationCenter* notifications = nullptr);
  ~StreamingCaptureEngine();
  StreamingCaptureEngine(const StreamingCaptureEngine&) = delete;
  StreamingCaptureEngine& operator=(const StreamingCaptureEngine&) = delete;

  // Opens a session and starts the engine; the completion runs on the main
  // executor with none once the engine runs, or the error.
  void start(std::function<void(std::optional<CaptureError>)> completion);
  // Ends the session and returns every 16 kHz sample captured in it.
  std::vector<float> stop();
  std::optional<InputLevelSnapshot> tailLevelSnapshot();

  // The user's preferred microphone went away ("preferredInputDeviceDisconnected").
  void preferredInputDeviceDisconnected();

  // Smoothed input level 0...1 while capturing, 0 at every stop.
  std::function<void(double)> onAudioLevel;
  // Called once per session when restarts are exhausted.
  std::function<void(const CaptureError&)> onCaptureInterrupted;

  bool isCapturing() const { return isCapturing_; }
  CaptureState captureState() const { return captureState_; }
  bool engineRunning() const { return engineRunning_; }
  const std::optional<std::string>& captureSessionID() const { return captureSessionID_; }
  void clearCaptureSessionID() { captureSessionID_.reset(); }
  float latestPowerDb() const;
  int restartCount() const { return restartCount_; }
  double smoothedLevel() const { return smoothedLevel_; }

  static constexpr double targetSampleRate = 16000;
  static constexpr double ringSeconds = 2.0;

  // Internal steps other parts of the engine call (main executor unless noted).
  void handleConfigurationChange(const std::string& sessionID);
  void recoverDeadInput(const std::string& sessionID, const std::string& segmentID, double secondsWithoutSignal);

 private:
  struct TailLevelState {
    float latestPowerDb;
    int64_t sequence = 0;
    double processedSeconds = 0;
    std::optional<double> trailingQuietStartSeconds;
    double segmentBaseSeconds = 0;
    std::shared_ptr<CaptureSampleRing> segmentRing;
    double segmentSampleRate = 0;
    TailLevelState();
  };
  struct CaptureSegment;

  using StartOutcome = std::function<void(std::optional<CaptureEngineHost::StartResult>, std::optional<CaptureError>,
                                          std::exception_ptr)>;
  void startEngineOnQueue(const std::string& sessionID, bool forceRebuild, StartOutcome outcome);
  CaptureEngineHost::GraphAttachment attachTapGraph(platform::AudioInputEngine& engine,
                                                    const platform::InputStreamFormat& format,
                                                    const std::string& sessionID);
  void restartInMemoryCapture(std::string reason, std::string sessionID, std::optional<std::string> segmentID);
  void restartAttempt(std::shared_ptr<struct RestartState> state, int attempt);
  bool isRestartCurrent(const std::string& sessionID, const std::string& operationID) const;
  void clearRestartOperation(const std::string& operationID);
  void logEngineStarted(const CaptureEngineHost::StartResult& result);

  // Processing queue.
  bool beginSegment(const std::string& sessionID, std::shared_ptr<CaptureSampleRing> ring, double sampleRate);
  void drainRing(const std::string& sessionID);
  std::vector<float> finishSegment(bool append);
  std::optional<std::string> currentSegmentID();
  void trackWindows(CaptureSegment& segment, const float* frames, int64_t count);
  void closeWindow(CaptureSegment& segment);
  void resampleAndAppend(CaptureSegment& segment, const float* frames, int64_t count, std::vector<float>& out);
  void publishLevel(const std::string& sessionID, double level);
  void resetTailLevel();

  Queues q_;
  SelectInputDevice selectInputDevice_;
  CaptureEngineHost engineHost_;
  bool engineRunning_ = false;
  std::shared_ptr<CaptureSessionToken> engineSessionToken_ = std::make_shared<CaptureSessionToken>();
  bool configurationChangedDuringStart_ = false;
  CaptureDrainTimer drainTimer_;
  std::mutex samplesLock_;
  std::vector<float> capturedSamples_;  // guarded by samplesLock_
  double smoothedLevel_ = 0;
  std::optional<std::string> captureSessionID_;
  bool isCapturing_ = false;
  std::optional<double> sessionStartedAt_;
  std::optional<std::string> restartOperationID_;
  int restartCount_ = 0;
  bool didReportInterruption_ = false;
  mutable std::mutex tailLock_;
  TailLevelState tailLevel_;  // guarded by tailLock_
  // Processing queue only.
  std::unique_ptr<CaptureSegment> segment_;
  std::vector<float> drainScratch_;
  std::vector<float> resampleScratch_;
  int64_t droppedRingSamples_ = 0;
  double lastDeadInputRecoveryAt_ = 0;
  CaptureState captureState_ = CaptureState::idle;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  platform::NotificationCenter::Token deviceObserver_;
};

// Per-block linear interpolation from `inputRate` to `outputRate`, no state
// carried between blocks; the block unchanged when a rate is unusable.
std::vector<float> linearResample(const float* samples, int64_t count, double inputRate, double outputRate);

}  // namespace zorel
