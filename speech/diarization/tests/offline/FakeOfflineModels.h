#pragma once
// Stand-ins for the four offline models behind the model interface. The
// segmentation fake decodes a scripted powerset class per frame of each
// window; the FBANK fake hands the window's audio on as its features; the
// embedding fake computes an embedding from (audio, weights); the PLDA fake
// keeps every second value (optionally as Float16 with padded strides).
// Every fake records its inputs.

#include "speech/diarization/offline/OfflineDiarizerModels.h"
#include "speech/diarization/tests/pipeline/FakeDiarizerModels.h"

#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace brannowick::test {

inline constexpr int64_t kOfflineFrames = 589;

// classOf(window audio, frame) -> powerset class 0..6.
inline std::shared_ptr<FunctionModel> offlineSegmentationFake(
    std::function<int(std::span<const float> audio, int64_t frame)> classOf, int64_t frames = kOfflineFrames,
    int64_t classes = 7) {
    ml::ModelDescription d;
    d.inputs.push_back({"audio", ml::FeatureType::MultiArray, false, ml::MultiArrayConstraint{{-1, 1, 160000}}});
    d.outputs.push_back({"segments", ml::FeatureType::MultiArray, false, ml::MultiArrayConstraint{{-1, frames, classes}}});
    return std::make_shared<FunctionModel>(d, [=](const ml::FeatureProvider& in, int) {
        const auto audio = in.featureValue("audio")->multiArrayValue();
        const int64_t n = audio.shape()[0], w = audio.shape()[2];
        ml::MultiArray out({n, frames, classes}, ml::MultiArrayDataType::Float32);
        float* o = out.data<float>();
        for (int64_t b = 0; b < n; ++b) {
            std::span<const float> window(audio.data<float>() + b * w, static_cast<std::size_t>(w));
            for (int64_t f = 0; f < frames; ++f) {
                for (int64_t k = 0; k < classes; ++k) o[(b * frames + f) * classes + k] = -5.0f;
                o[(b * frames + f) * classes + classOf(window, f)] = 5.0f;
            }
        }
        return std::map<std::string, ml::FeatureValue>{{"segments", ml::FeatureValue::fromMultiArray(out)}};
    });
}

inline std::shared_ptr<FunctionModel> offlineFbankFake(int64_t samples = 160000) {
    ml::ModelDescription d;
    d.inputs.push_back({"audio", ml::FeatureType::MultiArray, false, ml::MultiArrayConstraint{{1, 1, samples}}});
    d.outputs.push_back({"fbank_features", ml::FeatureType::MultiArray, false, ml::MultiArrayConstraint{{1, samples}}});
    return std::make_shared<FunctionModel>(d, [](const ml::FeatureProvider& in, int) {
        const auto audio = in.featureValue("audio")->multiArrayValue();
        ml::MultiArray copy({1, audio.count()}, ml::MultiArrayDataType::Float32);
        std::copy_n(audio.data<float>(), audio.count(), copy.data<float>());
        return std::map<std::string, ml::FeatureValue>{{"fbank_features", ml::FeatureValue::fromMultiArray(copy)}};
    });
}

// embeddingOf(features, weights) -> values (256 for a well-behaved model).
inline std::shared_ptr<FunctionModel> offlineEmbeddingFake(
    std::function<std::vector<float>(std::span<const float> features, std::span<const float> weights)> embeddingOf,
    int64_t weightFrames = kOfflineFrames) {
    ml::ModelDescription d;
    d.inputs.push_back({"fbank_features", ml::FeatureType::MultiArray, false, ml::MultiArrayConstraint{{1, 160000}}});
    d.inputs.push_back({"weights", ml::FeatureType::MultiArray, false, ml::MultiArrayConstraint{{1, weightFrames}}});
    d.outputs.push_back({"embedding", ml::FeatureType::MultiArray, false, ml::MultiArrayConstraint{{1, 256}}});
    return std::make_shared<FunctionModel>(d, [embeddingOf](const ml::FeatureProvider& in, int) {
        const auto features = in.featureValue("fbank_features")->multiArrayValue();
        const auto weights = in.featureValue("weights")->multiArrayValue();
        const auto values = embeddingOf(std::span<const float>(features.data<float>(), static_cast<std::size_t>(features.count())),
                                        std::span<const float>(weights.data<float>(), static_cast<std::size_t>(weights.count())));
        ml::MultiArray out({1, static_cast<int64_t>(values.size())}, ml::MultiArrayDataType::Float32);
        std::copy(values.begin(), values.end(), out.data<float>());
        return std::map<std::string, ml::FeatureValue>{{"embedding", ml::FeatureValue::fromMultiArray(out)}};
    });
}

// PLDA features are whitened, so real ones have norms of about 10; the fake
// scales accordingly.
inline constexpr float kRhoScale = 10.0f;

// rho = every second embedding value x kRhoScale; float16 and padded strides on request.
inline std::shared_ptr<FunctionModel> offlinePldaFake(bool float16 = false, std::vector<int64_t>* batchSizes = nullptr) {
    ml::ModelDescription d;
    d.inputs.push_back({"embeddings", ml::FeatureType::MultiArray, false, ml::MultiArrayConstraint{{-1, 256}}});
    d.outputs.push_back({"rho", ml::FeatureType::MultiArray, false, ml::MultiArrayConstraint{{-1, 128}}});
    auto sizes = std::make_shared<std::mutex>();
    return std::make_shared<FunctionModel>(d, [=](const ml::FeatureProvider& in, int) {
        const auto e = in.featureValue("embeddings")->multiArrayValue();
        const int64_t n = e.shape()[0];
        if (batchSizes) {
            std::lock_guard lock(*sizes);
            batchSizes->push_back(n);
        }
        ml::MultiArray rho = float16 ? ml::MultiArray::withStrides({n, 128}, ml::MultiArrayDataType::Float16, {136, 1})
                                     : ml::MultiArray({n, 128}, ml::MultiArrayDataType::Float32);
        for (int64_t r = 0; r < n; ++r)
            for (int64_t c = 0; c < 128; ++c) rho.setValue(r * 128 + c, kRhoScale * e.data<float>()[r * 256 + 2 * c]);
        return std::map<std::string, ml::FeatureValue>{{"rho", ml::FeatureValue::fromMultiArray(rho)}};
    });
}

inline OfflineDiarizerModels offlineModels(std::shared_ptr<ml::Model> segmentation, std::shared_ptr<ml::Model> embedding,
                                           std::shared_ptr<ml::Model> plda = offlinePldaFake()) {
    return OfflineDiarizerModels{std::move(segmentation), offlineFbankFake(), std::move(embedding), std::move(plda),
                                 std::vector<double>(128, 1.0), 0.5};
}

} // namespace brannowick::test
