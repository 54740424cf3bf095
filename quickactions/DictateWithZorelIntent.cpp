#include "quickactions/DictateWithZorelIntent.h"

#include <algorithm>
#include <atomic>

#include "runtime/Runtime.h"
#include "runtime/Sleep.h"

namespace zorel {

namespace {

using Kind = IntentDictationError::Kind;
using Clock = runtime::Clock;

std::atomic<std::int64_t> lastInvoked{INT64_MIN};

// Tells the sink when the recording it waits for stops without the pipeline.
class RecordingEndObserver {
 public:
  void start(DictationIntentHost& host, std::weak_ptr<IntentDictationSink> sink) {
    subscription_ = host.observeRecordingState(
        [sink, seen = false, last = std::optional<DictationIntentHost::RecordingState>()](
            DictationIntentHost::RecordingState state) mutable {
          if (last == state) return;  // duplicates removed
          last = state;
          if (state == DictationIntentHost::RecordingState::recording) {
            seen = true;
          } else if (seen) {
            if (auto s = sink.lock()) s->recordingEnded();
          }
        });
  }
  void stop() {
    if (subscription_) subscription_();
    subscription_ = nullptr;
  }
  ~RecordingEndObserver() { stop(); }

 private:
  std::function<void()> subscription_;
};

}  // namespace

std::optional<DictationCleanup> dictationCleanupFromRaw(std::string_view raw) {
  if (raw == "asConfigured") return DictationCleanup::asConfigured;
  if (raw == "zorelEngine") return DictationCleanup::zorelEngine;
  if (raw == "ai") return DictationCleanup::ai;
  return std::nullopt;
}

DictateWithZorelIntent::DictateWithZorelIntent(DictationIntentHost& host, std::shared_ptr<IntentDictationSink> sink)
    : host_(host), sink_(std::move(sink)) {}

std::optional<Clock::time_point> DictateWithZorelIntent::lastInvokedAt() {
  const std::int64_t ns = lastInvoked.load();
  if (ns == INT64_MIN) return std::nullopt;
  return Clock::time_point(std::chrono::nanoseconds(ns));
}

runtime::Task<std::string> DictateWithZorelIntent::perform(DictationCleanup cleanup, std::int64_t timeLimit) {
  lastInvoked.store(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        runtime::timerService()->now().time_since_epoch())
                        .count());
  const std::int64_t limit = std::clamp(timeLimit, kMinTimeLimit, kMaxTimeLimit);
  if (sink_->isOccupied()) throw IntentDictationError(Kind::alreadyWaiting);
  co_await waitUntilReady();

  bool aiMode = false;
  switch (cleanup) {
    case DictationCleanup::asConfigured:
      aiMode = host_.aiProcessingEnabled() && !host_.hasAIOrEnhanceShortcut();
      break;
    case DictationCleanup::zorelEngine: aiMode = false; break;
    case DictationCleanup::ai:
      if (!host_.aiProcessingEnabled() || !host_.aiProviderConfigured()) throw IntentDictationError(Kind::aiUnavailable);
      aiMode = true;
      break;
  }
  checkCanStart();

  auto observer = std::make_shared<RecordingEndObserver>();
  DictationIntentHost* host = &host_;
  IntentDictationSink::RunOptions options{
      [host] { host->cancelActiveRecording(); },
      [host] { return host->recordingState() == DictationIntentHost::RecordingState::recording; },
      static_cast<double>(limit), cleanup == DictationCleanup::zorelEngine,
      [this, cleanup, aiMode, observer]() -> runtime::Task<void> {
        checkCanStart();
        observer->start(host_, sink_);
        co_await startRecording(cleanup, aiMode);
      }};
  std::string text;
  try {
    text = co_await sink_->run(std::move(options));
  } catch (...) {
    observer->stop();
    throw;
  }
  observer->stop();
  co_return text;
}

runtime::Task<void> DictateWithZorelIntent::startRecording(DictationCleanup cleanup, bool aiMode) {
  host_.setForceAIProcessing(cleanup == DictationCleanup::ai);
  host_.setForceDraftProcessing(false);
  const auto outcome = co_await host_.startRecording(aiMode, false);
  // The run moved on while the start was under way: the sink settles it.
  if (sink_->phase() != IntentDictationSink::Phase::starting) co_return;
  if (outcome == DictationIntentHost::StartOutcome::started &&
      host_.recordingState() == DictationIntentHost::RecordingState::recording)
    co_return;
  host_.setForceAIProcessing(false);
  throw IntentDictationError(host_.currentModelReadiness() == DictationIntentHost::ModelReadiness::ready
                                 ? Kind::couldNotStart
                                 : Kind::voiceModelNotReady);
}

runtime::Task<void> DictateWithZorelIntent::waitUntilReady() {
  if (!host_.hasCompletedOnboarding()) throw IntentDictationError(Kind::notSetUp);
  const auto deadline = runtime::timerService()->now() + kReadinessWait;
  const auto ready = [this] {
    return host_.isUIReady() && host_.hasTranscriptionProcessor() && host_.hasHotkeyManager() &&
           host_.hotkeyMonitorsInstalled();
  };
  while (!ready()) {
    if (runtime::timerService()->now() >= deadline) {
      throw IntentDictationError(host_.isUIReady() && host_.hasTranscriptionProcessor() ? Kind::shortcutUnavailable
                                                                                         : Kind::notReady);
    }
    co_await runtime::sleepFor(kReadinessPoll);
  }
}

void DictateWithZorelIntent::checkCanStart() {
  if (host_.hotkeysBusy()) throw IntentDictationError(Kind::busy);
  if (host_.recordingState() != DictationIntentHost::RecordingState::idle) throw IntentDictationError(Kind::busy);
  host_.refreshPermissionStates();
  if (!host_.microphoneAuthorized()) throw IntentDictationError(Kind::microphonePermission);
}

}  // namespace zorel
