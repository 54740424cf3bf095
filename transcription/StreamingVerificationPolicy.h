// When a live (streaming) transcript must be checked again by batch
// recognition of the same audio, and when the batch transcript replaces it:
// dropped audio buffers, a final text much shorter than what the session
// showed earlier, too few words for a long dictation, or a batch text that
// holds the live words in order plus clearly more.
//
//   StreamingVerificationPolicy policy;
//   if (auto trigger = policy.verificationTrigger(live, diagnostics, drops, seconds)) {
//     auto batch = co_await batchAdapter.transcribe(...);
//     if (auto fallback = policy.suspicionTrigger(live, batch, drops, seconds)) live = fallback->result;
//   }
//
// Words are the locale's word segments (ICU), characters are grapheme
// clusters, tokens are lower-cased words compared in canonical composition.
// Plain value with pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transcription/records/LiveStreamingSessionDiagnostics.h"
#include "transcription/records/TranscriptionResult.h"

namespace zorel {

struct StreamingVerificationTrigger {
  std::string reason;
  std::int64_t liveWordCount = 0;
  std::int64_t liveCharacterCount = 0;
  double voiceDuration = 0;  // seconds
  std::int64_t ingestDropCount = 0;
  std::optional<double> confidence;
  std::optional<std::int64_t> diagnosticMaxObservedCharacterCount;
  std::optional<std::int64_t> diagnosticMaxConfirmedCharacterCount;
  bool operator==(const StreamingVerificationTrigger&) const = default;
};

struct StreamingVerificationFallback {
  TranscriptionResult result;  // the batch result, whole
  std::string reason;          // "suspected_streaming_text_loss" or "suspected_streaming_tail_drop"
  std::int64_t liveWordCount = 0;
  std::int64_t fallbackWordCount = 0;
  double liveTokenCoverageInFallback = 0;  // 0...1
};

struct StreamingVerificationPolicy {
  std::int64_t streamingVerificationMinSamples = 4800;  // 0.3 s at 16 kHz
  std::int64_t streamingVerificationMinWordDelta = 3;
  std::int64_t streamingVerificationStrongWordDelta = 5;
  double streamingVerificationMinWordRatio = 1.35;
  std::int64_t streamingVerificationMinCharDelta = 18;
  double streamingVerificationLongDictationSeconds = 8.0;
  std::int64_t streamingVerificationSuspiciousRegressionMinCharDelta = 24;
  double streamingVerificationSuspiciousRegressionMinRatio = 1.35;
  double streamingVerificationSuspiciousLowOutputMinDuration = 12.0;  // seconds
  double streamingVerificationSuspiciousLowWordRate = 0.45;           // words per second
  std::int64_t streamingVerificationSuspiciousLowOutputMaxWords = 4;
  double streamingVerificationSuspiciousLowConfidence = 0.45;

  std::optional<StreamingVerificationTrigger> verificationTrigger(
      const TranscriptionResult& live, const std::optional<LiveStreamingSessionDiagnostics>& diagnostics,
      std::int64_t ingestDropCount, double voiceDuration) const;

  std::optional<StreamingVerificationFallback> suspicionTrigger(const TranscriptionResult& live,
                                                                const TranscriptionResult& batch,
                                                                std::int64_t ingestDropCount,
                                                                double voiceDuration) const;

  // Share of the live tokens found in order in the batch tokens: a greedy walk
  // that stops at the first live token missing from the rest. 0 when either is empty.
  static double tokenCoverage(const std::vector<std::string>& live, const std::vector<std::string>& batch);
};

}  // namespace zorel
