#pragma once
// What the greedy token-and-duration decoder shares with its callers: the
// prediction network's recurrent state with the decoder's position
// bookkeeping (carried from one decode call to the next), the hypothesis one
// call returns, and the configuration adapter of the blank-1024 versions.
//
//   TdtDecoderState state = TdtDecoderState::make(manager.decoderLayerCount());
//   auto result = manager.transcribe(samples, state, std::nullopt);
//
// Copying a state shares its two arrays (the prediction network updates them
// in place); deepCopy() makes independent ones.
// Thread-safety: thread-compatible; one decode call uses a state at a time.

#include "speech/asr/ASRConfig.h"
#include "speech/foundation/ml/FeatureProvider.h"
#include "speech/foundation/ml/MultiArray.h"

#include <optional>
#include <vector>

namespace brannowick {

struct TdtDecoderState {
    // Width of the prediction network's state and output.
    static constexpr int kHiddenSize = 640;

    ml::MultiArray hiddenState;  // Float32 [decoderLayers, 1, 640]
    ml::MultiArray cellState;    // Float32 [decoderLayers, 1, 640]
    std::optional<int> lastToken;                   // last token fed to the prediction network
    std::optional<ml::MultiArray> predictorOutput;  // its "decoder" output, reused by the next call
    std::optional<int> timeJump;  // final position minus frames decoded; none after a last chunk

    // Zero-filled arrays from the aligned allocator; throws its allocation error.
    explicit TdtDecoderState(int decoderLayers);
    // As the constructor, but an allocation failure stops the process (logged
    // as a fault, then "Failed to allocate decoder state: <error>" on standard
    // error and abort): a dictation cannot start without its state.
    static TdtDecoderState make(int decoderLayers);

    // Newly allocated copies of both arrays, the same lastToken and timeJump,
    // no predictorOutput. Throws when allocation fails; the source is unchanged.
    TdtDecoderState deepCopy() const;

    // Takes a prediction's "h_out" / "c_out" multi-arrays as the new state
    // arrays; a missing one leaves that array as it was.
    void adoptOutputs(const ml::FeatureProvider& result);
};

// The outcome of one decode call.
struct TdtHypothesis {
    float score = 0;                       // sum of the kept tokens' confidences
    std::vector<int> ySequence;            // kept token ids in emission order
    std::optional<TdtDecoderState> decState;  // the state given to the call (shares its arrays)
    std::vector<int> timestamps;           // global encoder frame of each kept token
    std::vector<int> tokenDurations;       // frames advanced after each kept token
    std::vector<float> tokenConfidences;   // [0, 1]
    std::vector<int> suppressedTokens;     // found before the emission start frame
    std::vector<int> suppressedTimestamps;
    std::optional<int> lastToken;          // last token found (kept or suppressed)

    bool isEmpty() const noexcept { return ySequence.empty(); }
};

// The configuration of the versions whose blank id is 1024: unchanged when
// it already says 1024, otherwise a copy with blank id 1024.
struct TdtDecoderV2 {
    explicit TdtDecoderV2(const ASRConfig& config);
    ASRConfig config;
};

} // namespace brannowick
