// The rescoring of a batch transcript with the user's vocabulary, as the
// batch adapter drives it: one rescoring at a time per booster, in arrival
// order, through its gate.
//
//   co_await booster.gate.lock();
//   auto result = co_await booster.rescore(text, timings, samples, snapshot, screenText, ctc);
//   booster.gate.unlock();
//
// The vocabulary-boosting driver implements it. Thread-safe; rescore and
// reset run on the booster's own executor.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/AsyncMutex.h"
#include "runtime/Task.h"
#include "speech/asr/ASRResult.h"
#include "transcription/SpeechBackend.h"
#include "transcription/records/AcousticVocabularySnapshot.h"
#include "transcription/records/BatchVocabularyBoostResult.h"

namespace zorel {

class BatchVocabularyBooster {
 public:
  using Result = BatchVocabularyBoostResult;
  virtual ~BatchVocabularyBooster() = default;

  // First in, first out: taken around every rescore.
  AsyncMutex gate;

  // Never throws; none when nothing was rescored.
  virtual runtime::Task<std::optional<Result>> rescore(std::string text, std::vector<brannowick::TokenTiming> timings,
                                                       std::vector<float> samples, AcousticVocabularySnapshot snapshot,
                                                       bool screenTextEnabled, CtcModels ctcModels) = 0;
  // Under the gate: empties the session cache and drops the tokenizer.
  virtual runtime::Task<void> reset() = 0;
};

}  // namespace zorel
