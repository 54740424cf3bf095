#pragma once
// A stand-in for the streaming Sortformer model behind the model interface.
// Speaker 0 speaks where the chunk's mel energy sits in the low bands (a low
// tone), speaker 1 where it sits in the high bands, nobody in silence. Frame
// embeddings carry the frame's slot (1, 2, or 0 for silence) in their first
// value, so cache and FIFO frames get their predictions back. It records the
// valid lengths it was given.

#include "speech/diarization/sortformer/SortformerConfig.h"
#include "speech/diarization/tests/pipeline/FakeDiarizerModels.h"

#include <cmath>
#include <mutex>
#include <vector>

namespace brannowick::test {

struct SortformerCalls {
    std::mutex mutex;
    std::vector<std::array<int64_t, 3>> lengths;  // chunk, spkcache, fifo
};

inline std::array<float, 4> slotPredictions(int slot) {
    std::array<float, 4> p{0.02f, 0.02f, 0.02f, 0.02f};
    if (slot > 0) p[static_cast<std::size_t>(slot - 1)] = 0.95f;
    return p;
}

inline std::shared_ptr<FunctionModel> fakeSortformerModel(const SortformerConfig& config,
                                                          std::shared_ptr<SortformerCalls> calls = nullptr,
                                                          bool float16Embeddings = false, bool plainNames = false) {
    ml::ModelDescription d;
    const int64_t window = config.chunkWithContextMelFrames();
    d.inputs.push_back({"chunk", ml::FeatureType::MultiArray, false, ml::MultiArrayConstraint{{1, window, 128}}});
    d.outputs.push_back({plainNames ? "speaker_preds" : "speaker_preds_out", ml::FeatureType::MultiArray, false, {}});
    return std::make_shared<FunctionModel>(d, [=](const ml::FeatureProvider& in, int) {
        const auto chunk = in.featureValue("chunk")->multiArrayValue();
        const auto cache = in.featureValue("spkcache")->multiArrayValue();
        const auto fifo = in.featureValue("fifo")->multiArrayValue();
        const int64_t chunkLength = in.featureValue("chunk_lengths")->multiArrayValue().data<int32_t>()[0];
        const int64_t cacheLength = in.featureValue("spkcache_lengths")->multiArrayValue().data<int32_t>()[0];
        const int64_t fifoLength = in.featureValue("fifo_lengths")->multiArrayValue().data<int32_t>()[0];
        if (calls) {
            std::lock_guard lock(calls->mutex);
            calls->lengths.push_back({chunkLength, cacheLength, fifoLength});
        }
        const int64_t T = (chunkLength + 7) / 8;
        std::vector<float> preds;
        auto addFrame = [&](int slot) {
            const auto p = slotPredictions(slot);
            preds.insert(preds.end(), p.begin(), p.end());
        };
        for (int64_t f = 0; f < cacheLength; ++f) addFrame(static_cast<int>(cache.data<float>()[f * 512]));
        for (int64_t f = 0; f < fifoLength; ++f) addFrame(static_cast<int>(fifo.data<float>()[f * 512]));
        std::vector<int> slots;
        for (int64_t t = 0; t < T; ++t) {
            double low = 0, high = 0, peak = -100;
            for (int64_t m = t * 8; m < std::min(chunkLength, t * 8 + 8); ++m)
                for (int64_t b = 0; b < 128; ++b) {
                    const float v = chunk.data<float>()[m * 128 + b];
                    peak = std::max<double>(peak, v);
                    (b < 40 ? low : high) += std::exp(v);
                }
            const int slot = peak < -2 ? 0 : (low > high ? 1 : 2);
            slots.push_back(slot);
            addFrame(slot);
        }
        ml::MultiArray predArray({1, static_cast<int64_t>(preds.size() / 4), 4}, ml::MultiArrayDataType::Float32);
        std::copy(preds.begin(), preds.end(), predArray.data<float>());
        ml::MultiArray embs({1, T + 2, 512}, float16Embeddings ? ml::MultiArrayDataType::Float16 : ml::MultiArrayDataType::Float32);
        for (int64_t t = 0; t < T; ++t) embs.setValue(t * 512, slots[static_cast<std::size_t>(t)]);
        ml::MultiArray length({1}, ml::MultiArrayDataType::Int32);
        length.data<int32_t>()[0] = static_cast<int32_t>(T);
        const std::string suffix = plainNames ? "" : "_out";
        return std::map<std::string, ml::FeatureValue>{
            {"speaker_preds" + suffix, ml::FeatureValue::fromMultiArray(predArray)},
            {"chunk_pre_encoder_embs" + suffix, ml::FeatureValue::fromMultiArray(embs)},
            {"chunk_pre_encoder_lengths" + suffix, ml::FeatureValue::fromMultiArray(length)}};
    });
}

// seconds of a tone (Hz; 0 for silence) at 16 kHz.
inline std::vector<float> tone(double hz, double seconds) {
    std::vector<float> out(static_cast<std::size_t>(seconds * 16000));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = hz > 0 ? 0.5f * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(i) / 16000.0)) : 0.0f;
    return out;
}

} // namespace brannowick::test
