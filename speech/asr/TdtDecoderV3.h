#pragma once
// The greedy token-and-duration transducer search. At each decision the joint
// network looks at one encoder frame and the prediction network's output for
// the last token and names the blank or a token with a duration class (how
// many frames to advance). Blanks never touch the prediction network; every
// recorded token is fed back at once. Position and recurrent state carry over
// between calls in the caller's TdtDecoderState, so consecutive chunks
// continue one search.
//
//   TdtDecoderV3 decoder(config);
//   TdtDecodeArguments args;               // one whole recording
//   auto hyp = decoder.decode(encoderOut, encLen, frames, *decoderModel, *jointModel, state, args);
//
// With a language hint the joint's top-k candidates are read and the token
// script filter (and, for French, a fixed token suppression) may replace a
// token whose piece does not fit the hint's script.
//
// Thread-safety: the decoder is immutable; one decode call at a time per
// decoder state. Cancellation: `stop` is checked before every decision and
// throws CancellationError.

#include "speech/asr/ASRConfig.h"
#include "speech/asr/AsrModels.h"
#include "speech/asr/Language.h"
#include "speech/asr/TdtDecoderState.h"
#include "speech/asr/TdtModelInference.h"
#include "speech/foundation/AppLogger.h"

#include <optional>
#include <set>
#include <span>
#include <stop_token>

namespace brannowick {

// The per-call arguments after the models and the state.
struct TdtDecodeArguments {
    int contextFrameAdjustment = 0;  // frames added to the carried timeJump to find the first frame
    bool isLastChunk = true;         // flush at the end, forget timeJump and the cached output
    int globalFrameOffset = 0;       // added to every recorded frame
    std::optional<Language> language;
    const Vocabulary* vocabulary = nullptr;       // needed by the script filter
    const std::set<int>* punctuationTokenIds = nullptr; // none: {7883, 7956, 8020}
    std::optional<int> emissionStartFrame;  // global frame before which tokens are only suppressed
    std::optional<int> startFrameOverride;  // first frame to decode
    std::stop_token stop;
};

class TdtDecoderV3 {
public:
    explicit TdtDecoderV3(ASRConfig config, TdtModelInference modelInference = {});

    // Frames are encoder frames of this call; `actualAudioFrames` of them
    // carry audio. Throws ASRError::processingFailed on model-contract
    // violations, the models' own errors, and CancellationError.
    TdtHypothesis decode(const ml::MultiArray& encoderOutput, int encoderSequenceLength, int actualAudioFrames,
                         const ml::Model& decoderModel, const ml::Model& jointModel, TdtDecoderState& decoderState,
                         const TdtDecodeArguments& arguments) const;

    // Replaces a non-blank token whose piece does not fit the language's
    // script by the best top-k candidate that does (its softmax probability
    // as confidence); unchanged when inputs are missing or nothing fits.
    static void applyScriptFilter(int& token, float& confidence, const std::optional<std::vector<int>>& topKIds,
                                  const std::optional<std::vector<float>>& topKLogits, std::optional<Language> language,
                                  const Vocabulary* vocabulary, int blankId);
    // Under a French hint: replaces one of 44 known ids by the best Latin
    // candidate outside that set.
    static void applyFrenchTokenSuppression(int& token, float& confidence, const std::vector<int>& topKIds,
                                            const std::vector<float>& topKLogits, const Vocabulary& vocabulary, int blankId);
    static const std::set<int>& frenchSuppressedTokenIds();
    static const std::set<int>& defaultPunctuationTokenIds(); // {7883, 7956, 8020}

    const AppLogger logger{"TDT"};
    const ASRConfig config;
    const TdtModelInference modelInference;
};

} // namespace brannowick
