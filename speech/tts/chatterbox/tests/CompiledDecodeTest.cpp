// The multilingual decode run by the model runtime from a compiled folder:
// the host hands the prefill caches to the runtime's own state buffers
// ("kv_k_0" … "kv_v_29", float16, full size), and the compiled decode reads
// them back. The decode's scores are gated on the values it finds in layer 0
// of the keys and layer 29 of the values, so a cache written to the wrong
// buffer, layer or element type makes the sampling draw at random.

#include "speech/foundation/ml/tests/runtime/RuntimeTestSupport.h"
#include "speech/tts/chatterbox/ChatterboxError.h"
#include "speech/tts/chatterbox/ChatterboxSynthesizer.h"
#include "speech/tts/chatterbox/tests/ChatterboxEngineFixture.h"

#include "speech/foundation/ml/Float16.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace brannowick;
using namespace brannowick::testing;

namespace {

namespace C = ChatterboxConstants;

constexpr int64_t kPerLayer = 2 * C::headCount * C::cacheLength * C::headDim;
constexpr int64_t kRow = 1024;
constexpr int64_t kFirst = 22, kSecond = 20, kThird = 21;  // the codes the engine should sample

// Value j of a cache row in layer `layer`: exact in float16, distinct per layer
// and per kind, and varying along the row so an offset copy shows.
float cacheValue(bool values, int64_t layer, int64_t j) {
    const float v = static_cast<float>(layer + 1) * (1.0f + static_cast<float>(j % 8) / 8.0f);
    return values ? -v : v;
}

// Full-size prefill caches [30, 2048, 1024] as float16 with the middle axis
// broadcast, so each layer costs one row of memory.
ml::MultiArray prefillCache(bool values) {
    auto a = ml::MultiArray::withStrides({C::layerCount, kPerLayer / kRow, kRow}, ml::MultiArrayDataType::Float16, {kRow, 0, 1});
    for (int64_t layer = 0; layer < C::layerCount; ++layer)
        for (int64_t j = 0; j < kRow; ++j) a.setValue(layer * (kPerLayer / kRow) * kRow + j, cacheValue(values, layer, j));
    return a;
}

std::vector<float> oneHot(int64_t token) {
    std::vector<float> v(static_cast<std::size_t>(2 * C::speechVocabSize), 0.0f);
    v[static_cast<std::size_t>(token)] = 1.0f;
    v[static_cast<std::size_t>(C::speechVocabSize + token)] = 1.0f;
    return v;
}

// The decode folder. Step s (cur_len = L + s) scores kSecond, then kThird,
// then the stop token, each with 10·g, where g is 1 only when kv_k_0 starts
// with 1 and kv_v_29 starts with -30 (what the prefill handed over).
std::filesystem::path writeDecodeModel(const std::filesystem::path& root, int64_t L) {
    using namespace rt_test;
    WeightWriter w;
    const std::vector<int64_t> logitsShape{2, 1, C::speechVocabSize};
    const auto second = w.addFp32(oneHot(kSecond));
    const auto third = w.addFp32(oneHot(kThird));
    const auto stop = w.addFp32(oneHot(C::stopSpeechToken));
    const std::vector<int64_t> stateShape{2, C::headCount, C::cacheLength, C::headDim};
    std::string signature;
    for (int64_t i = 0; i < C::layerCount; ++i)
        for (const char* kind : {"kv_k_", "kv_v_"}) signature += "state<" + ttype("fp16", stateShape) + "> " + kind + std::to_string(i) + ", ";
    signature += ttype("fp32", {2, 1, C::hiddenSize}) + " inputs_embeds, " + ttype("int32", {1}) + " cur_len";
    const std::string one = ttype("fp16", {1, 1, 1, 1});
    const std::string scalar = ttype("fp32", {1});
    const std::string flag = ttype("bool", {1});
    const std::string logits = ttype("fp32", logitsShape);
    const std::string body =
        "        " + ttype("fp16", stateShape) + " k0 = read_state(input = kv_k_0)[name = string(\"rk\")];\n"
        "        " + ttype("fp16", stateShape) + " v29 = read_state(input = kv_v_29)[name = string(\"rv\")];\n"
        "        " + one + " k0s = slice_by_index(begin = " + ints({0, 0, 0, 0}) + ", end = " + ints({1, 1, 1, 1}) + ", x = k0)[name = string(\"sk\")];\n"
        "        " + one + " v29s = slice_by_index(begin = " + ints({0, 0, 0, 0}) + ", end = " + ints({1, 1, 1, 1}) + ", x = v29)[name = string(\"sv\")];\n"
        "        " + ttype("bool", {1, 1, 1, 1}) + " kOk = equal(x = k0s, y = fp16(1))[name = string(\"ek\")];\n"
        "        " + ttype("bool", {1, 1, 1, 1}) + " vOk = equal(x = v29s, y = fp16(-30))[name = string(\"ev\")];\n"
        "        " + ttype("bool", {1, 1, 1, 1}) + " both = logical_and(x = kOk, y = vOk)[name = string(\"ok\")];\n"
        "        " + ttype("fp32", {1, 1, 1, 1}) + " g4 = cast(dtype = string(\"fp32\"), x = both)[name = string(\"g\")];\n"
        "        " + scalar + " g = reshape(shape = " + ints({1}) + ", x = g4)[name = string(\"gr\")];\n"
        "        " + flag + " late = greater_equal(x = cur_len, y = int32(" + std::to_string(L + 2) + "))[name = string(\"late\")];\n"
        "        " + flag + " mid = equal(x = cur_len, y = int32(" + std::to_string(L + 1) + "))[name = string(\"mid\")];\n"
        "        " + logits + " second = const()[name = string(\"c2\"), val = " + blob("fp32", logitsShape, second) + "];\n"
        "        " + logits + " third = const()[name = string(\"c3\"), val = " + blob("fp32", logitsShape, third) + "];\n"
        "        " + logits + " stop = const()[name = string(\"cs\"), val = " + blob("fp32", logitsShape, stop) + "];\n"
        "        " + logits + " later = select(a = stop, b = third, cond = late)[name = string(\"s1\")];\n"
        "        " + flag + " either = logical_or(x = late, y = mid)[name = string(\"or\")];\n"
        "        " + logits + " pick = select(a = later, b = second, cond = either)[name = string(\"s2\")];\n"
        "        " + scalar + " gain = mul(x = g, y = fp32(10))[name = string(\"gain\")];\n"
        "        " + logits + " logits = mul(x = pick, y = gain)[name = string(\"l\")];\n"
        "        " + ttype("fp32", {3, 1, C::cacheLength}) + " align_attn = fill(shape = " + ints({3, 1, C::cacheLength}) +
        ", value = fp32(0))[name = string(\"a\")];";
    const std::string mil = "program(1.3)\n[buildInfo = dict<string, string>({{\"coremltools-version\", \"8.1\"}})]\n{\n    func main<ios18>(" +
                            signature + ") {\n" + body + "\n    } -> (logits, align_attn);\n}\n";
    return writeModel(root, mil, &w, {}, "decode.mlmodelc");
}

// Forwards to the compiled decode and, on its first step, reads back from the
// runtime's state what the host wrote there.
class RecordingDecode final : public ml::Model {
public:
    explicit RecordingDecode(std::shared_ptr<ml::Model> inner) : inner_(std::move(inner)) {}
    const ml::ModelDescription& description() const override { return inner_->description(); }
    const ml::ModelConfiguration& configuration() const override { return inner_->configuration(); }
    std::unique_ptr<ml::FeatureProvider> prediction(const ml::FeatureProvider& input, const ml::PredictionOptions& o = {}) const override {
        return inner_->prediction(input, o);
    }
    std::unique_ptr<ml::ModelState> makeState() const override { return inner_->makeState(); }
    std::unique_ptr<ml::FeatureProvider> prediction(const ml::FeatureProvider& input, ml::ModelState& state,
                                                    const ml::PredictionOptions& o = {}) const override {
        {
            std::lock_guard lock(mutex_);
            if (seen.empty()) {
                names = state.stateNames();
                for (const auto& name : names) {
                    const auto buffer = state.stateValue(name);
                    std::vector<float> probe;
                    for (int64_t k : {int64_t{0}, int64_t{5}, kPerLayer / 2 + 7, kPerLayer - 1}) probe.push_back(static_cast<float>(buffer.value(k)));
                    seen.emplace(name, Seen{buffer.dataType(), buffer.count(), std::move(probe)});
                }
            }
        }
        return inner_->prediction(input, state, o);
    }

    struct Seen {
        ml::MultiArrayDataType type;
        int64_t count;
        std::vector<float> probe;
    };
    mutable std::mutex mutex_;
    mutable std::vector<std::string> names;
    mutable std::map<std::string, Seen> seen;

private:
    std::shared_ptr<ml::Model> inner_;
};

} // namespace

TEST(ChatterboxCompiledDecode, HostWritesThePrefillCachesIntoTheRuntimesStateAndTheDecodeReadsThem) {
    auto script = std::make_shared<EngineScript>();
    script->tokens = {kFirst};  // the prefill's choice; the compiled decode picks the rest
    auto models = multilingualEngine(script);
    models.prefill = std::make_shared<ScriptedModel>([](const ml::FeatureProvider&, ml::ModelState*) {
        return Outputs{{"logits", ml::FeatureValue::fromMultiArray(floatArray({2, 1, C::speechVocabSize}, onlyToken(C::speechVocabSize, kFirst, 2)))},
                       {"align_attn", ml::FeatureValue::fromMultiArray(ml::MultiArray({3, 2, C::cacheLength}, ml::MultiArrayDataType::Float32))},
                       {"kv_k", ml::FeatureValue::fromMultiArray(prefillCache(false))},
                       {"kv_v", ml::FeatureValue::fromMultiArray(prefillCache(true))}};
    });
    const std::string text = "a.";
    const auto textTokens = static_cast<int64_t>(models.tokenizer->encode(ChatterboxTokenizer::prepareText(text), "en").size()) + 2;
    const int64_t L = models.voice->condEmb.rows + textTokens + 2;

    rt_test::TempDir dir;
    auto decode = std::make_shared<RecordingDecode>(ml::runtime::loadCpuModel(writeDecodeModel(dir.path(), L), {}));
    ASSERT_EQ(decode->description().states.size(), 60u);
    models.decode = decode;

    const auto out = ChatterboxSynthesizer(models).synthesize(text, "en", 7);

    // The compiled decode found the caches and steered the sampling: its two
    // codes, then the stop.
    std::vector<int32_t> expected(10, 11);
    for (int64_t code : {kFirst, kSecond, kThird}) expected.push_back(static_cast<int32_t>(code));
    EXPECT_EQ(script->flowTokens, expected);
    EXPECT_EQ(out.tokenCount, 3);
    EXPECT_EQ(out.decodeSteps, 4);

    // Every buffer of the runtime's state holds its own layer, converted to
    // float16 and laid out from its first element to its last.
    ASSERT_EQ(decode->names.size(), 60u);
    for (int64_t layer = 0; layer < C::layerCount; ++layer)
        for (bool isValue : {false, true}) {
            const std::string name = (isValue ? "kv_v_" : "kv_k_") + std::to_string(layer);
            ASSERT_TRUE(decode->seen.count(name)) << name;
            const auto& seen = decode->seen.at(name);
            EXPECT_EQ(seen.type, ml::MultiArrayDataType::Float16) << name;
            EXPECT_EQ(seen.count, kPerLayer) << name;
            const std::vector<float> want{cacheValue(isValue, layer, 0), cacheValue(isValue, layer, 5),
                                          cacheValue(isValue, layer, (kPerLayer / 2 + 7) % kRow), cacheValue(isValue, layer, kPerLayer - 1)};
            EXPECT_EQ(seen.probe, want) << name;
        }
}

TEST(ChatterboxCompiledDecode, ACacheMissingFromThePrefillFailsBeforeAnyDecodeStep) {
    auto script = std::make_shared<EngineScript>();
    script->tokens = {kFirst};
    auto models = multilingualEngine(script);
    // One layer short of the thirty the decode state needs.
    const auto shortCache = broadcastRows((C::layerCount - 1) * kPerLayer, kRow, ml::MultiArrayDataType::Float16, 1.0f);
    models.prefill = std::make_shared<ScriptedModel>([shortCache](const ml::FeatureProvider&, ml::ModelState*) {
        return Outputs{{"logits", ml::FeatureValue::fromMultiArray(floatArray({2, 1, C::speechVocabSize}, onlyToken(C::speechVocabSize, kFirst, 2)))},
                       {"align_attn", ml::FeatureValue::fromMultiArray(ml::MultiArray({3, 2, C::cacheLength}, ml::MultiArrayDataType::Float32))},
                       {"kv_k", ml::FeatureValue::fromMultiArray(shortCache)},
                       {"kv_v", ml::FeatureValue::fromMultiArray(shortCache)}};
    });
    rt_test::TempDir dir;
    auto decode = std::make_shared<RecordingDecode>(ml::runtime::loadCpuModel(writeDecodeModel(dir.path(), 40), {}));
    models.decode = decode;
    try {
        ChatterboxSynthesizer(models).synthesize("a.", "en", 7);
        ADD_FAILURE() << "a short cache was accepted";
    } catch (const ChatterboxError& e) {
        EXPECT_EQ(e.kind(), ChatterboxError::Kind::processingFailed);
    }
    EXPECT_TRUE(decode->seen.empty());
}
