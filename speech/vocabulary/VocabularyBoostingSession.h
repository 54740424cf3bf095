#pragma once
// Rescoring a recognizer's text against the user's custom vocabulary with
// the CTC keyword spotter: the interface the recognizers use, and the
// records it answers with.
//
//   auto session = VocabularyBoostingSession::make(context, ctcModels, VocabularyRescorer::Config::defaults());
//   if (auto out = session->rescore(text, timings, samples)) text = out->text;
//
// Thread-safety: implementations are thread-safe.

#include "speech/asr/ASRResult.h"
#include "speech/vocabulary/CustomVocabularyTerm.h"

#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace brannowick {

// The keyword spotter's loaded models; passed through to the session.
struct CtcModels {
    std::shared_ptr<const void> models;
};

namespace VocabularyRescorer {

struct Config {
    float minSimilarity = 0.52f;
    float cbw = 3.0f;
    static Config defaults() { return {}; }
};

struct RescoringResult {
    std::string originalWord;
    float originalScore = 0;
    std::optional<std::string> replacementWord;
    std::optional<float> replacementScore;
    bool shouldReplace = false;
    std::string reason;
};

struct RescoreOutput {
    std::string text;
    std::vector<RescoringResult> replacements;
    bool wasModified = false;
    std::vector<std::string> detectedTerms;
};

} // namespace VocabularyRescorer

class VocabularyBoostingSession {
public:
    virtual ~VocabularyBoostingSession() = default;
    // tokenTimings: relative to the first of `audioSamples` (16 kHz mono).
    // None when the timings or the samples are empty or rescoring fails.
    virtual std::optional<VocabularyRescorer::RescoreOutput> rescore(const std::string& text, const std::vector<TokenTiming>& tokenTimings,
                                                                     std::span<const float> audioSamples) = 0;

    using Factory = std::shared_ptr<VocabularyBoostingSession> (*)(const CustomVocabularyContext&, const CtcModels&,
                                                                   const VocabularyRescorer::Config&);
    // The package's session over the keyword spotter. Throws
    // std::runtime_error while this build has no keyword spotter to score with.
    static std::shared_ptr<VocabularyBoostingSession> make(const CustomVocabularyContext&, const CtcModels&, const VocabularyRescorer::Config&) {
        throw std::runtime_error("Vocabulary boosting needs the CTC keyword spotter, which this build does not include yet");
    }
};

} // namespace brannowick
