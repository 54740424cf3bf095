// The outcome of one recognition, and the word timings file transcription
// stores (JSON keys "word", "startTime", "endTime"; see RecordsJson.h).
//
//   TranscriptionResult r = TranscriptionResult::ofText("hello");   // rawText == text
//
// Fields a producer does not fill keep the defaults below (rawText: the text).
// Plain values; thread-compatible.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "speech/asr/ASRResult.h"
#include "transcription/records/AcousticVocabularySnapshot.h"
#include "transcription/records/BatchVocabularyBoostResult.h"
#include "transcription/records/VocabExperimentInput.h"

namespace zorel {

struct TranscriptWordTiming {
  std::string word{};
  double startTime = 0;  // seconds from the start of the audio
  double endTime = 0;
  bool operator==(const TranscriptWordTiming&) const = default;
};

struct TranscriptionResult {
  std::string text{};  // after boosting, when it ran
  std::optional<double> confidence{};
  std::optional<std::vector<std::string>> ctcDetectedTerms{};
  std::optional<std::vector<std::string>> ctcAppliedTerms{};
  std::vector<TranscriptWordTiming> wordTimings{};
  std::string rawText{};  // the recognizer's text before boosting
  std::vector<brannowick::TokenTiming> tokenTimings{};
  std::optional<AcousticVocabularySnapshot> vocabularySnapshot{};
  std::optional<BatchVocabularyBoostResult> vocabularyBoosting{};
  std::optional<VocabExperimentInput> vocabExperimentInput{};  // every producer leaves it absent
  std::optional<std::string> asrModelUsed{};                   // "v2", "ultra"...

  // A result holding only `text` (and the same rawText).
  static TranscriptionResult ofText(std::string text) {
    TranscriptionResult r;
    r.rawText = text;
    r.text = std::move(text);
    return r;
  }

  bool operator==(const TranscriptionResult&) const = default;
};

}  // namespace zorel
