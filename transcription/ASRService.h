// What the recognizer adapters ask of the recording service: the CTC models
// of vocabulary boosting (loaded ones only, a bounded wait, a background
// prewarm) and the published state of the duration split. The recording
// service stores itself in the batch adapter when it hands it out; the
// adapter holds it weakly.
//
// Main-actor only.
#pragma once

#include <optional>

#include "runtime/Task.h"
#include "transcription/DurationSplitRouting.h"
#include "transcription/SpeechBackend.h"
#include "transcription/records/TranscriptionContext.h"

namespace zorel {

class ASRService {
 public:
  enum class CtcPrewarmReason { appLaunch, modelReady, screenVocabPrewarm, transcriptionColdStart };

  virtual ~ASRService() = default;

  // The loaded models; none at once when requireEnabled and boosting is off.
  // With startIfNeeded false neither starts nor joins a load.
  virtual runtime::Task<std::optional<CtcModels>> loadCtcModels(bool startIfNeeded, bool requireEnabled) = 0;
  // Waits for a load in flight up to timeoutMilliseconds.
  virtual runtime::Task<std::optional<CtcModels>> awaitCtcModels(int timeoutMilliseconds, bool requireEnabled) = 0;
  // Schedules the throttled load of the CTC models for this context.
  virtual runtime::Task<void> prewarmCtcModels(std::optional<TranscriptionContext> context,
                                               CtcPrewarmReason reason) = 0;

  virtual DurationSplitRouting::Status durationSplitStatus() const = 0;
  virtual void setDurationSplitStatus(DurationSplitRouting::Status status) = 0;
  virtual std::optional<DurationSplitRouting::Suppression> durationSplitSuppression() const = 0;
  virtual void setDurationSplitSuppression(std::optional<DurationSplitRouting::Suppression> suppression) = 0;
};

}  // namespace zorel
