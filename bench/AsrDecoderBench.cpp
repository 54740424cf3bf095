// Batch recognizer benchmarks.
//   decision: one greedy decoder decision (a joint step on a blank) with free
//     fake models, over a 188-frame window in either encoder layout; target:
//     no allocation and under 2 us of decoder overhead (the decision's time
//     minus the fake joint's own, measured alone);
//   ten seconds: the runtime benchmark's synthetic conformer encoder split
//     into the recognizer's four models and feature names (preprocessor,
//     encoder, two-layer LSTM prediction network, joint over 8192 tokens + 5
//     durations, biased to emit a token on about one frame in four), run by
//     AsrManager on 10 s of audio; target: at least 15x faster than real
//     time, and decoding (prediction network + joint, measured alone on the
//     encoder's output) under 0.2 s.
//   five minutes: the same models on 5 min of audio, chunked on 1 and on 4
//     workers (the default); target: at least 15x faster than real time with 4.
// The synthetic folders are written once under $TMPDIR/zorel-mlrt-bench-v1.
#include "bench/ConformerEncoderBody.h"
#include "bench/SyntheticModelWriter.h"
#include "speech/asr/AsrManager.h"
#include "speech/asr/AsrModelFolder.h"
#include "speech/asr/TdtDecoderV3.h"
#include "speech/asr/testing/FakeAsrKit.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> gAllocations{0};

} // namespace

void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace brannowick;
using namespace zorel::bench;
namespace fs = std::filesystem;
using ml::MultiArray;
using ml::MultiArrayDataType;

constexpr int kFrames = 188; // blank frames per decode (one 15 s window): one decision each

void BM_DecoderDecision(benchmark::State& state) {
    const TdtDecoderV3 decoder(ASRConfig().withEncoderHiddenSize(1024));
    testing::FakePredictionNetwork network;
    testing::FakeJoint joint(8192);
    // Zeros: every frame a blank. Argument 0: [1, H, T] (a frame is strided),
    // 1: [1, T, H] (a frame is contiguous).
    const MultiArray encoder = state.range(0) == 0 ? MultiArray({1, 1024, kFrames}, MultiArrayDataType::Float32)
                                                   : MultiArray({1, kFrames, 1024}, MultiArrayDataType::Float32);
    TdtDecodeArguments args;
    args.isLastChunk = false;
    long allocations = 0;
    for (auto _ : state) {
        TdtDecoderState decoderState(2);
        const long before = gAllocations.load();
        auto hyp = decoder.decode(encoder, kFrames, kFrames, network, joint, decoderState, args);
        allocations += gAllocations.load() - before;
        benchmark::DoNotOptimize(hyp);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    // Allocations of a whole decode: the per-call set-up only (the same for
    // any number of decisions, which the allocation test checks).
    state.counters["allocs_per_decode"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DecoderDecision)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The fake joint alone on the same input, for the decoder's share of a decision.
void BM_FakeJointAlone(benchmark::State& state) {
    testing::FakeJoint joint(8192);
    const ReusableJointInputProvider input(MultiArray({1, 1024, 1}, MultiArrayDataType::Float32),
                                           MultiArray({1, 640, 1}, MultiArrayDataType::Float32));
    ml::PredictionOptions options;
    for (const char* name : {"token_id", "duration"}) options.outputBackings[name] = MultiArray({1, 1, 1}, MultiArrayDataType::Int32);
    options.outputBackings["token_prob"] = MultiArray({1, 1, 1}, MultiArrayDataType::Float32);
    for (auto _ : state) {
        auto out = joint.prediction(input, options);
        benchmark::DoNotOptimize(out.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FakeJointAlone);

constexpr int kMelFrames = 1496; // 187 encoder frames: the 240000-sample window, whole frames
constexpr int kEncoderFrames = kMelFrames / 8;
constexpr int kHidden = 640, kTokens = 8192, kDurations = 5;

fs::path benchRoot() { return benchCacheRoot("zorel-mlrt-bench-v1"); }
template <class Build> fs::path cachedFolder(const std::string& name, Build build) { return cachedModelFolder(benchRoot(), name, build); }

std::string statement(const std::string& type, const std::string& name, const std::string& call) {
    return "        " + type + " " + name + " = " + call + "[name = string(\"" + name + "\")];\n";
}

void writeProgram(const fs::path& dir, const std::string& signature, const std::string& body, const std::string& outputs) {
    std::ofstream mil(dir / "model.mil");
    mil << "program(1.3)\n[buildInfo = dict<string, string>({{\"coremltools-version\", \"8.1\"}})]\n{\n    func main<ios18>(" << signature
        << ") {\n"
        << body << "    } -> (" << outputs << ");\n}\n";
}

// The recognizer's four models and vocabulary in the v3 layout.
fs::path recognizerFolder() {
    static const fs::path folder = [] {
        const std::string root = "asr-recognizer-v1";
        cachedFolder(root + "/Preprocessor.mlmodelc", [](const fs::path& dir) {
            std::ostringstream body;
            {
                Writer w(dir / "weights" / "weight.bin");
                body << w.weight("proj", {80, 160}, 0.1f);
                body << statement("tensor<fp32, [1, 239360]>", "head",
                                  "slice_by_index(begin = " + ints({0, 0}) + ", end = " + ints({1, 239360}) + ", x = audio_signal)");
                body << statement("tensor<fp32, [" + std::to_string(kMelFrames) + ", 160]>", "hops",
                                  "reshape(shape = " + ints({kMelFrames, 160}) + ", x = head)");
                body << statement("tensor<fp32, [" + std::to_string(kMelFrames) + ", 80]>", "bands", "linear(weight = proj, x = hops)");
                body << statement("tensor<fp32, [80, " + std::to_string(kMelFrames) + "]>", "bandsT", "transpose(perm = " + ints({1, 0}) + ", x = bands)");
                body << statement("tensor<fp32, [1, 80, " + std::to_string(kMelFrames) + "]>", "mel", "expand_dims(axes = " + ints({0}) + ", x = bandsT)");
                body << statement("tensor<int32, [1]>", "mel_length", "floor_div(x = audio_length, y = int32(160))");
            }
            writeProgram(dir, "tensor<int32, [1]> audio_length, tensor<fp32, [1, 240000]> audio_signal", body.str(), "mel, mel_length");
        });
        cachedFolder(root + "/Encoder.mlmodelc", [](const fs::path& dir) {
            std::ostringstream body;
            {
                Writer w(dir / "weights" / "weight.bin");
                writeConformerEncoderBody(w, body, kMelFrames);
            }
            std::string text = body.str();
            // The shared encoder ends in "encoder" [T, 1024]; the recognizer wants [1, T, 1024].
            const std::string last = "> encoder = identity(";
            text.replace(text.rfind(last), last.size(), "> enc2d = identity(");
            text.replace(text.rfind("string(\"encoder\")"), 17, "string(\"enc2d\")");
            text += statement("tensor<fp32, [1, " + std::to_string(kEncoderFrames) + ", 1024]>", "encoder",
                              "expand_dims(axes = " + ints({0}) + ", x = enc2d)");
            text += statement("tensor<int32, [1]>", "encoder_length", "floor_div(x = mel_length, y = int32(8))");
            writeProgram(dir, "tensor<fp32, [1, 80, " + std::to_string(kMelFrames) + "]> mel, tensor<int32, [1]> mel_length", text,
                         "encoder, encoder_length");
        });
        cachedFolder(root + "/Decoder.mlmodelc", [](const fs::path& dir) {
            std::ostringstream body;
            {
                Writer w(dir / "weights" / "weight.bin");
                const std::string h = std::to_string(kHidden);
                body << w.weight("emb", {kTokens + 1, kHidden}, 0.5f);
                body << statement("tensor<fp32, [1, 1, " + h + "]>", "e", "gather(axis = int32(0), batch_dims = int32(0), indices = targets, x = emb)");
                body << statement("tensor<fp32, [2, " + h + "]>", "h2", "reshape(shape = " + ints({2, kHidden}) + ", x = h_in)");
                body << statement("tensor<fp32, [2, " + h + "]>", "c2", "reshape(shape = " + ints({2, kHidden}) + ", x = c_in)");
                std::string in = "e";
                for (int l = 0; l < 2; ++l) {
                    const std::string n = std::to_string(l);
                    body << w.weight("wih" + n, {4 * kHidden, kHidden}, 0.04f) << w.weight("whh" + n, {4 * kHidden, kHidden}, 0.04f)
                         << w.weight("lb" + n, {4 * kHidden}, 0.1f);
                    body << statement("tensor<fp32, [1, " + h + "]>", "h" + n,
                                      "slice_by_index(begin = " + ints({l, 0}) + ", end = " + ints({l + 1, kHidden}) + ", x = h2)");
                    body << statement("tensor<fp32, [1, " + h + "]>", "c" + n,
                                      "slice_by_index(begin = " + ints({l, 0}) + ", end = " + ints({l + 1, kHidden}) + ", x = c2)");
                    body << "        tensor<fp32, [1, 1, " << h << "]> y" << n << ", tensor<fp32, [1, " << h << "]> ho" << n << ", tensor<fp32, [1, " << h
                         << "]> co" << n << " = lstm(activation = string(\"tanh\"), bias = lb" << n
                         << ", cell_activation = string(\"tanh\"), direction = string(\"forward\"), initial_c = c" << n << ", initial_h = h" << n
                         << ", output_sequence = bool(true), recurrent_activation = string(\"sigmoid\"), weight_hh = whh" << n << ", weight_ih = wih" << n
                         << ", x = " << in << ")[name = string(\"l" << n << "\")];\n";
                    in = "y" + n;
                }
                body << statement("tensor<fp32, [2, " + h + "]>", "hcat", "concat(axis = int32(0), interleave = bool(false), values = (ho0, ho1))");
                body << statement("tensor<fp32, [2, " + h + "]>", "ccat", "concat(axis = int32(0), interleave = bool(false), values = (co0, co1))");
                body << statement("tensor<fp32, [2, 1, " + h + "]>", "h_out", "reshape(shape = " + ints({2, 1, kHidden}) + ", x = hcat)");
                body << statement("tensor<fp32, [2, 1, " + h + "]>", "c_out", "reshape(shape = " + ints({2, 1, kHidden}) + ", x = ccat)");
                body << statement("tensor<fp32, [1, 1, " + h + "]>", "decoder", "identity(x = y1)");
            }
            writeProgram(dir,
                         "tensor<fp32, [2, 1, 640]> c_in, tensor<fp32, [2, 1, 640]> h_in, tensor<int32, [1]> target_length, "
                         "tensor<int32, [1, 1]> targets",
                         body.str(), "decoder, h_out, c_out");
        });
        cachedFolder(root + "/JointDecisionv3.mlmodelc", [](const fs::path& dir) {
            std::ostringstream body;
            {
                Writer w(dir / "weights" / "weight.bin");
                const std::string h = std::to_string(kHidden);
                body << statement("tensor<fp32, [1, 1024]>", "e", "reshape(shape = " + ints({1, 1024}) + ", x = encoder_step)");
                body << statement("tensor<fp32, [1, " + h + "]>", "d", "reshape(shape = " + ints({1, kHidden}) + ", x = decoder_step)");
                body << w.weight("je", {kHidden, 1024}, 0.03f) << w.weight("jeb", {kHidden}, 0.1f) << w.weight("jd", {kHidden, kHidden}, 0.04f)
                     << w.weight("jdb", {kHidden}, 0.1f);
                body << statement("tensor<fp32, [1, " + h + "]>", "pe", "linear(bias = jeb, weight = je, x = e)");
                body << statement("tensor<fp32, [1, " + h + "]>", "pd", "linear(bias = jdb, weight = jd, x = d)");
                body << statement("tensor<fp32, [1, " + h + "]>", "js", "add(x = pe, y = pd)");
                body << statement("tensor<fp32, [1, " + h + "]>", "jr", "relu(x = js)");
                body << w.weight("jo", {kTokens + 1 + kDurations, kHidden}, 0.04f) << w.weight("job", {kTokens + 1 + kDurations}, 0.1f);
                body << statement("tensor<fp32, [1, " + std::to_string(kTokens + 1 + kDurations) + "]>", "logits", "linear(bias = job, weight = jo, x = jr)");
                // The gate: two random projections of the frame both positive (about one frame in four) lift the tokens over the blank.
                body << w.weight("gw", {2, 1024}, 1.0f);
                body << statement("tensor<fp32, [1, 2]>", "gp", "linear(weight = gw, x = e)");
                body << statement("tensor<fp32, [1, 2]>", "gs", "mul(x = gp, y = fp32(50.0))");
                body << statement("tensor<fp32, [1, 2]>", "gg", "sigmoid(x = gs)");
                body << statement("tensor<fp32, [1, 1]>", "gate", "reduce_prod(axes = " + ints({-1}) + ", keep_dims = bool(true), x = gg)");
                body << statement("tensor<fp32, [1, 1]>", "lift", "mul(x = gate, y = fp32(40.0))");
                body << statement("tensor<fp32, [1, " + std::to_string(kTokens) + "]>", "tok",
                                  "slice_by_index(begin = " + ints({0, 0}) + ", end = " + ints({1, kTokens}) + ", x = logits)");
                body << statement("tensor<fp32, [1, 1]>", "blk",
                                  "slice_by_index(begin = " + ints({0, kTokens}) + ", end = " + ints({1, kTokens + 1}) + ", x = logits)");
                body << statement("tensor<fp32, [1, 5]>", "dur",
                                  "slice_by_index(begin = " + ints({0, kTokens + 1}) + ", end = " + ints({1, kTokens + 1 + kDurations}) + ", x = logits)");
                body << statement("tensor<fp32, [1, " + std::to_string(kTokens) + "]>", "tokUp", "add(x = tok, y = lift)");
                body << statement("tensor<fp32, [1, 1]>", "blkUp", "add(x = blk, y = fp32(20.0))");
                body << statement("tensor<fp32, [1, " + std::to_string(kTokens + 1) + "]>", "all",
                                  "concat(axis = int32(-1), interleave = bool(false), values = (tokUp, blkUp))");
                body << statement("tensor<int32, [1]>", "best", "reduce_argmax(axis = int32(-1), keep_dims = bool(false), x = all)");
                body << statement("tensor<int32, [1, 1, 1]>", "token_id", "reshape(shape = " + ints({1, 1, 1}) + ", x = best)");
                body << statement("tensor<fp32, [1, " + std::to_string(kTokens + 1) + "]>", "probs", "softmax(axis = int32(-1), x = all)");
                body << statement("tensor<fp32, [1]>", "top", "reduce_max(axes = " + ints({-1}) + ", keep_dims = bool(false), x = probs)");
                body << statement("tensor<fp32, [1, 1, 1]>", "token_prob", "reshape(shape = " + ints({1, 1, 1}) + ", x = top)");
                body << statement("tensor<int32, [1]>", "dbest", "reduce_argmax(axis = int32(-1), keep_dims = bool(false), x = dur)");
                body << statement("tensor<int32, [1, 1, 1]>", "duration", "reshape(shape = " + ints({1, 1, 1}) + ", x = dbest)");
            }
            writeProgram(dir, "tensor<fp32, [1, 640, 1]> decoder_step, tensor<fp32, [1, 1024, 1]> encoder_step", body.str(),
                         "token_id, token_prob, duration");
        });
        const fs::path dir = benchRoot() / root;
        if (!fs::exists(dir / "parakeet_vocab.json")) {
            nlohmann::json vocabulary = nlohmann::json::array();
            for (int k = 0; k < kTokens; ++k) vocabulary.push_back("\u2581p" + std::to_string(k));
            std::ofstream(dir / "parakeet_vocab.json") << vocabulary.dump();
        }
        return dir;
    }();
    return folder;
}

std::vector<float> tenSecondsOfAudio() {
    std::vector<float> audio(160000);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-0.1f, 0.1f);
    for (auto& s : audio) s = d(rng);
    return audio;
}

void BM_RecognizerTenSeconds(benchmark::State& state) {
    AsrManager manager(ASRConfig::defaultConfig(), AsrModelFolder::load(recognizerFolder(), AsrModelVersion::v3));
    const auto audio = tenSecondsOfAudio();
    std::size_t tokens = 0;
    for (int warm = 0; warm < 1; ++warm) {
        TdtDecoderState s(2);
        manager.transcribe(std::span<const float>(audio), s, std::nullopt); // plan buffers
    }
    for (auto _ : state) {
        TdtDecoderState s(2);
        const ASRResult r = manager.transcribe(std::span<const float>(audio), s, std::nullopt);
        tokens = r.tokenTimings ? r.tokenTimings->size() : 0;
    }
    state.counters["x_realtime"] = benchmark::Counter(10.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_RecognizerTenSeconds)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

void BM_DecodingTenSeconds(benchmark::State& state) {
    const AsrModels models = AsrModelFolder::load(recognizerFolder(), AsrModelVersion::v3);
    AsrManager manager(ASRConfig::defaultConfig(), models);
    auto audio = tenSecondsOfAudio();
    audio.resize(240000, 0.0f);
    const auto input = manager.preparePreprocessorInput(audio, 160000);
    const auto mel = models.preprocessor->prediction(input);
    const auto encoded = models.encoder->prediction(*mel);
    const MultiArray encoder = encoded->featureValue("encoder")->multiArrayValue();
    const TdtDecoderV3 decoder(ASRConfig::defaultConfig());
    const int frames = 125; // 10 s of the 15 s window
    TdtDecodeArguments args;
    std::size_t tokens = 0;
    for (auto _ : state) {
        TdtDecoderState s(2);
        const TdtHypothesis hyp = decoder.decode(encoder, kEncoderFrames, frames, *models.decoder, *models.joint, s, args);
        tokens = hyp.ySequence.size();
        benchmark::DoNotOptimize(hyp);
    }
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["tokens_per_frame"] = static_cast<double>(tokens) / frames;
}
BENCHMARK(BM_DecodingTenSeconds)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_ChunkedFiveMinutes(benchmark::State& state) {
    const ASRConfig config(16000, TdtConfig::defaultConfig(), 1024, state.range(0));
    AsrManager manager(config, AsrModelFolder::load(recognizerFolder(), AsrModelVersion::v3));
    std::vector<float> audio;
    for (int k = 0; k < 30; ++k) {
        const auto ten = tenSecondsOfAudio();
        audio.insert(audio.end(), ten.begin(), ten.end());
    }
    std::size_t tokens = 0;
    for (auto _ : state) {
        TdtDecoderState s(2);
        const ASRResult r = manager.transcribe(std::span<const float>(audio), s, std::nullopt);
        tokens = r.tokenTimings ? r.tokenTimings->size() : 0;
    }
    state.counters["x_realtime"] = benchmark::Counter(300.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_ChunkedFiveMinutes)->Arg(1)->Arg(4)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
