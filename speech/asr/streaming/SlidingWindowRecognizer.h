#pragma once
// What the sliding-window recognizer needs of the batch recognizer: one
// window transcribed against the tokens accumulated so far (the seam with
// the previous window resolved), and the text, timing and confidence rules
// over tokens.
//
// Thread-safety: implementations are thread-safe.

#include "speech/asr/ASRResult.h"
#include "speech/asr/Language.h"
#include "speech/asr/TdtDecoderState.h"

#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace brannowick {

class SlidingWindowRecognizer {
public:
    struct WindowResult {
        std::vector<int> tokens;            // the window's new tokens, repeats of the previous tail removed
        std::vector<int> timestamps;        // encoder frames relative to the window's start
        std::vector<float> confidences;
        std::vector<int> durations;
        int droppedPreviousTokens = 0;      // trailing accumulated tokens the caller must drop
    };

    virtual ~SlidingWindowRecognizer() = default;
    // samples: at most 240000 at 16 kHz. Throws on a model failure and
    // CancellationError on a stop request.
    virtual WindowResult transcribeWindow(std::span<const float> samples, TdtDecoderState& decoderState, const std::vector<int>& previousTokens,
                                          const std::vector<int>& previousFrames, int windowStartFrame, bool isLastChunk,
                                          std::optional<Language> language, std::stop_token stop) = 0;
    virtual std::string convertTokensToText(std::span<const int> tokens) const = 0;
    virtual std::vector<TokenTiming> buildTokenTimings(std::span<const int> tokens, std::span<const int> frames,
                                                       std::span<const float> confidences) const = 0;
    virtual float calculateConfidence(int tokenCount, bool isEmpty, std::span<const float> confidences) const = 0;
    virtual int decoderLayerCount() const = 0;
    virtual int64_t sampleRate() const = 0;
    virtual void cleanup() = 0;
};

} // namespace brannowick
