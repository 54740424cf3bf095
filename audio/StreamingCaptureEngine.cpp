#include "audio/StreamingCaptureEngine.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <limits>
#include <typeinfo>

#include "audio/internal/AudioLog.h"

namespace zorel {
namespace {

constexpr const char* kLogSource = "StreamingCaptureEngine";
constexpr uint64_t kStopAcceptingTimeoutNs = 50'000'000;
constexpr uint64_t kDrainIntervalNs = 10'000'000;
constexpr float kNegInf = -std::numeric_limits<float>::infinity();

std::string fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

}  // namespace

struct RestartState {
  std::string reason;
  std::string sessionID;
  std::string operationID;
};

struct StreamingCaptureEngine::CaptureSegment {
  std::shared_ptr<CaptureSampleRing> ring;
  std::unique_ptr<CaptureResampler> resampler;
  double sampleRate = 0;
  double targetSampleRate = 16000;
  std::string id = makeUuid();
  double startedAt = 0;
  std::optional<double> firstAudioAt;
  double timelineBaseSeconds = 0;
  int64_t timelineFrames = 0;
  int64_t windowFrameCount = 1;
  int64_t windowFrames = 0;
  float windowEnergy = 0;
  float meterEnergy = 0;
  int64_t meterCount = 0;
  double lastMeterAt = 0;
  double meterInterval = 0.05;
  double lastSignalAt = 0;
  double deadInputThresholdSeconds = 1.0;
  double firstAudioThresholdSeconds = 2.0;
  bool hasSeenSignal = false;
  float deadInputThresholdDb = -100.0f;
};

StreamingCaptureEngine::TailLevelState::TailLevelState() : latestPowerDb(kNegInf) {}

StreamingCaptureEngine::StreamingCaptureEngine(std::shared_ptr<platform::AudioInputEngineFactory> factory,
                                               Queues queues, SelectInputDevice selectInputDevice,
                                               platform::NotificationCenter* notifications)
    : q_(queues),
      selectInputDevice_(std::move(selectInputDevice)),
      engineHost_("com.vorstane.capture.engine", true, std::move(factory), queues.engineHost),
      drainTimer_(queues.processing, kDrainIntervalNs) {
  if (notifications) {
    std::weak_ptr<int> weak = alive_;
    deviceObserver_ = notifications->observe(std::string("preferredInputDeviceDisconnected"), nullptr,
                                             platform::NotificationCenter::Delivery::mainActor,
                                             [this, weak](const platform::Notification&) {
                                               if (weak.lock()) preferredInputDeviceDisconnected();
                                             });
  }
}

StreamingCaptureEngine::~StreamingCaptureEngine() {
  deviceObserver_.reset();
  engineSessionToken_->set(std::nullopt);
  q_.processing.runSync([this] {
    drainTimer_.stop();
    segment_.reset();
  });
  q_.engineHost.runSync([this] { engineHost_.stopOnQueue(std::nullopt, true); });
}

float StreamingCaptureEngine::latestPowerDb() const {
  std::lock_guard lock(tailLock_);
  return tailLevel_.latestPowerDb;
}

void StreamingCaptureEngine::resetTailLevel() {
  std::lock_guard lock(tailLock_);
  tailLevel_ = TailLevelState();
}

// MARK: session logic (main executor)

void StreamingCaptureEngine::start(std::function<void(std::optional<CaptureError>)> completion) {
  if (isCapturing_ || captureState_ == CaptureState::capturing) {
    completion(std::nullopt);
    return;
  }
  if (captureState_ == CaptureState::starting || captureState_ == CaptureState::stopping) {
    completion(CaptureError::captureAlreadyStartingOrStopping());
    return;
  }
  captureState_ = CaptureState::starting;
  const std::string sessionID = makeUuid();
  captureSessionID_ = sessionID;
  engineSessionToken_->set(sessionID);
  restartOperationID_.reset();
  restartCount_ = 0;
  didReportInterruption_ = false;
  configurationChangedDuringStart_ = false;
  resetTailLevel();
  q_.processing.runSync([this] {
    drainTimer_.stop();
    segment_.reset();
    droppedRingSamples_ = 0;
    lastDeadInputRecoveryAt_ = 0;
    std::lock_guard lock(samplesLock_);
    capturedSamples_.clear();
  });

  std::weak_ptr<int> weak = alive_;
  startEngineOnQueue(sessionID, false,
                     [this, weak, sessionID, completion = std::move(completion)](
                         std::optional<CaptureEngineHost::StartResult> result, std::optional<CaptureError> error,
                         std::exception_ptr other) {
                       if (!weak.lock()) return;
                       if (result) {
                         if (captureSessionID_ == sessionID && captureState_ == CaptureState::starting) {
                           engineRunning_ = true;
                           isCapturing_ = true;
                           captureState_ = CaptureState::capturing;
                           sessionStartedAt_ = result->runningSince;
                           logEngineStarted(*result);
                           if (configurationChangedDuringStart_) {
                             configurationChangedDuringStart_ = false;
                             q_.main.post([this, weak, sessionID] {
                               if (weak.lock()) handleConfigurationChange(sessionID);
                             });
                           }
                           completion(std::nullopt);
                           return;
                         }
                         error = CaptureError::captureAlreadyStartingOrStopping();
                       }
                       if (captureSessionID_ == sessionID && captureState_ == CaptureState::starting) {
                         q_.processing.runSync([this] {
                           drainTimer_.stop();
                           finishSegment(true);
                         });
                         captureState_ = CaptureState::idle;
                         captureSessionID_.reset();
                         engineSessionToken_->set(std::nullopt);
                       }
                       if (!error && other) {
                         // An attach error that is not a capture error: report its text as a start failure.
                         try {
                           std::rethrow_exception(other);
                         } catch (const std::exception& e) {
                           audiolog::info(std::string("In-memory capture start failed: ") + e.what(), kLogSource);
                         } catch (...) {
                         }
                         completion(CaptureError::engineStartFailed());
                         return;
                       }
                       if (!error) error = CaptureError::engineStartFailed();
                       audiolog::info(std::string("In-memory capture start failed: ") + error->what(), kLogSource);
                       completion(error);
                     });
}

void StreamingCaptureEngine::startEngineOnQueue(const std::string& sessionID, bool forceRebuild,
                                                StartOutcome outcome) {
  InputSelection selection = selectInputDevice_ ? selectInputDevice_() : InputSelection{};
  audiolog::info("Capture input: " + selection.name + " (" + (selection.chosen ? "chosen mic" : "system default") +
                     ", id " + std::to_string(selection.deviceID) + ")",
                 kLogSource);
  std::weak_ptr<int> weak = alive_;
  auto token = engineSessionToken_;
  AudioExecutor& main = q_.main;
  engineHost_.startAsync(
      sessionID, selection.deviceID, forceRebuild, [token, sessionID] { return token->isCurrent(sessionID); },
      [this, weak, sessionID, &main] {
        main.post([this, weak, sessionID] {
          if (weak.lock()) handleConfigurationChange(sessionID);
        });
      },
      [this, sessionID](platform::AudioInputEngine& engine, const platform::InputStreamFormat& format) {
        return attachTapGraph(engine, format, sessionID);
      },
      [&main, outcome = std::move(outcome)](std::variant<CaptureEngineHost::StartResult, std::exception_ptr> r) {
        std::optional<CaptureEngineHost::StartResult> result;
        std::optional<CaptureError> error;
        std::exception_ptr other;
        if (auto* ok = std::get_if<CaptureEngineHost::StartResult>(&r)) {
          result = *ok;
        } else {
          try {
            std::rethrow_exception(std::get<std::exception_ptr>(r));
          } catch (const CaptureError& e) {
            error = e;
          } catch (...) {
            other = std::current_exception();
          }
        }
        main.post([outcome, result, error, other] { outcome(result, error, other); });
      });
}

CaptureEngineHost::GraphAttachment StreamingCaptureEngine::attachTapGraph(platform::AudioInputEngine& engine,
                                                                          const platform::InputStreamFormat& format,
                                                                          const std::string& sessionID) {
  if (!format.isFloat32) throw CaptureError::invalidInputFormat(format.sampleRate, format.channelCount);
  const auto capacity = static_cast<int64_t>(ringSeconds * format.sampleRate);
  auto ring = std::make_shared<CaptureSampleRing>(capacity, format.channelCount, format.sampleRate);
  bool begun = false;
  q_.processing.runSync([&] { begun = beginSegment(sessionID, ring, format.sampleRate); });
  if (!begun) return {};
  const int64_t channels = format.channelCount;
  const bool interleaved = format.isInterleaved;
  platform::AudioGraphError error;
  bool attached = false;
  try {
    attached = engine.attachSink(
      format,
      [ring, channels, interleaved](const float* const* buffers, uint32_t bufferCount, int64_t frames,
                                    const uint64_t* hostTimeNs) {
        CaptureTimeStamp stamp;
        if (hostTimeNs) stamp = CaptureTimeStamp{*hostTimeNs, true};
        ring->write(CaptureBufferList{buffers, bufferCount}, frames, channels, interleaved,
                    hostTimeNs ? &stamp : nullptr);
      },
      error);
  } catch (const std::exception& e) {
    error = {1, std::string("attach/connect raised ") + typeid(e).name() + ": " + e.what()};
  }
  if (!attached) {
    ring->stopAccepting(kStopAcceptingTimeoutNs);
    q_.processing.runSync([this] { finishSegment(true); });
    throw CaptureError::fromGraphError(&error);
  }
  return CaptureEngineHost::GraphAttachment{true};
}

void StreamingCaptureEngine::logEngineStarted(const CaptureEngineHost::StartResult& result) {
  audiolog::info("Capture engine started in " + fmt("%.1f", result.elapsedMs) + "ms (" +
                     (result.reusedEngine ? "reused" : "new") + " engine, sr=" +
                     std::to_string(static_cast<int64_t>(result.format.sampleRate)) +
                     ", ch=" + std::to_string(result.format.channelCount) +
                     ", interleaved=" + (result.format.isInterleaved ? "true" : "false") + ")",
                 kLogSource);
}

std::vector<float> StreamingCaptureEngine::stop() {
  const bool wasLive = isCapturing_ || captureState_ == CaptureState::starting ||
                       captureState_ == CaptureState::capturing;
  const auto sessionID = captureSessionID_;
  engineSessionToken_->set(std::nullopt);
  configurationChangedDuringStart_ = false;
  if (wasLive) {
    captureState_ = CaptureState::stopping;
    std::shared_ptr<CaptureSampleRing> ring;
    {
      std::lock_guard lock(tailLock_);
      ring = tailLevel_.segmentRing;
    }
    if (ring) ring->stopAccepting(kStopAcceptingTimeoutNs);
    if (sessionID) {
      std::weak_ptr<int> weak = alive_;
      AudioExecutor& main = q_.main;
      engineHost_.stop(*sessionID, false, [weak, &main](std::optional<std::string> message) {
        if (!message) return;
        main.post([weak, message] {
          if (weak.lock()) audiolog::info("Capture engine teardown raised: " + *message, kLogSource);
        });
      });
    }
    engineRunning_ = false;
    isCapturing_ = false;
    captureState_ = CaptureState::idle;
  }
  restartOperationID_.reset();
  smoothedLevel_ = 0;
  if (onAudioLevel) onAudioLevel(0);
  {
    std::lock_guard lock(tailLock_);
    tailLevel_.latestPowerDb = kNegInf;
  }
  q_.processing.runSync([this] {
    drainTimer_.stop();
    finishSegment(true);
  });
  std::vector<float> samples;
  {
    std::lock_guard lock(samplesLock_);
    samples.swap(capturedSamples_);
  }
  if (sessionStartedAt_) {
    int64_t dropped = 0;
    q_.processing.runSync([&] { dropped = droppedRingSamples_; });
    const double wall = q_.main.wallClockSeconds() - *sessionStartedAt_;
    audiolog::info("Capture stopped (in-memory): " + std::to_string(samples.size()) + " samples (" +
                       fmt("%.2f", static_cast<double>(samples.size()) / targetSampleRate) + "s of " +
                       fmt("%.2f", wall) + "s wall clock), restarts=" + std::to_string(restartCount_) +
                       ", droppedRingSamples=" + std::to_string(dropped),
                   kLogSource);
  }
  sessionStartedAt_.reset();
  return samples;
}

void StreamingCaptureEngine::handleConfigurationChange(const std::string& sessionID) {
  if (captureSessionID_ != sessionID) return;
  if (captureState_ == CaptureState::starting) {
    configurationChangedDuringStart_ = true;
    return;
  }
  if (captureState_ != CaptureState::capturing) return;
  std::weak_ptr<int> weak = alive_;
  AudioExecutor& main = q_.main;
  engineHost_.isEngineRunning(sessionID, [this, weak, sessionID, &main](bool running) {
    main.post([this, weak, sessionID, running] {
      if (!weak.lock()) return;
      if (captureSessionID_ == sessionID && captureState_ == CaptureState::capturing && !running)
        restartInMemoryCapture("configurationChange", sessionID, std::nullopt);
    });
  });
}

void StreamingCaptureEngine::preferredInputDeviceDisconnected() {
  if (!isCapturing_ || !captureSessionID_) return;
  const std::string sessionID = *captureSessionID_;
  std::weak_ptr<int> weak = alive_;
  q_.main.post([this, weak, sessionID] {
    if (weak.lock() && isCapturing_ && captureSessionID_ == sessionID)
      restartInMemoryCapture("deviceChange", sessionID, std::nullopt);
  });
}

void StreamingCaptureEngine::recoverDeadInput(const std::string& sessionID, const std::string& segmentID,
                                              double secondsWithoutSignal) {
  if (captureSessionID_ != sessionID || captureState_ != CaptureState::capturing) return;
  audiolog::info("In-memory capture input looks dead (" + fmt("%.1f", secondsWithoutSignal) +
                     "s without signal); restarting",
                 kLogSource);
  std::weak_ptr<int> weak = alive_;
  q_.main.post([this, weak, sessionID, segmentID] {
    if (weak.lock()) restartInMemoryCapture("deadAudio", sessionID, segmentID);
  });
}

bool StreamingCaptureEngine::isRestartCurrent(const std::string& sessionID, const std::string& operationID) const {
  return captureSessionID_ == sessionID && captureState_ == CaptureState::capturing &&
         restartOperationID_ == operationID;
}

void StreamingCaptureEngine::clearRestartOperation(const std::string& operationID) {
  if (restartOperationID_ == operationID) restartOperationID_.reset();
}

void StreamingCaptureEngine::restartInMemoryCapture(std::string reason, std::string sessionID,
                                                    std::optional<std::string> segmentID) {
  if (captureSessionID_ != sessionID || captureState_ != CaptureState::capturing || restartOperationID_) return;
  if (segmentID) {
    std::optional<std::string> current;
    q_.processing.runSync([&] { current = currentSegmentID(); });
    if (current != segmentID) return;
  }
  auto state = std::make_shared<RestartState>(RestartState{std::move(reason), std::move(sessionID), makeUuid()});
  restartOperationID_ = state->operationID;
  audiolog::info("Restarting in-memory capture (" + state->reason + ")", kLogSource);
  std::shared_ptr<CaptureSampleRing> ring;
  {
    std::lock_guard lock(tailLock_);
    ring = tailLevel_.segmentRing;
    tailLevel_.latestPowerDb = kNegInf;
  }
  if (ring) ring->stopAccepting(kStopAcceptingTimeoutNs);
  engineRunning_ = false;
  std::weak_ptr<int> weak = alive_;
  AudioExecutor& main = q_.main;
  engineHost_.stop(state->sessionID, true, [this, weak, state, &main](std::optional<std::string> message) {
    main.post([this, weak, state, message] {
      if (!weak.lock()) return;
      if (message) audiolog::info("Capture engine teardown raised: " + *message, kLogSource);
      if (!isRestartCurrent(state->sessionID, state->operationID)) return clearRestartOperation(state->operationID);
      q_.processing.runSync([this] { finishSegment(true); });
      if (!isRestartCurrent(state->sessionID, state->operationID)) return clearRestartOperation(state->operationID);
      restartAttempt(state, 1);
    });
  });
}

void StreamingCaptureEngine::restartAttempt(std::shared_ptr<RestartState> state, int attempt) {
  std::weak_ptr<int> weak = alive_;
  startEngineOnQueue(
      state->sessionID, true,
      [this, weak, state, attempt](std::optional<CaptureEngineHost::StartResult> result,
                                   std::optional<CaptureError> error, std::exception_ptr other) {
        if (!weak.lock()) return;
        if (result) {
          if (isRestartCurrent(state->sessionID, state->operationID)) {
            engineRunning_ = true;
            restartCount_ += 1;
            logEngineStarted(*result);
            audiolog::info("In-memory capture restarted (" + state->reason + ", attempt " + std::to_string(attempt) +
                               "/3)",
                           kLogSource);
          }
          return clearRestartOperation(state->operationID);
        }
        std::string description = error ? error->what() : "Failed to start live audio capture engine";
        if (!error && other) {
          try {
            std::rethrow_exception(other);
          } catch (const std::exception& e) {
            description = e.what();
          } catch (...) {
          }
        }
        audiolog::info("In-memory capture restart failed (" + state->reason + ", attempt " + std::to_string(attempt) +
                           "/3): " + description,
                       kLogSource);
        if (attempt < 3) {
          q_.main.postAfter(static_cast<uint64_t>(attempt) * 100'000'000ull, [this, weak, state, attempt] {
            if (!weak.lock()) return;
            if (!isRestartCurrent(state->sessionID, state->operationID))
              return clearRestartOperation(state->operationID);
            restartAttempt(state, attempt + 1);
          });
          return;
        }
        if (isRestartCurrent(state->sessionID, state->operationID)) {
          audiolog::info("In-memory capture stopped after failed restarts (" + state->reason + "): " + description +
                             "; keeping captured audio",
                         kLogSource);
          if (!didReportInterruption_) {
            didReportInterruption_ = true;
            if (onCaptureInterrupted) onCaptureInterrupted(CaptureError::restartFailed(state->reason));
          }
        }
        clearRestartOperation(state->operationID);
      });
}

// MARK: processing queue

bool StreamingCaptureEngine::beginSegment(const std::string& sessionID, std::shared_ptr<CaptureSampleRing> ring,
                                          double sampleRate) {
  assert(q_.processing.isCurrent());
  std::weak_ptr<int> weak = alive_;
  if (!drainTimer_.start(sessionID, engineSessionToken_, [this, weak, sessionID] {
        if (weak.lock()) drainRing(sessionID);
      }))
    return false;
  finishSegment(true);
  auto segment = std::make_unique<CaptureSegment>();
  segment->resampler = CaptureResampler::create(sampleRate, targetSampleRate);
  {
    std::lock_guard lock(tailLock_);
    tailLevel_.segmentRing = ring;
    tailLevel_.segmentSampleRate = sampleRate;
    segment->timelineBaseSeconds = tailLevel_.segmentBaseSeconds;
  }
  const double now = q_.processing.wallClockSeconds();
  segment->ring = std::move(ring);
  segment->sampleRate = sampleRate;
  segment->targetSampleRate = targetSampleRate;
  segment->startedAt = now;
  segment->lastSignalAt = now;
  segment->windowFrameCount = std::max<int64_t>(1, static_cast<int64_t>(std::llround(sampleRate * 0.01)));
  segment_ = std::move(segment);
  return true;
}

std::optional<std::string> StreamingCaptureEngine::currentSegmentID() {
  if (!segment_) return std::nullopt;
  return segment_->id;
}

void StreamingCaptureEngine::closeWindow(CaptureSegment& s) {
  const double meanSquare = static_cast<double>(s.windowEnergy) / static_cast<double>(s.windowFrames);
  const double root = std::sqrt(meanSquare);
  const float power =
      (meanSquare > 0 && std::isfinite(root)) ? static_cast<float>(20.0 * std::log10(root)) : kNegInf;
  const double processed = s.timelineBaseSeconds + static_cast<double>(s.timelineFrames) / s.sampleRate;
  const int64_t closedFrames = s.windowFrames;
  s.windowEnergy = 0;
  s.windowFrames = 0;
  std::lock_guard lock(tailLock_);
  tailLevel_.latestPowerDb = power;
  tailLevel_.sequence += 1;
  tailLevel_.processedSeconds = processed;
  if (power >= kSpeechFloorDb) {
    tailLevel_.trailingQuietStartSeconds.reset();
  } else if (!tailLevel_.trailingQuietStartSeconds) {
    tailLevel_.trailingQuietStartSeconds = processed - static_cast<double>(closedFrames) / s.sampleRate;
  }
}

void StreamingCaptureEngine::trackWindows(CaptureSegment& s, const float* frames, int64_t count) {
  int64_t offset = 0;
  while (offset < count) {
    const int64_t piece = std::min(s.windowFrameCount - s.windowFrames, count - offset);
    float energy = 0;
    for (int64_t i = 0; i < piece; ++i) energy += frames[offset + i] * frames[offset + i];
    s.windowEnergy += energy;
    s.windowFrames += piece;
    s.timelineFrames += piece;
    offset += piece;
    if (s.windowFrames >= s.windowFrameCount) closeWindow(s);
  }
}

std::vector<float> linearResample(const float* x, int64_t count, double inputRate, double outputRate) {
  if (count <= 0) return {};
  if (!std::isfinite(inputRate) || !std::isfinite(outputRate) || inputRate <= 0 || outputRate <= 0)
    return std::vector<float>(x, x + count);
  const double ratio = outputRate / inputRate;
  const auto outCount = static_cast<int64_t>(ratio * static_cast<double>(count));
  if (outCount <= 0) return {};
  std::vector<float> out(static_cast<size_t>(outCount));
  for (int64_t i = 0; i < outCount; ++i) {
    const double p = static_cast<double>(i) / ratio;
    const auto k = static_cast<int64_t>(p);
    if (k + 1 < count) {
      out[static_cast<size_t>(i)] = static_cast<float>(x[k] + (x[k + 1] - x[k]) * (p - static_cast<double>(k)));
    } else {
      out[static_cast<size_t>(i)] = x[std::min(k, count - 1)];
    }
  }
  return out;
}

void StreamingCaptureEngine::resampleAndAppend(CaptureSegment& s, const float* frames, int64_t count,
                                               std::vector<float>& out) {
  if (count <= 0) return;
  if (s.resampler) {
    s.resampler->process(frames, count, out);
  } else {
    auto block = linearResample(frames, count, s.sampleRate, s.targetSampleRate);
    out.insert(out.end(), block.begin(), block.end());
  }
}

void StreamingCaptureEngine::drainRing(const std::string& sessionID) {
  if (!segment_ || !segment_->ring) return;
  CaptureSegment& s = *segment_;
  const double now = q_.processing.wallClockSeconds();
  const int64_t n = s.ring->read(drainScratch_);
  float blockLevel = kNegInf;
  std::weak_ptr<int> weak = alive_;
  if (n > 0) {
    blockLevel = rmsDecibels(drainScratch_.data(), n);
    float energy = 0;
    for (int64_t i = 0; i < n; ++i) energy += drainScratch_[static_cast<size_t>(i)] * drainScratch_[static_cast<size_t>(i)];
    s.meterEnergy += energy;
    s.meterCount += n;
    trackWindows(s, drainScratch_.data(), n);
    resampleScratch_.clear();
    resampleAndAppend(s, drainScratch_.data(), n, resampleScratch_);
    if (!resampleScratch_.empty()) {
      std::lock_guard lock(samplesLock_);
      capturedSamples_.insert(capturedSamples_.end(), resampleScratch_.begin(), resampleScratch_.end());
    }
    if (!s.firstAudioAt) {
      s.firstAudioAt = now;
      const std::string line = "In-memory capture first audio after " + fmt("%.0f", (now - s.startedAt) * 1000) + "ms";
      q_.main.post([line] { audiolog::info(line, kLogSource); });
    }
  }
  if (s.meterCount > 0 && now - s.lastMeterAt >= s.meterInterval) {
    const double meanSquare = static_cast<double>(s.meterEnergy) / static_cast<double>(s.meterCount);
    const double root = std::sqrt(meanSquare);
    double level = 0;
    if (meanSquare > 0 && std::isfinite(root)) {
      const double db = 20.0 * std::log10(root);
      if (!std::isfinite(db) || db < -60) {
        level = 0;
      } else if (db >= 0) {
        level = 1;
      } else {
        level = (db + 60) / 60;
      }
    }
    s.meterEnergy = 0;
    s.meterCount = 0;
    s.lastMeterAt = now;
    q_.main.post([this, weak, sessionID, level] {
      if (weak.lock()) publishLevel(sessionID, level);
    });
  }
  if (n > 0 && blockLevel > s.deadInputThresholdDb) {
    s.lastSignalAt = now;
    s.hasSeenSignal = true;
  } else {
    const double silentFor = now - s.lastSignalAt;
    const double limit = s.hasSeenSignal ? s.deadInputThresholdSeconds : s.firstAudioThresholdSeconds;
    if (silentFor >= limit && now - lastDeadInputRecoveryAt_ >= 5.0) {
      lastDeadInputRecoveryAt_ = now;
      const std::string segmentID = s.id;
      q_.main.post([this, weak, sessionID, segmentID, silentFor] {
        if (weak.lock()) recoverDeadInput(sessionID, segmentID, silentFor);
      });
    }
  }
}

void StreamingCaptureEngine::publishLevel(const std::string& sessionID, double level) {
  if (captureSessionID_ != sessionID || !isCapturing_) return;
  const double alpha = level > smoothedLevel_ ? 0.5 : 0.15;
  smoothedLevel_ = level * alpha + smoothedLevel_ * (1 - alpha);
  if (onAudioLevel) onAudioLevel(smoothedLevel_);
}

std::vector<float> StreamingCaptureEngine::finishSegment(bool append) {
  if (!segment_) return {};
  std::unique_ptr<CaptureSegment> segment = std::move(segment_);
  std::vector<float> result;
  if (segment->ring) {
    std::vector<float> frames;
    const int64_t n = segment->ring->read(frames);
    droppedRingSamples_ += segment->ring->dropped();
    if (n > 0) {
      trackWindows(*segment, frames.data(), n);
      resampleAndAppend(*segment, frames.data(), n, result);
    }
    if (segment->windowFrames > 0) closeWindow(*segment);
    std::lock_guard lock(tailLock_);
    tailLevel_.segmentBaseSeconds =
        segment->timelineBaseSeconds + static_cast<double>(segment->timelineFrames) / segment->sampleRate;
    tailLevel_.segmentRing.reset();
    tailLevel_.segmentSampleRate = 0;
  }
  if (segment->resampler) segment->resampler->flush(result);
  if (append && !result.empty()) {
    std::lock_guard lock(samplesLock_);
    capturedSamples_.insert(capturedSamples_.end(), result.begin(), result.end());
  }
  return result;
}

std::optional<InputLevelSnapshot> StreamingCaptureEngine::tailLevelSnapshot() {
  if (!isCapturing_ || captureState_ != CaptureState::capturing || !engineRunning_) return std::nullopt;
  TailLevelState copy;
  {
    std::lock_guard lock(tailLock_);
    copy = tailLevel_;
  }
  double captured = copy.processedSeconds;
  if (copy.segmentRing && copy.segmentSampleRate > 0) {
    double t = copy.segmentBaseSeconds + static_cast<double>(copy.segmentRing->written()) / copy.segmentSampleRate;
    captured = std::max(copy.processedSeconds, t);
    const uint64_t last = copy.segmentRing->lastSampleHostTime();
    const uint64_t nowHost = hostUptimeNs();
    if (last != 0 && last < nowHost) {
      const double inFlight =
          std::min(0.25, static_cast<double>(nowHost - last) * copy.segmentRing->secondsPerHostTick());
      if (inFlight > 0) captured = std::max(copy.processedSeconds, t + inFlight);
    }
  }
  return InputLevelSnapshot{copy.sequence,         copy.latestPowerDb >= kSpeechFloorDb, captured,
                            copy.processedSeconds, copy.trailingQuietStartSeconds,       false};
}

}  // namespace zorel
