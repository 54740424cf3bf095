// Speaker diarization benchmarks.
//   Pipeline: ten minutes of audio through DiarizerManager on synthetic models
//     of the real models' size, written as program text plus half-precision
//     random weights: segmentation (about 1.5 M weights: a sinc-like
//     convolution front end, four bidirectional LSTM layers of 128, three
//     linear layers over 7 speaker-set classes) and embedding (about 6.6 M
//     weights: a learned filterbank over 80 bands, a 34-layer residual network
//     of 2-D convolutions with 32-256 channels, statistics pooling, 256
//     outputs). The segmentation's last layer favours the three single-speaker
//     classes, so every window runs all three embedding predictions (the
//     worst case). Target: at least 10x faster than real time; the counters
//     give each stage's seconds.
//   Streaming steps beside the model call (target under 50 us): one timeline
//     add of a chunk of frames (4 slots, 10 finalized + 4 tentative frames),
//     and one Nemotron3 chunk with a model that hands back prepared outputs.
// The model folders are written once under $TMPDIR/zorel-diarization-bench-v1.
#include "bench/SyntheticModelWriter.h"
#include "speech/diarization/DiarizerManager.h"
#include "speech/diarization/DiarizerTimeline.h"
#include "speech/diarization/nemotron3/Nemotron3Diarizer.h"
#include "speech/foundation/ml/runtime/CpuModel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using zorel::bench::dims;
using zorel::bench::ints;
using zorel::bench::Writer;

template <class Build> fs::path cachedFolder(const std::string& name, Build build) {
    return zorel::bench::cachedModelFolder(zorel::bench::benchCacheRoot("zorel-diarization-bench-v1"), name, build);
}

std::string statement(const std::string& type, const std::string& name, const std::string& expression) {
    return "        " + type + " " + name + " = " + expression + "[name = string(\"" + name + "\")];\n";
}

std::string conv1d(const std::string& weight, const std::string& x, int stride) {
    return "conv(dilations = " + ints({1}) + ", groups = int32(1), pad = " + ints({0, 0}) +
           ", pad_type = string(\"valid\"), strides = " + ints({stride}) + ", weight = " + weight + ", x = " + x + ")";
}

std::string maxPool1d(const std::string& x) {
    return "max_pool(ceil_mode = bool(false), kernel_sizes = " + ints({3}) + ", pad = " + ints({0, 0}) +
           ", pad_type = string(\"valid\"), strides = " + ints({3}) + ", x = " + x + ")";
}

fs::path segmentationFolder() {
    static const fs::path folder = cachedFolder("pyannote_segmentation.mlmodelc", [](const fs::path& dir) {
        std::ostringstream body;
        {
            Writer w(dir / "weights" / "weight.bin");
            body << w.weight("sinc", {80, 1, 251}, 0.05f);
            body << statement("tensor<fp32, [1, 80, 15975]>", "f0", conv1d("sinc", "audio", 10));
            body << statement("tensor<fp32, [1, 80, 15975]>", "f0a", "abs(x = f0)");
            body << statement("tensor<fp32, [1, 80, 5325]>", "f0p", maxPool1d("f0a"));
            body << w.weight("c2", {60, 80, 5}, 0.05f);
            body << statement("tensor<fp32, [1, 60, 5321]>", "f1", conv1d("c2", "f0p", 1));
            body << statement("tensor<fp32, [1, 60, 1773]>", "f1p", maxPool1d("f1"));
            body << statement("tensor<fp32, [1, 60, 1773]>", "f1r", "relu(x = f1p)");
            body << w.weight("c3", {60, 60, 5}, 0.05f);
            body << statement("tensor<fp32, [1, 60, 1769]>", "f2", conv1d("c3", "f1r", 1));
            body << statement("tensor<fp32, [1, 60, 589]>", "f2p", maxPool1d("f2"));
            body << statement("tensor<fp32, [1, 60, 589]>", "f2r", "relu(x = f2p)");
            body << statement("tensor<fp32, [589, 1, 60]>", "seq0", "transpose(perm = " + ints({2, 0, 1}) + ", x = f2r)");
            body << w.weight("h0", {1, 256}, 0.0f) << w.weight("c0", {1, 256}, 0.0f);
            std::string in = "seq0";
            int width = 60;
            for (int l = 0; l < 4; ++l) {
                const std::string n = std::to_string(l);
                body << w.weight("wih" + n, {512, width}, 0.08f) << w.weight("whh" + n, {512, 128}, 0.08f)
                     << w.weight("b" + n, {512}, 0.1f) << w.weight("wihb" + n, {512, width}, 0.08f)
                     << w.weight("whhb" + n, {512, 128}, 0.08f) << w.weight("bb" + n, {512}, 0.1f);
                body << "        tensor<fp32, [589, 1, 256]> y" << n << ", tensor<fp32, [1, 256]> ho" << n
                     << ", tensor<fp32, [1, 256]> co" << n << " = lstm(activation = string(\"tanh\"), bias = b" << n
                     << ", bias_back = bb" << n << ", cell_activation = string(\"tanh\"), direction = string(\"bidirectional\"), initial_c = c0, initial_h = h0, output_sequence = bool(true), recurrent_activation = string(\"sigmoid\"), weight_hh = whh"
                     << n << ", weight_hh_back = whhb" << n << ", weight_ih = wih" << n << ", weight_ih_back = wihb" << n
                     << ", x = " << in << ")[name = string(\"l" << n << "\")];\n";
                in = "y" + n;
                width = 256;
            }
            body << statement("tensor<fp32, [589, 256]>", "flat", "reshape(shape = " + ints({589, 256}) + ", x = y3)");
            body << w.weight("l1w", {128, 256}, 0.06f) << w.weight("l1b", {128}, 0.05f) << w.weight("l2w", {128, 128}, 0.08f)
                 << w.weight("l2b", {128}, 0.05f) << w.weight("l3w", {7, 128}, 0.02f) << w.weight("l3b", {7}, 0.01f);
            body << statement("tensor<fp32, [589, 128]>", "d1", "linear(bias = l1b, weight = l1w, x = flat)");
            body << statement("tensor<fp32, [589, 128]>", "d1r", "relu(x = d1)");
            body << statement("tensor<fp32, [589, 128]>", "d2", "linear(bias = l2b, weight = l2w, x = d1r)");
            body << statement("tensor<fp32, [589, 128]>", "d2r", "relu(x = d2)");
            body << statement("tensor<fp32, [589, 7]>", "d3", "linear(bias = l3b, weight = l3w, x = d2r)");
            body << "        tensor<fp32, [7]> prefer = const()[name = string(\"prefer\"), val = tensor<fp32, [7]>([0.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0])];\n";
            body << statement("tensor<fp32, [589, 7]>", "d3p", "add(x = d3, y = prefer)");
            body << statement("tensor<fp32, [589, 7]>", "probs", "softmax(axis = int32(-1), x = d3p)");
            body << statement("tensor<fp32, [1, 589, 7]>", "segments", "reshape(shape = " + ints({1, 589, 7}) + ", x = probs)");
        }
        std::ofstream mil(dir / "model.mil");
        mil << "program(1.3)\n{\n    func main<ios18>(tensor<fp32, [1, 1, 160000]> audio) {\n"
            << body.str() << "    } -> (segments);\n}\n";
    });
    return folder;
}

std::string conv2d(const std::string& weight, const std::string& x, int stride, bool same) {
    return "conv(dilations = " + ints({1, 1}) + ", groups = int32(1), pad = " + ints({0, 0, 0, 0}) + ", pad_type = string(\"" +
           (same ? "same" : "valid") + "\"), strides = " + ints({stride, stride}) + ", weight = " + weight + ", x = " + x + ")";
}

fs::path embeddingFolder() {
    static const fs::path folder = cachedFolder("wespeaker_v2.mlmodelc", [](const fs::path& dir) {
        std::ostringstream body;
        {
            Writer w(dir / "weights" / "weight.bin");
            body << statement("tensor<fp32, [3, 1, 160000]>", "wave", "expand_dims(axes = " + ints({1}) + ", x = waveform)");
            body << w.weight("fb", {80, 1, 400}, 0.05f);
            body << statement("tensor<fp32, [3, 80, 998]>", "bands", conv1d("fb", "wave", 160));
            body << statement("tensor<fp32, [3, 80, 998]>", "power", "mul(x = bands, y = bands)");
            body << statement("tensor<fp32, [3, 80, 998]>", "logp", "log(epsilon = fp32(0.000001), x = power)");
            body << statement("tensor<fp32, [3, 1, 80, 998]>", "image", "expand_dims(axes = " + ints({1}) + ", x = logp)");
            body << w.weight("stem", {32, 1, 3, 3}, 0.3f);
            body << statement("tensor<fp32, [3, 32, 80, 998]>", "s0", conv2d("stem", "image", 1, true));
            body << statement("tensor<fp32, [3, 32, 80, 998]>", "x0", "relu(x = s0)");
            std::string x = "x0";
            int channels = 32, height = 80, width = 998, block = 0;
            const int widths[4] = {32, 64, 128, 256}, blocks[4] = {3, 4, 6, 3};
            for (int stage = 0; stage < 4; ++stage) {
                for (int b = 0; b < blocks[stage]; ++b, ++block) {
                    const int out = widths[stage];
                    const int stride = (stage > 0 && b == 0) ? 2 : 1;
                    const int h = (height + stride - 1) / stride, wd = (width + stride - 1) / stride;
                    const std::string n = std::to_string(block);
                    const std::string type = "tensor<fp32, " + dims({3, out, h, wd}) + ">";
                    const float scale = 1.0f / std::sqrt(static_cast<float>(channels * 9));
                    body << w.weight("k1_" + n, {out, channels, 3, 3}, scale) << w.weight("k2_" + n, {out, out, 3, 3}, scale);
                    body << statement(type, "a" + n, conv2d("k1_" + n, x, stride, true));
                    body << statement(type, "ar" + n, "relu(x = a" + n + ")");
                    body << statement(type, "b" + n, conv2d("k2_" + n, "ar" + n, 1, true));
                    std::string shortcut = x;
                    if (stride != 1 || out != channels) {
                        body << w.weight("sc" + n, {out, channels, 1, 1}, 1.0f / std::sqrt(static_cast<float>(channels)));
                        body << statement(type, "s" + n, conv2d("sc" + n, x, stride, true));
                        shortcut = "s" + n;
                    }
                    body << statement(type, "r" + n, "add(x = b" + n + ", y = " + shortcut + ")");
                    body << statement(type, "o" + n, "relu(x = r" + n + ")");
                    x = "o" + n;
                    channels = out;
                    height = h;
                    width = wd;
                }
            }
            const int features = channels * height;  // 256 x 10
            body << statement("tensor<fp32, " + dims({3, features, width}) + ">", "frames",
                              "reshape(shape = " + ints({3, features, width}) + ", x = " + x + ")");
            body << statement("tensor<fp32, " + dims({3, features}) + ">", "mean",
                              "reduce_mean(axes = " + ints({2}) + ", keep_dims = bool(false), x = frames)");
            body << statement("tensor<fp32, " + dims({3, features, width}) + ">", "sq", "mul(x = frames, y = frames)");
            body << statement("tensor<fp32, " + dims({3, features}) + ">", "msq",
                              "reduce_mean(axes = " + ints({2}) + ", keep_dims = bool(false), x = sq)");
            body << statement("tensor<fp32, " + dims({3, features}) + ">", "mm", "mul(x = mean, y = mean)");
            body << statement("tensor<fp32, " + dims({3, features}) + ">", "var", "sub(x = msq, y = mm)");
            body << statement("tensor<fp32, " + dims({3, features}) + ">", "varp", "relu(x = var)");
            body << statement("tensor<fp32, " + dims({3, features}) + ">", "std", "sqrt(x = varp)");
            body << statement("tensor<fp32, " + dims({3, 2 * features}) + ">", "stats",
                              "concat(axis = int32(1), interleave = bool(false), values = (mean, std))");
            body << w.weight("ew", {256, 2 * features}, 1.0f / std::sqrt(static_cast<float>(2 * features)))
                 << w.weight("eb", {256}, 0.05f);
            body << statement("tensor<fp32, [3, 256]>", "embedding", "linear(bias = eb, weight = ew, x = stats)");
        }
        std::ofstream mil(dir / "model.mil");
        mil << "program(1.3)\n{\n    func main<ios18>(tensor<fp32, [3, 589]> mask, tensor<fp32, [3, 160000]> waveform) {\n"
            << body.str() << "    } -> (embedding);\n}\n";
    });
    return folder;
}

std::vector<float> syntheticSpeech(double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * 16000));
    std::mt19937 rng(11);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / 16000.0;
        const double pitch = (static_cast<int>(t / 3) % 2) ? 180.0 : 95.0;  // alternating 3-second turns
        samples[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * pitch * t)) + noise(rng);
    }
    return samples;
}

void BM_PipelineTenMinutes(benchmark::State& state) {
    brannowick::DiarizerModels models;
    models.segmentationModel = brannowick::ml::runtime::loadCpuModel(segmentationFolder(), {});
    models.embeddingModel = brannowick::ml::runtime::loadCpuModel(embeddingFolder(), {});
    const auto audio = syntheticSpeech(600);
    brannowick::DiarizerConfig config;
    config.debugMode = true;
    brannowick::PipelineTimings timings;
    std::size_t segments = 0;
    for (auto _ : state) {
        brannowick::DiarizerManager manager(config);
        manager.initialize(models);
        const auto result = manager.performCompleteDiarization(audio);
        timings = *result.timings;
        segments = result.segments.size();
    }
    state.counters["x_realtime"] = 600.0 / timings.totalInferenceSeconds;
    state.counters["segmentation_s"] = timings.segmentationSeconds;
    state.counters["embedding_s"] = timings.embeddingExtractionSeconds;
    state.counters["clustering_s"] = timings.speakerClusteringSeconds;
    state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(BM_PipelineTenMinutes)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_TimelineStreamingStep(benchmark::State& state) {
    brannowick::DiarizerTimelineConfig config = brannowick::DiarizerTimelineConfig::defaultConfig(4, 0.1f);
    config.maxStoredFrames = 1000;
    brannowick::DiarizerTimeline timeline(config);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> p(0, 1);
    std::vector<std::vector<float>> finalized(64, std::vector<float>(40)), tentative(64, std::vector<float>(16));
    for (auto& chunk : finalized)
        for (auto& v : chunk) v = p(rng);
    for (auto& chunk : tentative)
        for (auto& v : chunk) v = p(rng);
    std::size_t i = 0;
    for (auto _ : state) {
        auto update = timeline.addPredictions(finalized[i % 64], tentative[i % 64]);
        benchmark::DoNotOptimize(update);
        ++i;
    }
}
BENCHMARK(BM_TimelineStreamingStep)->Unit(benchmark::kMicrosecond);


// One streaming chunk of the Nemotron3 diarizer ("fast": 90 ms of new audio)
// beside a model call that only hands back prepared outputs: mel frames,
// chunk cutting, input filling, output reading and the cache/FIFO update.
class PreparedOutputs final : public brannowick::ml::Model {
public:
    explicit PreparedOutputs(const brannowick::Nemotron3Config& c) {
        using brannowick::ml::MultiArray;
        using brannowick::ml::MultiArrayDataType;
        MultiArray preds({1, c.packedFrames(), c.numSpeakers}, MultiArrayDataType::Float32);
        MultiArray hires({1, c.packedFrames() * c.upsampleFactor, c.numSpeakers}, MultiArrayDataType::Float32);
        MultiArray embs({1, c.chunkEncFrames(), c.preEncoderDims}, MultiArrayDataType::Float32);
        for (int64_t r = 0; r < c.packedFrames(); ++r) preds.setValue(r * c.numSpeakers + r % 3, 0.9);
        outputs_ = {{"speaker_preds", brannowick::ml::FeatureValue::fromMultiArray(preds)},
                    {"speaker_preds_10ms", brannowick::ml::FeatureValue::fromMultiArray(hires)},
                    {"chunk_pre_encode_embs", brannowick::ml::FeatureValue::fromMultiArray(embs)}};
    }
    const brannowick::ml::ModelDescription& description() const override { return description_; }
    const brannowick::ml::ModelConfiguration& configuration() const override { return configuration_; }
    std::unique_ptr<brannowick::ml::FeatureProvider> prediction(const brannowick::ml::FeatureProvider&,
                                                                const brannowick::ml::PredictionOptions&) const override {
        return std::make_unique<brannowick::ml::DictionaryFeatureProvider>(outputs_);
    }

private:
    brannowick::ml::ModelDescription description_;
    brannowick::ml::ModelConfiguration configuration_;
    std::map<std::string, brannowick::ml::FeatureValue> outputs_;
};

void BM_Nemotron3StreamingStep(benchmark::State& state) {
    const auto config = brannowick::Nemotron3Config::fast();
    brannowick::Nemotron3Models models(config, std::make_shared<PreparedOutputs>(config), std::vector<float>(512, 0.1f),
                                       std::nullopt, 0);
    brannowick::Nemotron3Diarizer diarizer(config, std::move(models));
    const auto audio = syntheticSpeech(60);
    const std::size_t step = 9 * 8 * 160;  // one chunk's core
    diarizer.appendAudio(std::span<const float>(audio).first(16736));
    diarizer.processBufferedAudio();
    std::size_t at = 16736;
    for (auto _ : state) {
        if (at + step > audio.size()) {
            state.PauseTiming();
            diarizer.reset();
            diarizer.appendAudio(std::span<const float>(audio).first(16736));
            diarizer.processBufferedAudio();
            at = 16736;
            state.ResumeTiming();
        }
        diarizer.appendAudio(std::span<const float>(audio).subspan(at, step));
        at += step;
        auto chunks = diarizer.processBufferedAudio();
        benchmark::DoNotOptimize(chunks);
    }
}
BENCHMARK(BM_Nemotron3StreamingStep)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
