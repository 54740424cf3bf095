#pragma once
// The LS-EEND streaming diarization model: log-mel windows in, one speaker
// probability per slot and output frame out, with a recurrent state carried
// from chunk to chunk. LSEENDState holds the six state tensors, LSEENDInput
// the per-stream input (mel window, validity mask, state) that the model
// reads and whose tensors receive its outputs, LSEENDModel the loaded model
// and its metadata (the "config" JSON of the model file).
//
//   auto model = LSEENDModel::loadFromHuggingFace(ModelNames::LSEEND::Variant::ami,
//                                                 ModelNames::LSEEND::StepSize::step100ms);
//   LSEENDInput input(model->metadata());
//   input.loadInputs(melWindow, mask);
//   auto probabilities = model->predict(input);  // frame-major, maxSpeakers per frame
//
// Thread-safety: LSEENDModel is thread-safe (predictions are serialised by its
// mutex); LSEENDState and LSEENDInput are thread-compatible, one per stream.

#include "speech/diarization/lseend/LSEENDMetadata.h"
#include "speech/foundation/DownloadProgress.h"
#include "speech/foundation/ModelNames.h"
#include "speech/foundation/ml/Model.h"

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brannowick {

struct LSEENDState {
    explicit LSEENDState(const LSEENDMetadata& metadata);  // zeroed tensors
    LSEENDState(const LSEENDState&) = delete;  // tensors share storage: copy() makes a deep copy
    LSEENDState& operator=(const LSEENDState&) = delete;
    LSEENDState(LSEENDState&&) = default;
    LSEENDState& operator=(LSEENDState&&) = default;

    ml::MultiArray encRetKv, encRetScale, encConvCache, cnnWindow, decRetKv, decRetScale;

    struct Binding {
        const char* input;
        const char* output;
        ml::MultiArray LSEENDState::*tensor;
    };
    static const std::array<Binding, 6>& bindings();

    void reset();
    LSEENDState copy() const;
    void copy(LSEENDState& to) const;

private:
    LSEENDState() = default;
};

class LSEENDInput final : public ml::FeatureProvider {
public:
    explicit LSEENDInput(const LSEENDMetadata& metadata, std::optional<LSEENDState> state = std::nullopt);

    LSEENDState& state() { return state_; }
    // Replaces the state and binds the outputs to its tensors.
    void setState(LSEENDState state);
    void bindOutputBackings();
    void resetState() { state_.reset(); }
    // Throws LSEENDError::invalidInputSize for a length that differs from the tensor.
    void loadInputs(std::span<const float> melFeatures, std::span<const float> decoderMask,
                    std::optional<int64_t> warmupFrames = std::nullopt);

    std::set<std::string> featureNames() const override;
    std::optional<ml::FeatureValue> featureValue(const std::string& name) const override;

    ml::MultiArray melFeatures;   // [1, melFrames, nMels]
    ml::MultiArray decoderMask;   // [chunkSize]
    ml::MultiArray outputProbs;   // [1, chunkSize, maxSpeakers]
    ml::PredictionOptions predictionOptions;
    int64_t warmupFrames = 0;

private:
    LSEENDState state_;
};

class LSEENDModel {
public:
    // Reads the metadata from the model's "config" entry. Throws
    // LSEENDError::initializationFailed without one, or the JSON error.
    explicit LSEENDModel(std::shared_ptr<ml::Model> model);
    static std::shared_ptr<LSEENDModel> load(const std::filesystem::path& modelURL, ml::ComputeUnits computeUnits);
    // Finds the variant's model under cacheDirectory (default: the models
    // folder), downloading its folder from the hub when missing.
    static std::shared_ptr<LSEENDModel> loadFromHuggingFace(
        ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
        const std::optional<std::filesystem::path>& cacheDirectory = std::nullopt,
        ml::ComputeUnits computeUnits = ml::ComputeUnits::cpuOnly, const ProgressHandler& progressHandler = {});

    const LSEENDMetadata& metadata() const { return metadata_; }
    // One chunk: frame-major probabilities of the rows after the warm-up.
    // The state tensors of `input` hold the next state afterwards.
    std::vector<float> predict(LSEENDInput& input) const;

private:
    std::shared_ptr<ml::Model> model_;
    LSEENDMetadata metadata_;
    mutable std::mutex lock_;  // serialises predictions
};

} // namespace brannowick
