#include "quickactions/IntentDictationSink.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "runtime/AsyncDeadline.h"
#include "runtime/Cancellation.h"
#include "runtime/Runtime.h"
#include "runtime/Sleep.h"
#include "text/Unicode.h"

namespace zorel {

using Kind = IntentDictationError::Kind;

runtime::Task<std::string> IntentDictationSink::run(RunOptions options) {
  if (token_) throw IntentDictationError(Kind::alreadyWaiting);
  const platform::Uuid token = platform::Uuid::random();
  token_ = token;
  phase_ = Phase::starting;
  result_.reset();
  cancelRecording_ = options.cancelRecording;
  skipsAI_ = options.skipsAI;
  startTimeout(options.recordingLimit, token);

  std::weak_ptr<IntentDictationSink> weak = weak_from_this();
  auto registration = runtime::onTaskCancelled([weak, token] {
    auto cancel = [weak, token]() -> runtime::Task<void> {
      if (auto self = weak.lock()) self->handleTimeout(token, Kind::cancelled);
      co_return;
    };
    runtime::spawnOnMain(std::move(cancel));
  });

  auto suspend = [&](runtime::Continuation<std::string> c) {
    continuation_ = c;
    auto starter = [weak, token, options]() -> runtime::Task<void> {
      std::optional<IntentDictationError> failure;
      try {
        co_await options.start();
      } catch (const IntentDictationError& e) {
        failure = e;
      } catch (...) {
        failure = IntentDictationError(Kind::couldNotStart);
      }
      auto self = weak.lock();
      if (!self) co_return;
      if (failure)
        self->finish(*failure, token);
      else
        self->recordingDidStart(token, options);
      self->clearOrphanedStart(token);
    };
    runtime::spawnOnMain(std::move(starter));
  };

  std::optional<std::string> text;
  std::exception_ptr error;
  try {
    text = co_await runtime::withContinuation<std::string>(suspend);
  } catch (...) {
    error = std::current_exception();
  }
  registration.reset();
  endRun(token);
  if (error) std::rethrow_exception(error);
  co_return std::move(*text);
}

void IntentDictationSink::startTimeout(double seconds, platform::Uuid token) {
  timeoutTask_.cancel();
  std::weak_ptr<IntentDictationSink> weak = weak_from_this();
  const std::uint64_t ns = deadlineNanoseconds(seconds);
  const auto duration = std::chrono::nanoseconds(static_cast<std::int64_t>(std::min<std::uint64_t>(ns, INT64_MAX)));
  auto timer = [weak, token, duration]() -> runtime::Task<void> {
    try {
      co_await runtime::sleepFor(duration);
    } catch (const runtime::CancellationError&) {
      co_return;
    }
    if (auto self = weak.lock()) self->handleTimeout(token, Kind::timedOut);
  };
  timeoutTask_ = runtime::spawnOnMain(std::move(timer));
}

void IntentDictationSink::handleTimeout(platform::Uuid token, Kind kind) {
  if (!isCurrent(token) || result_) return;
  const Phase phase = phase_;
  const auto cancel = cancelRecording_;
  finish(IntentDictationError(kind), token);
  if ((phase == Phase::starting || phase == Phase::recording) && cancel) cancel();
}

void IntentDictationSink::finish(Outcome outcome, platform::Uuid token) {
  if (!isCurrent(token) || result_) return;
  if (phase_ == Phase::starting) {
    orphanedStart_ = token;
    orphanSkipsAI_ = skipsAI_;
  }
  result_ = std::move(outcome);
  phase_ = Phase::finished;
  timeoutTask_.cancel();
  timeoutTask_ = {};
  if (continuation_) {
    auto c = std::move(*continuation_);
    continuation_.reset();
    if (const auto* text = std::get_if<std::string>(&*result_))
      c.resume(*text);
    else
      c.resumeThrowing(std::get<IntentDictationError>(*result_));
  }
}

void IntentDictationSink::endRun(platform::Uuid token) {
  if (!isCurrent(token)) return;
  token_.reset();
  phase_ = Phase::idle;
  result_.reset();
  cancelRecording_ = nullptr;
  skipsAI_ = false;
  timeoutTask_.cancel();
  timeoutTask_ = {};
}

void IntentDictationSink::recordingEnded() {
  if (token_ && (phase_ == Phase::starting || phase_ == Phase::recording))
    finish(IntentDictationError(Kind::cancelled), *token_);
}

void IntentDictationSink::recordingDidStart(platform::Uuid token, const RunOptions& options) {
  if (isCurrent(token) && phase_ == Phase::starting && !result_) {
    phase_ = Phase::recording;
    return;
  }
  if (claimedToken_ == token || orphanClaimed_) return;
  if (!options.isRecording || !options.isRecording()) return;
  // A recording runs for a run that has ended and nobody claimed it.
  if (options.cancelRecording) options.cancelRecording();
}

void IntentDictationSink::clearOrphanedStart(platform::Uuid token) {
  if (orphanedStart_ != token) return;
  orphanedStart_.reset();
  orphanClaimed_ = false;
  orphanSkipsAI_ = false;
}

std::optional<IntentDictationSink::Claim> IntentDictationSink::claimRun() {
  if (orphanedStart_ && !orphanClaimed_) {
    orphanClaimed_ = true;
    orphanClaimToken_ = platform::Uuid::random();
    return Claim{*orphanClaimToken_};
  }
  if (!token_ || result_) return std::nullopt;
  if (phase_ != Phase::starting && phase_ != Phase::recording) return std::nullopt;
  phase_ = Phase::processing;
  claimedToken_ = token_;
  startTimeout(kProcessingTimeout, *token_);
  return Claim{*token_};
}

void IntentDictationSink::deliverText(std::string_view text, const Claim& claim) {
  const std::string_view trimmed = text::trimWhiteSpace(text);
  if (trimmed.empty())
    finish(IntentDictationError(Kind::noSpeech), claim.token);
  else
    finish(std::string(trimmed), claim.token);
}

void IntentDictationSink::deliverFailure(const Claim& claim, std::string_view reason) {
  if (orphanClaimToken_ == claim.token) orphanClaimToken_.reset();
  Kind kind = Kind::cancelled;
  if (reason == "empty_result" || reason == "press_enter_only") kind = Kind::noSpeech;
  if (reason == "transcription_failed") kind = Kind::transcriptionFailed;
  finish(IntentDictationError(kind), claim.token);
}

bool IntentDictationSink::hasActiveRun() const {
  return (token_ && skipsAI_) || (orphanClaimToken_ && orphanSkipsAI_);
}

}  // namespace zorel
