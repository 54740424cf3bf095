// Real-time factor (compute ÷ audio) of five seconds of speech (125 speech
// codes, 120,000 samples) from the Chatterbox engines, with the decode run by
// the model runtime on a synthetic stateful model of real size:
//   multilingual: 30 layers × 1024 wide, 16 heads of 64, batch 2 (guidance),
//                 60 float16 cache states [2, 16, 1024, 64];
//   Nano:         12 layers × 768 wide, 12 heads of 64, 24 states [12, 1536, 64].
// Each decode layer reads its two caches, projects q, k, v and the output,
// attends over the full cache and runs a 4× MLP; an output head gives the
// scores. The compiled model's scores are replaced by a script after it ran
// (random weights would never stop), so the count of steps is fixed.
// The prefill, flow and vocoder are free fakes: what is timed is the decode
// through the runtime plus the engine's own host work.
// Targets: multilingual ≤ 1.5, Nano ≤ 0.5.
//
// Models are written once to $TMPDIR/zorel-bench-tts (about 0.8 GB).
#include "bench/SyntheticModelWriter.h"
#include "speech/foundation/ml/runtime/CpuModel.h"
#include "speech/tts/chatterbox/ChatterboxNanoSynthesizer.h"
#include "speech/tts/chatterbox/ChatterboxSynthesizer.h"
#include "speech/tts/chatterbox/tests/ChatterboxEngineFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <sstream>

using namespace brannowick;
using namespace brannowick::testing;
using zorel::bench::dims;
using zorel::bench::ints;

namespace {

constexpr int64_t kSpeechCodes = 125;  // 25 codes a second

struct DecodeShape {
    std::string name;
    int64_t layers, width, heads, headDim, cache, vocabulary;
    bool guided;  // batch of two (conditional and unconditional) with 4-D caches
};

std::string t32(std::initializer_list<int64_t> shape) { return "tensor<fp32, " + dims(shape) + ">"; }

std::filesystem::path decodeFolder(const DecodeShape& s) {
    return zorel::bench::cachedModelFolder(zorel::bench::benchCacheRoot("zorel-bench-tts"), s.name + ".mlmodelc", [&](const std::filesystem::path& dir) {
        zorel::bench::Writer w(dir / "weights" / "weight.bin");
        const int64_t B = s.guided ? 2 : 1, H = s.width, NH = s.heads, D = s.headDim, T = s.cache;
        const std::string stateType = s.guided ? "tensor<fp16, " + dims({2, NH, T, D}) + ">" : "tensor<fp16, " + dims({NH, T, D}) + ">";
        std::ostringstream sig, body;
        for (int64_t i = 0; i < s.layers; ++i) sig << "state<" << stateType << "> kv_k_" << i << ", state<" << stateType << "> kv_v_" << i << ", ";
        sig << t32({B, 1, H}) << " inputs_embeds, tensor<int32, [1]> cur_len";
        const std::string row = t32({B, 1, H});
        auto linear = [&](const std::string& out, const std::string& shape, const std::string& in, int64_t o, int64_t i) {
            body << w.weight(out + "_w", {o, i}, 1.0f / std::sqrt(static_cast<float>(i)));
            body << "        " << shape << " " << out << " = linear(weight = " << out << "_w, x = " << in << ")[name = string(\"" << out << "\")];\n";
        };
        // Heads first: [B, NH, 1, D] (guided) or [NH, 1, D].
        const std::string heads = s.guided ? t32({B, NH, 1, D}) : t32({NH, 1, D});
        const std::string split = s.guided ? t32({B, 1, NH, D}) : t32({1, NH, D});
        const std::string splitShape = s.guided ? ints({B, 1, NH, D}) : ints({1, NH, D});
        const std::string perm = s.guided ? ints({0, 2, 1, 3}) : ints({1, 0, 2});
        const std::string scores = s.guided ? t32({B, NH, 1, T}) : t32({NH, 1, T});
        const std::string cacheF = s.guided ? t32({B, NH, T, D}) : t32({NH, T, D});
        std::string x = "inputs_embeds";
        for (int64_t i = 0; i < s.layers; ++i) {
            const std::string p = "l" + std::to_string(i) + "_";
            body << "        " << cacheF << " " << p << "kc = read_state(input = kv_k_" << i << ")[name = string(\"" << p << "kc\")];\n";
            body << "        " << cacheF << " " << p << "vc = read_state(input = kv_v_" << i << ")[name = string(\"" << p << "vc\")];\n";
            linear(p + "q", row, x, H, H);
            linear(p + "k", row, x, H, H);  // the step's key and value (written back by a real model)
            linear(p + "v", row, x, H, H);
            body << "        " << split << " " << p << "qs = reshape(shape = " << splitShape << ", x = " << p << "q)[name = string(\"" << p << "qs\")];\n";
            body << "        " << heads << " " << p << "qt = transpose(perm = " << perm << ", x = " << p << "qs)[name = string(\"" << p << "qt\")];\n";
            body << "        " << scores << " " << p << "sc = matmul(transpose_x = bool(false), transpose_y = bool(true), x = " << p << "qt, y = " << p << "kc)[name = string(\"" << p << "sc\")];\n";
            body << "        " << scores << " " << p << "ss = mul(x = " << p << "sc, y = fp32(0.125))[name = string(\"" << p << "ss\")];\n";
            body << "        " << scores << " " << p << "sm = softmax(axis = int32(-1), x = " << p << "ss)[name = string(\"" << p << "sm\")];\n";
            body << "        " << heads << " " << p << "cx = matmul(transpose_x = bool(false), transpose_y = bool(false), x = " << p << "sm, y = " << p << "vc)[name = string(\"" << p << "cx\")];\n";
            body << "        " << split << " " << p << "ct = transpose(perm = " << perm << ", x = " << p << "cx)[name = string(\"" << p << "ct\")];\n";
            body << "        " << row << " " << p << "cr = reshape(shape = " << ints({B, 1, H}) << ", x = " << p << "ct)[name = string(\"" << p << "cr\")];\n";
            linear(p + "o", row, p + "cr", H, H);
            body << "        " << row << " " << p << "a = add(x = " << x << ", y = " << p << "o)[name = string(\"" << p << "a\")];\n";
            linear(p + "up", t32({B, 1, 4 * H}), p + "a", 4 * H, H);
            body << "        " << t32({B, 1, 4 * H}) << " " << p << "g = gelu(mode = string(\"TANH_APPROXIMATION\"), x = " << p << "up)[name = string(\"" << p << "g\")];\n";
            linear(p + "dn", row, p + "g", H, 4 * H);
            body << "        " << row << " " << p << "y = add(x = " << p << "a, y = " << p << "dn)[name = string(\"" << p << "y\")];\n";
            x = p + "y";
        }
        linear("logits", t32({B, 1, s.vocabulary}), x, s.vocabulary, H);
        std::string outputs = "logits";
        if (s.guided) {
            body << "        " << t32({1, 3, 1, T}) << " a4 = slice_by_index(begin = " << ints({0, 0, 0, 0}) << ", end = " << ints({1, 3, 1, T})
                 << ", x = l0_sm)[name = string(\"a4\")];\n";
            body << "        " << t32({3, 1, T}) << " align_attn = reshape(shape = " << ints({3, 1, T}) << ", x = a4)[name = string(\"align_attn\")];\n";
            outputs += ", align_attn";
        }
        std::ofstream(dir / "model.mil") << "program(1.3)\n[buildInfo = dict<string, string>({{\"coremltools-version\", \"8.1\"}})]\n{\n    func main<ios18>("
                                         << sig.str() << ") {\n" << body.str() << "    } -> (" << outputs << ");\n}\n";
        std::ofstream(dir / "coremldata.bin");
    });
}

// The compiled decode runs in full; then its scores are swapped for the
// script's next code (alternating 20/21, the stop after kSpeechCodes).
std::shared_ptr<ScriptedModel> timedDecode(std::shared_ptr<ml::Model> compiled, std::shared_ptr<EngineScript> script, int64_t vocabulary,
                                           int rows, bool align, int64_t stop) {
    return std::make_shared<ScriptedModel>(
        [=](const ml::FeatureProvider& in, ml::ModelState* state) {
            auto out = compiled->prediction(in, *state);
            benchmark::DoNotOptimize(out.get());
            const int k = ++script->decodeCalls;
            Outputs o{{"logits", ml::FeatureValue::fromMultiArray(floatArray({rows, 1, vocabulary},
                                                                             onlyToken(vocabulary, scriptedToken(*script, static_cast<std::size_t>(k), stop), rows)))}};
            if (align) o.emplace("align_attn", ml::FeatureValue::fromMultiArray(ml::MultiArray({3, 1, 1024}, ml::MultiArrayDataType::Float32)));
            return o;
        },
        [compiled] { return compiled->makeState(); });
}

std::vector<int64_t> alternating(int64_t count) {
    std::vector<int64_t> v;
    for (int64_t k = 0; k < count; ++k) v.push_back(k % 2 ? 21 : 20);
    return v;
}

template <class Run>
void report(benchmark::State& state, Run run) {
    double compute = 0, audio = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto samples = run();
        compute += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        audio += static_cast<double>(samples) / 24000.0;
    }
    state.counters["audio_s"] = audio / static_cast<double>(state.iterations());
    state.counters["rtf"] = compute / audio;
}

void BM_ChatterboxMultilingualFiveSeconds(benchmark::State& state) {
    namespace C = ChatterboxConstants;
    const DecodeShape shape{"chatterbox-decode-30x1024", C::layerCount, C::hiddenSize, C::headCount, C::headDim, C::cacheLength, C::speechVocabSize, true};
    std::shared_ptr<ml::Model> compiled = ml::runtime::loadCpuModel(decodeFolder(shape), {});
    auto script = std::make_shared<EngineScript>();
    script->tokens = alternating(kSpeechCodes);
    auto models = multilingualEngine(script);
    models.decode = timedDecode(compiled, script, C::speechVocabSize, 2, true, C::stopSpeechToken);
    const ChatterboxSynthesizer synth(models);
    report(state, [&] {
        script->decodeCalls = 0;
        return synth.synthesize("a", "en", 1).samples.size();
    });
}
BENCHMARK(BM_ChatterboxMultilingualFiveSeconds)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_ChatterboxNanoFiveSeconds(benchmark::State& state) {
    namespace C = ChatterboxNanoConstants;
    const DecodeShape shape{"chatterbox-nano-decode-12x768", C::layerCount, C::hiddenSize, C::headCount, C::headDim, C::cacheLength, C::speechVocabSize, false};
    std::shared_ptr<ml::Model> compiled = ml::runtime::loadCpuModel(decodeFolder(shape), {});
    auto script = std::make_shared<EngineScript>();
    script->tokens = alternating(kSpeechCodes);
    auto models = nanoEngine(script);
    models.decode = timedDecode(compiled, script, C::speechVocabSize, 1, false, C::stopSpeechToken);
    const ChatterboxNanoSynthesizer synth(models);
    report(state, [&] {
        script->decodeCalls = 0;
        return synth.synthesize("a", 1).samples.size();
    });
}
BENCHMARK(BM_ChatterboxNanoFiveSeconds)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
