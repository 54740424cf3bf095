// The one dictation a script may wait for at a time: the bridge between the
// D-Bus dictation request and the ordinary dictation pipeline. The request
// starts a recording and waits in run(); when the recording stops, the
// pipeline claims the run, and later hands back the final text or a failure
// reason; the waiting caller is resumed exactly once, at the latest when its
// timeout (the recording limit until the claim, then 90 s) runs out.
//
//   auto sink = std::make_shared<IntentDictationSink>();
//   std::string text = co_await sink->run({cancel, isRecording, 180.0, false, start});
//   // in the pipeline:
//   if (auto claim = sink->claimRun()) { ...; sink->deliverText(final, *claim); }
//
// Main-actor only: every call and every task it starts run there; the tasks
// hold the sink weakly.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/persistence/Uuid.h"
#include "quickactions/IntentDictationError.h"
#include "runtime/Continuation.h"
#include "runtime/Task.h"

namespace zorel {

class IntentDictationSink : public std::enable_shared_from_this<IntentDictationSink> {
 public:
  enum class Phase { idle, starting, recording, processing, finished };
  static constexpr double kProcessingTimeout = 90.0;  // seconds

  // Handed to the pipeline for one dictation and given back with its delivery.
  struct Claim {
    platform::Uuid token;
  };

  struct RunOptions {
    std::function<void()> cancelRecording;  // cancels the recording started for this run
    std::function<bool()> isRecording;      // whether the recording service records now
    double recordingLimit = 180.0;          // seconds until an unclaimed run times out
    bool skipsAI = false;                   // the dictation stays on the local engine
    std::function<runtime::Task<void>()> start;  // starts the recording; may throw
  };

  // The dictated text, or IntentDictationError. Cancelling the calling task
  // ends the run as cancelled (without touching a recording being processed).
  runtime::Task<std::string> run(RunOptions options);
  bool isOccupied() const { return token_.has_value(); }
  // The pipeline's claim on the recording that just stopped, or none.
  std::optional<Claim> claimRun();
  void deliverText(std::string_view text, const Claim& claim);
  // "empty_result" and "press_enter_only" → noSpeech, "transcription_failed"
  // → transcriptionFailed, anything else → cancelled.
  void deliverFailure(const Claim& claim, std::string_view reason);
  // Whether the dictation being processed must skip the AI rewrite.
  bool hasActiveRun() const;
  // The recording service left the recording state.
  void recordingEnded();

  Phase phase() const { return phase_; }

 private:
  using Outcome = std::variant<std::string, IntentDictationError>;

  void startTimeout(double seconds, platform::Uuid token);
  void handleTimeout(platform::Uuid token, IntentDictationError::Kind kind);
  void finish(Outcome outcome, platform::Uuid token);
  void recordingDidStart(platform::Uuid token, const RunOptions& options);
  void clearOrphanedStart(platform::Uuid token);
  void endRun(platform::Uuid token);
  bool isCurrent(const platform::Uuid& token) const { return token_ && *token_ == token; }

  Phase phase_ = Phase::idle;
  std::optional<platform::Uuid> token_;
  std::optional<platform::Uuid> claimedToken_;
  std::optional<Outcome> result_;
  std::optional<runtime::Continuation<std::string>> continuation_;
  runtime::TaskHandle<void> timeoutTask_;
  std::function<void()> cancelRecording_;
  bool skipsAI_ = false;
  std::optional<platform::Uuid> orphanedStart_;
  bool orphanClaimed_ = false;
  std::optional<platform::Uuid> orphanClaimToken_;
  bool orphanSkipsAI_ = false;
};

}  // namespace zorel
