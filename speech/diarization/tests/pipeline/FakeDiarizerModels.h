#pragma once
// Stand-ins for the two diarizer models behind the model interface. The
// segmentation fake decodes a scripted powerset class per frame (given the
// window's audio and its call number); the embedding fake returns what a
// function of the masked audio gives. Both record their calls.

#include "speech/diarization/DiarizerModels.h"
#include "speech/foundation/ml/Model.h"
#include "speech/foundation/ml/ModelError.h"

#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace brannowick::test {

class FunctionModel : public ml::Model {
public:
    using Compute = std::function<std::map<std::string, ml::FeatureValue>(const ml::FeatureProvider&, int call)>;

    FunctionModel(ml::ModelDescription description, Compute compute)
        : description_(std::move(description)), compute_(std::move(compute)) {}
    const ml::ModelDescription& description() const override { return description_; }
    const ml::ModelConfiguration& configuration() const override { return configuration_; }
    std::unique_ptr<ml::FeatureProvider> prediction(const ml::FeatureProvider& input,
                                                    const ml::PredictionOptions&) const override {
        int call;
        {
            std::lock_guard lock(mutex_);
            call = calls_++;
        }
        return std::make_unique<ml::DictionaryFeatureProvider>(compute_(input, call));
    }
    int calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    ml::ModelDescription description_;
    ml::ModelConfiguration configuration_;
    Compute compute_;
    mutable std::mutex mutex_;
    mutable int calls_ = 0;
};

inline constexpr int64_t kFrames = 589;

// classOf(audio of the window, call number, frame) -> powerset class 0..6.
inline std::shared_ptr<FunctionModel> segmentationFake(
    std::function<int(std::span<const float> audio, int call, int64_t frame)> classOf) {
    ml::ModelDescription description;
    description.inputs.push_back({"audio", ml::FeatureType::MultiArray, false, ml::MultiArrayConstraint{{1, 1, 160000}}});
    description.outputs.push_back(
        {"segments", ml::FeatureType::MultiArray, false, ml::MultiArrayConstraint{{1, kFrames, 7}}});
    return std::make_shared<FunctionModel>(description, [classOf](const ml::FeatureProvider& in, int call) {
        const auto audio = in.featureValue("audio")->multiArrayValue();
        const std::span<const float> samples(audio.data<float>(), static_cast<std::size_t>(audio.count()));
        ml::MultiArray segments({1, kFrames, 7}, ml::MultiArrayDataType::Float32);
        for (int64_t f = 0; f < kFrames; ++f) segments.setValue(f * 7 + classOf(samples, call, f), 1.0);
        return std::map<std::string, ml::FeatureValue>{{"segments", ml::FeatureValue::fromMultiArray(segments)}};
    });
}

// embeddingOf(waveform row 0, mask row 0) -> 256 values.
inline std::shared_ptr<FunctionModel> embeddingFake(
    std::function<std::vector<float>(std::span<const float> waveform, std::span<const float> mask)> embeddingOf) {
    ml::ModelDescription description;
    description.outputs.push_back({"embedding", ml::FeatureType::MultiArray, false, ml::MultiArrayConstraint{{3, 256}}});
    return std::make_shared<FunctionModel>(description, [embeddingOf](const ml::FeatureProvider& in, int) {
        const auto waveform = in.featureValue("waveform")->multiArrayValue();
        const auto mask = in.featureValue("mask")->multiArrayValue();
        const auto values = embeddingOf(std::span<const float>(waveform.data<float>(), 160000),
                                        std::span<const float>(mask.data<float>(), static_cast<std::size_t>(mask.shape()[1])));
        ml::MultiArray out({3, 256}, ml::MultiArrayDataType::Float32);
        for (std::size_t i = 0; i < values.size() && i < 256; ++i) out.setValue(static_cast<int64_t>(i), values[i]);
        return std::map<std::string, ml::FeatureValue>{{"embedding", ml::FeatureValue::fromMultiArray(out)}};
    });
}

inline std::vector<float> basisEmbedding(std::size_t at, float scale = 1.0f) {
    std::vector<float> v(256, 0.0f);
    v[at] = scale;
    return v;
}

inline DiarizerModels fakeModels(std::shared_ptr<ml::Model> segmentation, std::shared_ptr<ml::Model> embedding) {
    return DiarizerModels{std::move(segmentation), std::move(embedding), 0.25};
}

} // namespace brannowick::test
