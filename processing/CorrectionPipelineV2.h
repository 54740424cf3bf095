// The local correction chain of a dictation: it gathers context evidence (the
// screen vocabulary around the dictation, waited for within 200 ms), runs
// filler removal, spoken self-corrections, number words and the dictionary
// post-processor gated by that evidence, and checks an AI rewrite before it is
// delivered, falling back to the local result when the answer echoes the
// prompt, is empty, far longer or shorter than what was said, or keeps too few
// of the spoken words.
//
//   auto evidence = co_await pipeline.awaitContextEvidence(contextTask, pid);
//   auto local = pipeline.apply(transcript, appliedTerms, evidence, "non-AI path (V2)");
//   auto checked = pipeline.validateAIOutput(transcript, aiText, appliedTerms, evidence);
//
// Main-actor only (the dictionary pass it drives is main-thread-only);
// rejectionReason is pure and thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/ContextBroker.h"
#include "processing/DictionaryPostProcessor.h"
#include "runtime/Task.h"
#include "transcription/records/TranscriptionContext.h"

namespace zorel {

class CorrectionPipelineV2 {
 public:
  using TermSet = DictionaryPostProcessor::TermSet;
  using Correction = DictionaryPostProcessor::Correction;
  using ContextTask = runtime::TaskHandle<std::optional<TranscriptionContext>>;

  struct ContextEvidence {
    std::optional<TranscriptionContext> context;
    std::optional<TermSet> terms;  // present only when not empty
    std::optional<std::string> unavailableReason;
    // "available (n terms)" or "unavailable: reason".
    std::string summary() const;
  };

  struct Applied {
    std::string text;
    std::vector<Correction> corrections;
  };
  struct Validated {
    std::string text;
    std::vector<Correction> corrections;
    bool accepted = false;
  };

  // What the pipeline reads around it; the composition root fills it from the
  // settings store, the permission monitors and the context broker.
  struct Environment {
    // Whether clipboard, window, screen-text or text-box capture is on.
    std::function<bool()> anyContextCaptureEnabled;
    std::function<bool()> screenRecordingGranted;
    std::function<bool()> accessibilityTrusted;
    std::shared_ptr<ContextBroker> broker;
    // The dictionary pass; the shared post-processor when null.
    DictionaryPostProcessor* dictionary = nullptr;
  };

  static constexpr std::string_view kLocalLabel = "non-AI path (V2)";
  static constexpr std::string_view kValidationFallbackLabel = "AI-validation fallback";

  static CorrectionPipelineV2& shared();
  static void configureShared(Environment environment);

  explicit CorrectionPipelineV2(Environment environment);

  double evidenceWaitBudgetMs = 200;

  runtime::Task<ContextEvidence> awaitContextEvidence(std::optional<ContextTask> contextTask,
                                                      std::optional<std::int32_t> targetPid);
  Applied apply(std::string_view text, const std::optional<std::vector<std::string>>& skipTerms,
                const ContextEvidence& evidence, std::string_view label);
  Validated validateAIOutput(std::string_view transcript, std::string_view aiText,
                             const std::optional<std::vector<std::string>>& skipTerms, const ContextEvidence& evidence);
  static std::optional<std::string> rejectionReason(std::string_view transcript, std::string_view answer);

 private:
  ContextEvidence buildEvidence(std::optional<TranscriptionContext> context, bool timedOut) const;
  DictionaryPostProcessor& dictionary() const;

  Environment environment_;
};

}  // namespace zorel
