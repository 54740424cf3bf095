#include "audio/SimpleRecorder.h"

#include <cstdio>
#include <filesystem>

#include "audio/CaptureSession.h"
#include "audio/internal/AudioLog.h"

namespace zorel {
namespace {

constexpr const char* kLogSource = "SimpleRecorder";
constexpr uint64_t kMeterIntervalNs = 50'000'000;
constexpr uint64_t kFinalizationPollNs = 10'000'000;

void deleteFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

std::string lastPathComponent(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string describe(const std::exception_ptr& error) {
  if (!error) return "unknown";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown";
  }
}

}  // namespace

struct SegmentRestart {
  std::string fromPath;
  std::string reason;
  std::string session;
  std::function<void()> done;
  std::exception_ptr lastError;
};

RecordingError RecordingError::failedToRestart(std::string reason, std::optional<std::string> underlying) {
  const std::string text = underlying ? "Microphone capture failed (" + reason + "): " + *underlying
                                      : "Microphone capture failed (" + reason + ")";
  return {Kind::failedToRestart, std::move(reason), text};
}
RecordingError RecordingError::failedToPrepare() { return {Kind::failedToPrepare, {}, "Could not prepare audio recorder"}; }
RecordingError RecordingError::failedToStart() { return {Kind::failedToStart, {}, "Could not start recording"}; }

std::string RecorderSessionLifecycleFence::beginSession() {
  activeSessionID = makeUuid();
  reconfigurationOperationID.reset();
  return *activeSessionID;
}

void RecorderSessionLifecycleFence::endSession(const std::string& session) {
  if (activeSessionID == session) {
    activeSessionID.reset();
    reconfigurationOperationID.reset();
  }
}

void RecorderSessionLifecycleFence::clearSessions() {
  activeSessionID.reset();
  reconfigurationOperationID.reset();
}

std::optional<std::pair<std::string, std::string>> RecorderSessionLifecycleFence::beginReconfiguration() {
  if (reconfigurationOperationID || !activeSessionID) return std::nullopt;
  reconfigurationOperationID = makeUuid();
  return std::make_pair(*activeSessionID, *reconfigurationOperationID);
}

bool RecorderSessionLifecycleFence::finishReconfiguration(const std::string& operation, const std::string& session) {
  if (reconfigurationOperationID != operation || activeSessionID != session) return false;
  reconfigurationOperationID.reset();
  return true;
}

SimpleRecorder::SimpleRecorder(Environment environment) : env_(std::move(environment)) {
  if (env_.notifications) {
    std::weak_ptr<int> weak = alive_;
    deviceObserver_ = env_.notifications->observe(std::string("preferredInputDeviceDisconnected"), nullptr,
                                                  platform::NotificationCenter::Delivery::mainActor,
                                                  [this, weak](const platform::Notification&) {
                                                    if (weak.lock()) preferredInputDeviceDisconnected();
                                                  });
  }
}

SimpleRecorder::~SimpleRecorder() {
  deviceObserver_.reset();
  if (meteringTask_) meteringTask_->cancel();
}

void SimpleRecorder::setIsRecording(bool value) {
  if (isRecording_ == value) return;
  isRecording_ = value;
  if (onIsRecordingChanged) onIsRecordingChanged(value);
}

void SimpleRecorder::watch(const Recording& recording) {
  std::weak_ptr<int> weak = alive_;
  std::weak_ptr<platform::AudioFileRecording> weakRecording = recording;
  AudioExecutor* main = env_.main;
  recording->onFinished = [this, weak, weakRecording, main](bool) {
    main->post([this, weak, weakRecording] {
      if (!weak.lock()) return;
      if (auto r = weakRecording.lock()) unfinalizedRecorders_.erase(r);
    });
  };
  recording->onEncodeError = [weak, main](const std::string& error) {
    if (error.empty()) return;
    main->post([weak, error] {
      if (weak.lock()) audiolog::error("Recording encode error: " + error, kLogSource);
    });
  };
}

void SimpleRecorder::start(const std::string& path) {
  if (auto previous = stop())
    for (const auto& file : *previous) deleteFile(file);
  const std::string session = fence_.beginSession();
  didReportFatalCaptureFailure_ = false;
  captureFailureDate_.reset();
  segmentURLs_.clear();
  if (env_.setDefaultInputDevice && env_.validatedPreferredInputDeviceUID)
    env_.setDefaultInputDevice(env_.validatedPreferredInputDeviceUID());
  if (env_.defaultInputDeviceName)
    if (auto name = env_.defaultInputDeviceName()) audiolog::info("🎤 Recording with: " + *name, kLogSource);
  try {
    openSegment(path);
  } catch (...) {
    fence_.endSession(session);
    // A refused attempt may have left a partial file: the user's audio is never left behind.
    deleteFile(path);
    throw;
  }
  segmentURLs_ = {path};
  sessionStartDate_ = now();
}

void SimpleRecorder::openSegment(const std::string& path) {
  std::exception_ptr lastError;
  for (double rate : candidateSampleRates_) {
    deleteFile(path);
    platform::FileRecordingSettings settings;
    settings.sampleRate = rate;
    Recording recording;
    try {
      recording = env_.factory->create(path, settings);
    } catch (...) {
      lastError = std::current_exception();
      recorder_.reset();
      continue;
    }
    recorder_ = recording;
    watch(recording);
    if (!recording->prepareToRecord()) {
      lastError = std::make_exception_ptr(RecordingError::failedToPrepare());
      recorder_.reset();
      continue;
    }
    if (!recording->record()) {
      lastError = std::make_exception_ptr(RecordingError::failedToStart());
      recorder_.reset();
      continue;
    }
    unfinalizedRecorders_.insert(recording);
    setIsRecording(true);
    consecutiveSilentReadings_ = 0;
    startMetering();
    char line[64];
    std::snprintf(line, sizeof line, "%.0f", rate);
    audiolog::info(std::string("Recording started (rate: ") + line + " Hz) to: " + lastPathComponent(path),
                   kLogSource);
    return;
  }
  audiolog::info("AVAudioRecorder failed to start: " + describe(lastError), kLogSource);
  if (lastError) std::rethrow_exception(lastError);
  throw RecordingError::failedToStart();
}

void SimpleRecorder::startMetering() {
  if (meteringTask_) meteringTask_->cancel();
  const uint64_t generation = ++meteringGeneration_;
  std::weak_ptr<int> weak = alive_;
  meteringTask_ = env_.main->postAfter(0, [this, weak, generation] {
    if (weak.lock()) meterTick(generation);
  });
}

void SimpleRecorder::meterTick(uint64_t generation) {
  if (generation != meteringGeneration_ || !recorder_) return;
  recorder_->updateMeters();
  const float power = recorder_->averagePower(0);
  checkDeadAudio(power);
  if (generation != meteringGeneration_ || !recorder_) return;  // a recovery may have replaced the segment
  double level;
  if (power < -60.0f) {
    level = 0;
  } else if (power >= 0.0f) {
    level = 1;
  } else {
    level = (power + 60.0) / 60.0;
  }
  const double weight = smoothedLevel_ < level ? 0.5 : 0.15;
  smoothedLevel_ = level * weight + smoothedLevel_ * (1 - weight);
  if (onAudioLevel) onAudioLevel(smoothedLevel_);
  std::weak_ptr<int> weak = alive_;
  meteringTask_ = env_.main->postAfter(kMeterIntervalNs, [this, weak, generation] {
    if (weak.lock()) meterTick(generation);
  });
}

void SimpleRecorder::checkDeadAudio(float power) {
  if (power <= silenceThresholdDb) {
    consecutiveSilentReadings_ += 1;
    if (consecutiveSilentReadings_ == 1) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(power));
      audiolog::info(std::string("Dead audio detected (dB: ") + buf + ")", kLogSource);
    }
    if (consecutiveSilentReadings_ >= silenceRecoveryThreshold) attemptDeadAudioRecovery();
    return;
  }
  if (consecutiveSilentReadings_ > 0)
    audiolog::info("Audio restored after " + std::to_string(consecutiveSilentReadings_) + " silent readings",
                   kLogSource);
  consecutiveSilentReadings_ = 0;
}

void SimpleRecorder::attemptDeadAudioRecovery() {
  if (now() - lastRecoveryTime_ < recoveryDebounceInterval) return;
  if (fence_.isReconfiguring()) return;
  auto pair = fence_.beginReconfiguration();
  if (!pair) return;
  lastRecoveryTime_ = now();
  audiolog::info("Audio appears dead (silent for " + std::to_string(silenceRecoveryThreshold) +
                     " readings). Attempting recovery...",
                 kLogSource);
  auto [session, operation] = *pair;
  auto finish = [this, session, operation] {
    if (fence_.finishReconfiguration(operation, session)) {
      lastRecoveryTime_ = now();
      consecutiveSilentReadings_ = 0;
    }
  };
  if (recorder_ && isRecording_) {
    const std::string from = recorder_->path();
    std::weak_ptr<int> weak = alive_;
    env_.main->post([this, weak, from, session, finish] {
      if (!weak.lock()) return;
      restartSegment(from, "deadAudio", session, finish);
    });
  } else {
    finish();
  }
}

void SimpleRecorder::preferredInputDeviceDisconnected() {
  std::weak_ptr<int> weak = alive_;
  env_.main->post([this, weak] {
    if (!weak.lock()) return;
    if (fence_.isReconfiguring()) return;  // dropped, not queued
    auto pair = fence_.beginReconfiguration();
    if (!pair) return;
    auto [session, operation] = *pair;
    auto finish = [this, session, operation] { fence_.finishReconfiguration(operation, session); };
    if (recorder_ && isRecording_) {
      restartSegment(recorder_->path(), "deviceChange", session, finish);
    } else {
      finish();
    }
  });
}

void SimpleRecorder::stopCurrentSegment() {
  if (meteringTask_) meteringTask_->cancel();
  meteringTask_.reset();
  ++meteringGeneration_;
  if (recorder_) recorder_->stop();
  recorder_.reset();
  setIsRecording(false);
  if (onAudioLevel) onAudioLevel(0);
  smoothedLevel_ = 0;
}

std::string SimpleRecorder::nextSegmentURL(const std::string& current) const {
  const std::filesystem::path p(current);
  std::string ext = p.extension().string();
  if (ext.empty()) ext = ".caf";
  return (p.parent_path() / (makeUuid() + ext)).string();
}

void SimpleRecorder::restartSegment(std::string fromPath, std::string reason, std::string session,
                                    std::function<void()> done) {
  if (!fence_.isActive(session) || !isRecording_ || !recorder_) return done();
  if (segmentURLs_.empty()) segmentURLs_ = {fromPath};
  stopCurrentSegment();
  if (!fence_.isActive(session)) return done();
  auto state = std::make_shared<SegmentRestart>(
      SegmentRestart{std::move(fromPath), std::move(reason), std::move(session), std::move(done), nullptr});
  restartAttempt(state, 1);
}

void SimpleRecorder::restartAttempt(std::shared_ptr<SegmentRestart> state, int attempt) {
  if (attempt > 1 && !fence_.isActive(state->session)) return state->done();
  const std::string next = nextSegmentURL(state->fromPath);
  try {
    openSegment(next);
    if (fence_.isActive(state->session)) {
      segmentURLs_.push_back(next);
      audiolog::info("Segment restart succeeded (" + state->reason + ", attempt " + std::to_string(attempt) + "/3)",
                     kLogSource);
    } else {
      stopCurrentSegment();
      deleteFile(next);
    }
    return state->done();
  } catch (...) {
    state->lastError = std::current_exception();
  }
  deleteFile(next);
  const std::string description = describe(state->lastError);
  audiolog::info("Segment restart failed (" + state->reason + ", attempt " + std::to_string(attempt) + "/3): " +
                     description,
                 kLogSource);
  if (attempt < 3) {
    std::weak_ptr<int> weak = alive_;
    env_.main->postAfter(static_cast<uint64_t>(attempt) * 100'000'000ull, [this, weak, state, attempt] {
      if (weak.lock()) restartAttempt(state, attempt + 1);
    });
    return;
  }
  audiolog::info("Failed to restart recording segment (" + state->reason + "): " + description, kLogSource);
  reportFatalCaptureFailure(RecordingError::failedToRestart(state->reason, description), state->session);
  state->done();
}

void SimpleRecorder::reportFatalCaptureFailure(const RecordingError& error, const std::string& session) {
  if (!fence_.isActive(session) || didReportFatalCaptureFailure_) return;
  didReportFatalCaptureFailure_ = true;
  captureFailureDate_ = now();
  if (onFatalCaptureFailure) onFatalCaptureFailure(error);
}

std::optional<std::vector<std::string>> SimpleRecorder::stop() {
  fence_.clearSessions();
  if (!recorder_ && segmentURLs_.empty()) {
    sessionStartDate_.reset();
    captureFailureDate_.reset();
    return std::nullopt;
  }
  if (meteringTask_) meteringTask_->cancel();
  meteringTask_.reset();
  ++meteringGeneration_;
  lastSessionWallClockDuration_ =
      sessionStartDate_ ? captureFailureDate_.value_or(now()) - *sessionStartDate_ : 0.0;
  sessionStartDate_.reset();
  captureFailureDate_.reset();
  std::vector<std::string> result = segmentURLs_;
  if (result.empty() && recorder_) result = {recorder_->path()};
  if (recorder_) recorder_->stop();
  recorder_.reset();
  setIsRecording(false);
  smoothedLevel_ = 0;
  if (onAudioLevel) onAudioLevel(0);
  consecutiveSilentReadings_ = 0;
  segmentURLs_.clear();
  if (result.empty()) return std::nullopt;
  audiolog::info("Recording stopped (" + std::to_string(result.size()) +
                     " segment(s)): " + lastPathComponent(result.back()),
                 kLogSource);
  return result;
}

void SimpleRecorder::waitForFinalization(double timeoutSeconds, std::function<void()> completion) {
  if (unfinalizedRecorders_.empty()) return completion();
  const double deadline = now() + timeoutSeconds;
  auto poll = std::make_shared<std::function<void()>>();
  std::weak_ptr<int> weak = alive_;
  std::weak_ptr<std::function<void()>> weakPoll = poll;
  *poll = [this, weak, weakPoll, deadline, completion] {
    if (!weak.lock()) return;
    if (!unfinalizedRecorders_.empty() && now() < deadline) {
      if (auto p = weakPoll.lock()) env_.main->postAfter(kFinalizationPollNs, [p] { (*p)(); });
      return;
    }
    if (!unfinalizedRecorders_.empty()) {
      audiolog::info("Timed out waiting for recording file finalization (" +
                         std::to_string(unfinalizedRecorders_.size()) + " pending)",
                     kLogSource);
      unfinalizedRecorders_.clear();
    }
    completion();
  };
  env_.main->postAfter(kFinalizationPollNs, [poll] { (*poll)(); });
}

std::optional<InputLevelSnapshot> SimpleRecorder::sampleTailLevel() {
  if (!recorder_ || !isRecording_) return std::nullopt;
  recorder_->updateMeters();
  tailObservationSequence_ += 1;
  const float power = recorder_->averagePower(0);
  return InputLevelSnapshot{tailObservationSequence_, power >= kSpeechFloorDb, 0, 0, 0.0, true};
}

}  // namespace zorel
