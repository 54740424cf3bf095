#pragma once
// Scripted Chatterbox engines for the tests: small tables, a one-letter
// tokenizer, and models whose next-token scores follow a script. The prefill
// caches are broadcast arrays made once and shared, so full-size hand-overs
// cost no memory.

#include "speech/tts/chatterbox/ChatterboxConstants.h"
#include "speech/tts/chatterbox/ChatterboxModels.h"
#include "speech/tts/chatterbox/ChatterboxNanoConstants.h"
#include "speech/tts/chatterbox/ChatterboxNanoModels.h"
#include "speech/tts/testing/ModelFileWriters.h"
#include "speech/tts/testing/ScriptedModel.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace brannowick::testing {

// Scores that make `token` the only candidate.
inline std::vector<float> onlyToken(int64_t vocabulary, int64_t token, int rows = 1) {
    std::vector<float> v(static_cast<std::size_t>(vocabulary * rows), -1.0e4f);
    for (int r = 0; r < rows; ++r) v[static_cast<std::size_t>(r * vocabulary + token)] = 10.0f;
    return v;
}

inline ChatterboxTables::Table smallTable(int64_t rows, int64_t cols, float scale = 0.001f) {
    ChatterboxTables::Table t{rows, cols, std::vector<float>(static_cast<std::size_t>(rows * cols))};
    for (std::size_t k = 0; k < t.values.size(); ++k) t.values[k] = scale * static_cast<float>(k % 97);
    return t;
}

inline ChatterboxTables::Voice smallVoice(int64_t conditioning, int64_t prompt, int64_t width) {
    ChatterboxTables::Voice v;
    v.condEmb = smallTable(conditioning, width);
    v.promptTokens.assign(static_cast<std::size_t>(prompt), 11);
    v.promptFeat = smallTable(2 * prompt, 80);
    v.embedding.assign(192, 0.5f);
    return v;
}

struct EngineScript {
    std::vector<int64_t> tokens;  // sampled in order; after the script: the stop token
    std::atomic<int> decodeCalls{0};
    std::mutex mutex;
    std::vector<int32_t> flowTokens;  // what the flow model received
    int64_t audioSamples = 480000;    // what the vocoder returns
    std::set<std::string> stateNamesSeen;
};

// The vocoder answers with the first row of its noise input, so the samples
// depend on every draw of the call.
inline std::shared_ptr<ScriptedModel> vocoderModel(std::shared_ptr<EngineScript> script) {
    return std::make_shared<ScriptedModel>([script](const ml::FeatureProvider& in, ml::ModelState*) {
        const auto noise = in.featureValue("noise")->multiArrayValue();
        const int64_t n = std::min<int64_t>(script->audioSamples, noise.count());
        std::vector<float> audio(static_cast<std::size_t>(script->audioSamples), 0.25f);
        for (int64_t k = 0; k < n; ++k) audio[static_cast<std::size_t>(k)] = noise.data<float>()[k];
        return Outputs{{"audio", ml::FeatureValue::fromMultiArray(floatArray({1, script->audioSamples}, audio))}};
    });
}

inline std::shared_ptr<ScriptedModel> flowModel(std::shared_ptr<EngineScript> script, int64_t frames) {
    return std::make_shared<ScriptedModel>([script, frames](const ml::FeatureProvider& in, ml::ModelState*) {
        const auto tokens = in.featureValue("tokens")->multiArrayValue();
        const auto length = in.featureValue("token_len")->multiArrayValue().data<int32_t>()[0];
        {
            std::lock_guard lock(script->mutex);
            script->flowTokens.assign(tokens.data<int32_t>(), tokens.data<int32_t>() + length);
        }
        return Outputs{{"mel", ml::FeatureValue::fromMultiArray(ml::MultiArray({1, 80, frames}, ml::MultiArrayDataType::Float32))}};
    });
}

// Next-token scores for step k (0: the prefill's).
inline int64_t scriptedToken(const EngineScript& script, std::size_t k, int64_t stop) {
    return k < script.tokens.size() ? script.tokens[k] : stop;
}

inline ChatterboxModels multilingualEngine(std::shared_ptr<EngineScript> script, int64_t promptTokens = 10) {
    namespace C = ChatterboxConstants;
    const int64_t perLayer = 2 * C::headCount * C::cacheLength * C::headDim;
    static const ml::MultiArray kvShared = broadcastRows(C::layerCount * perLayer, 1024, ml::MultiArrayDataType::Float16, 0.5f);
    auto guidedLogits = [](int64_t token) {
        auto v = onlyToken(C::speechVocabSize, token, 2);  // conditional and unconditional rows alike
        return floatArray({2, 1, C::speechVocabSize}, v);
    };
    ChatterboxModels m;
    m.prefill = std::make_shared<ScriptedModel>([script, guidedLogits](const ml::FeatureProvider&, ml::ModelState*) {
        return Outputs{{"logits", ml::FeatureValue::fromMultiArray(guidedLogits(scriptedToken(*script, 0, C::stopSpeechToken)))},
                       {"align_attn", ml::FeatureValue::fromMultiArray(ml::MultiArray({3, 2, 1024}, ml::MultiArrayDataType::Float32))},
                       {"kv_k", ml::FeatureValue::fromMultiArray(kvShared)},
                       {"kv_v", ml::FeatureValue::fromMultiArray(kvShared)}};
    });
    m.decode = std::make_shared<ScriptedModel>(
        [script, guidedLogits](const ml::FeatureProvider&, ml::ModelState* state) {
            const int k = ++script->decodeCalls;
            if (state) {
                std::lock_guard lock(script->mutex);
                for (auto& name : state->stateNames()) script->stateNamesSeen.insert(name);
            }
            return Outputs{{"logits", ml::FeatureValue::fromMultiArray(guidedLogits(scriptedToken(*script, static_cast<std::size_t>(k), C::stopSpeechToken)))},
                           {"align_attn", ml::FeatureValue::fromMultiArray(ml::MultiArray({3, 1, 1024}, ml::MultiArrayDataType::Float32))}};
        },
        [] {
            std::map<std::string, ml::MultiArray> buffers;
            for (int i = 0; i < C::layerCount; ++i)
                for (const char* name : {"kv_k_", "kv_v_"})
                    buffers.emplace(name + std::to_string(i),
                                    ml::MultiArray::withStrides({2, C::headCount, C::cacheLength, C::headDim}, ml::MultiArrayDataType::Float16, {0, 0, 0, 1}));
            return std::make_unique<ScriptedState>(std::move(buffers));
        });
    m.flow = flowModel(script, C::vocoderFrames);
    m.vocoder = vocoderModel(script);
    // One letter per token: "[en]" and "[SPACE]" are added tokens, "a" and "." plain ones.
    m.tokenizer = std::make_shared<const ChatterboxTokenizer>(ChatterboxTokenizer::fromJson(
        tokenizerJson({{"[UNK]", 1}, {"a", 10}, {".", 11}}, {}, {{"[en]", 12}, {"[SPACE]", 13}, {"[fr]", 14}})));
    auto tables = std::make_shared<ChatterboxTables::Multilingual>();
    tables->textEmb = smallTable(300, 8);
    tables->speechEmb = smallTable(C::speechVocabSize, 8);
    tables->textPos = smallTable(256, 8);
    tables->speechPos = smallTable(1024, 8);
    m.tables = tables;
    m.voice = std::make_shared<const ChatterboxTables::Voice>(smallVoice(34, promptTokens, 8));
    return m;
}

inline ChatterboxNanoModels nanoEngine(std::shared_ptr<EngineScript> script, int64_t promptTokens = 10, int64_t conditioning = 34) {
    namespace C = ChatterboxNanoConstants;
    const int64_t perLayer = C::headCount * C::cacheLength * C::headDim;
    static const ml::MultiArray kvShared = broadcastRows(C::layerCount * perLayer, 768, ml::MultiArrayDataType::Float16, 0.5f);
    auto logits = [](int64_t token) { return floatArray({1, 1, C::speechVocabSize}, onlyToken(C::speechVocabSize, token)); };
    ChatterboxNanoModels m;
    m.prefill = std::make_shared<ScriptedModel>([script, logits](const ml::FeatureProvider&, ml::ModelState*) {
        return Outputs{{"logits", ml::FeatureValue::fromMultiArray(logits(scriptedToken(*script, 0, C::stopSpeechToken)))},
                       {"kv_k", ml::FeatureValue::fromMultiArray(kvShared)},
                       {"kv_v", ml::FeatureValue::fromMultiArray(kvShared)}};
    });
    m.decode = std::make_shared<ScriptedModel>(
        [script, logits](const ml::FeatureProvider&, ml::ModelState* state) {
            const int k = ++script->decodeCalls;
            if (state) {
                std::lock_guard lock(script->mutex);
                for (auto& name : state->stateNames()) script->stateNamesSeen.insert(name);
            }
            return Outputs{{"logits", ml::FeatureValue::fromMultiArray(logits(scriptedToken(*script, static_cast<std::size_t>(k), C::stopSpeechToken)))}};
        },
        [] {
            std::map<std::string, ml::MultiArray> buffers;
            for (int i = 0; i < C::layerCount; ++i)
                for (const char* name : {"kv_k_", "kv_v_"})
                    buffers.emplace(name + std::to_string(i),
                                    ml::MultiArray::withStrides({C::headCount, C::cacheLength, C::headDim}, ml::MultiArrayDataType::Float16, {0, 0, 1}));
            return std::make_unique<ScriptedState>(std::move(buffers));
        });
    m.capacity = ChatterboxNanoOutputCapacity::standard;
    m.flow = flowModel(script, C::vocoderFrames);
    m.vocoder = vocoderModel(script);
    m.tokenizer = std::make_shared<const ChatterboxNanoTokenizer>(
        ChatterboxNanoTokenizer::fromContents(idObjectJson({{"A", 1}, {"a", 2}, {".", 3}, {"\u0120", 4}}), "", "{}"));
    auto tables = std::make_shared<ChatterboxTables::Nano>();
    tables->textEmb = smallTable(16, 8);
    tables->speechEmb = smallTable(C::speechVocabSize, 8);
    m.tables = tables;
    m.voice = std::make_shared<const ChatterboxTables::Voice>(smallVoice(conditioning, promptTokens, 8));
    return m;
}

} // namespace brannowick::testing
