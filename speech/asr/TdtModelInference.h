#pragma once
// The joint and prediction-network steps of the greedy decoder. A joint step
// copies one encoder frame into a reused input array, runs the joint on a
// provider that answers with the two reused step arrays, and reads its three
// scalar outputs from preallocated backings: it allocates nothing.
//
// Model contract (batch 1): prediction network "targets" Int32 [1, 1],
// "target_length" Int32 [1], "h_in"/"c_in" Float32 [layers, 1, 640] ->
// "decoder" Float32 [1, 640, 1] or [1, 1, 640], "h_out"/"c_out" like "h_in";
// joint "encoder_step" Float32 [1, H, 1], "decoder_step" Float32 [1, 640, 1]
// -> "token_id" Int32, "token_prob" Float32, "duration" Int32 (one element
// each), optionally "top_k_ids" Int32 and "top_k_logits" Float32 (K each).
//
// Every contract violation is ASRError::processingFailed with a fixed text.
// Thread-safety: the free functions are stateless; one decode call owns the
// arrays and options it passes in.

#include "speech/asr/EncoderFrameView.h"
#include "speech/foundation/ml/Model.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brannowick {

struct JointDecision {
    int token = 0;            // the blank id for "no token"
    float probability = 0;    // as the model produced it
    int durationBin = 0;      // index into TdtConfig::durationBins
    std::optional<std::vector<int>> topKIds;
    std::optional<std::vector<float>> topKLogits;
};

// The joint's input: the two step arrays, filled in place before each step.
class ReusableJointInputProvider final : public ml::FeatureProvider {
public:
    ReusableJointInputProvider(ml::MultiArray encoderStep, ml::MultiArray decoderStep);

    std::set<std::string> featureNames() const override; // {"decoder_step", "encoder_step"}
    std::optional<ml::FeatureValue> featureValue(const std::string& name) const override;

    const ml::MultiArray encoderStep;
    const ml::MultiArray decoderStep;
};

struct TdtModelInference {
    // The options every prediction of one decoder starts from (no output
    // backings); a decode call binds its backings on its own copies.
    ml::PredictionOptions predictionOptions;

    // One joint step at `frame`: copies the frame into the encoder step
    // (pointer and axis-1 stride of that array), binds the three backings on
    // `options`, predicts and reads the decision; top-k only when asked.
    static JointDecision runJointDecision(const EncoderFrameView& view, int64_t frame, const ml::Model& joint,
                                          float* encoderStepPointer, int64_t encoderStepStride,
                                          const ReusableJointInputProvider& provider, const ml::MultiArray& tokenIdBacking,
                                          const ml::MultiArray& probabilityBacking, const ml::MultiArray& durationBacking,
                                          bool includeTopK, ml::PredictionOptions& options);

    // Copies a "decoder" output ([1, 640, 1] or [1, 1, 640], any strides)
    // into `destination` (Float32 [1, 640, 1]), or into a new aligned array.
    static ml::MultiArray prepareDecoderStep(const ml::MultiArray& projection, std::optional<ml::MultiArray> destination);

    // The named output's elements (read contiguously), none when the output
    // is missing or not a multi-array; throws for another data type.
    static std::optional<std::vector<int>> readInt32Output(const ml::FeatureProvider& result, const std::string& name);
    static std::optional<std::vector<float>> readFloat32Output(const ml::FeatureProvider& result, const std::string& name);
};

// The named multi-array of a prediction result, or processingFailed(message).
ml::MultiArray requireMultiArray(const ml::FeatureProvider& result, const std::string& name, const std::string& message);

} // namespace brannowick
