// The Silero voice-activity detector over 10 minutes of audio (2344 chunks
// of 4096 samples) on a synthetic model of the real one's size: an STFT
// convolution of 258 filters over the 4160 input samples, four 1-D
// convolutions of 128/64/64/128 channels, a 128-unit LSTM carrying the state
// and a sigmoid head (about 310 k weights); then the segmentation of the
// results. Target, on one core: the 10 minutes in under 1 s. With
// ZOREL_BENCH_ONE_CORE=1 the process pins itself to one CPU and keeps
// OpenBLAS to one thread (the runtime's own worker pool still starts a
// thread per core, which then share that CPU).
#include "speech/asr/vad/VadManager.h"
#include "speech/foundation/ml/Model.h"

#include "SyntheticModelWriter.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>

extern "C" void openblas_set_num_threads(int);

namespace {

namespace fs = std::filesystem;

// Set by ZOREL_BENCH_ONE_CORE=1.
bool oneCore = false;
using namespace brannowick;
using zorel::bench::ints;
using zorel::bench::Writer;

constexpr std::size_t kTenMinutes = 10 * 60 * 16000;

std::string statement(const std::string& type, const std::string& name, const std::string& expression) {
    return "        " + type + " " + name + " = " + expression + "[name = string(\"" + name + "\")];\n";
}

std::string conv1d(const std::string& weight, const std::string& bias, const std::string& x, int stride) {
    return "conv(" + (bias.empty() ? std::string() : "bias = " + bias + ", ") + "dilations = " + ints({1}) +
           ", groups = int32(1), pad = " + ints({0, 0}) + ", pad_type = string(\"same\"), strides = " + ints({stride}) +
           ", weight = " + weight + ", x = " + x + ")";
}

fs::path sileroFolder() {
    static const fs::path folder = zorel::bench::cachedModelFolder(
        zorel::bench::benchCacheRoot("zorel-vad-bench-v1"), VadManager::modelFileName, [](const fs::path& dir) {
            std::ostringstream body;
            {
                Writer w(dir / "weights" / "weight.bin");
                body << statement("tensor<fp32, [1, 1, 4160]>", "wave", "expand_dims(axes = " + ints({1}) + ", x = audio_input)");
                body << w.weight("stft", {258, 1, 256}, 0.05f);
                body << statement("tensor<fp32, [1, 258, 32]>", "spec",
                                  "conv(dilations = " + ints({1}) + ", groups = int32(1), pad = " + ints({0, 64}) +
                                      ", pad_type = string(\"custom\"), strides = " + ints({128}) + ", weight = stft, x = wave)");
                body << statement("tensor<fp32, [1, 129, 32]>", "re",
                                  "slice_by_index(begin = " + ints({0, 0, 0}) + ", end = " + ints({1, 129, 32}) + ", x = spec)");
                body << statement("tensor<fp32, [1, 129, 32]>", "im",
                                  "slice_by_index(begin = " + ints({0, 129, 0}) + ", end = " + ints({1, 258, 32}) + ", x = spec)");
                body << statement("tensor<fp32, [1, 129, 32]>", "re2", "mul(x = re, y = re)");
                body << statement("tensor<fp32, [1, 129, 32]>", "im2", "mul(x = im, y = im)");
                body << statement("tensor<fp32, [1, 129, 32]>", "power", "add(x = re2, y = im2)");
                body << statement("tensor<fp32, [1, 129, 32]>", "magnitude", "sqrt(x = power)");
                struct Layer {
                    int in, out, stride, frames;
                };
                const Layer layers[] = {{129, 128, 1, 32}, {128, 64, 2, 16}, {64, 64, 2, 8}, {64, 128, 1, 8}};
                std::string x = "magnitude";
                for (int l = 0; l < 4; ++l) {
                    const auto& layer = layers[l];
                    const std::string n = std::to_string(l);
                    body << w.weight("cw" + n, {layer.out, layer.in, 3}, 0.08f) << w.weight("cb" + n, {layer.out}, 0.05f);
                    const std::string type = "tensor<fp32, [1, " + std::to_string(layer.out) + ", " + std::to_string(layer.frames) + "]>";
                    body << statement(type, "c" + n, conv1d("cw" + n, "cb" + n, x, layer.stride));
                    body << statement(type, "r" + n, "relu(x = c" + n + ")");
                    x = "r" + n;
                }
                body << statement("tensor<fp32, [8, 1, 128]>", "seq", "transpose(perm = " + ints({2, 0, 1}) + ", x = " + x + ")");
                body << w.weight("wih", {512, 128}, 0.06f) << w.weight("whh", {512, 128}, 0.06f) << w.weight("lb", {512}, 0.05f);
                body << "        tensor<fp32, [1, 1, 128]> last, tensor<fp32, [1, 128]> new_hidden_state, tensor<fp32, [1, 128]> "
                        "new_cell_state = lstm(activation = string(\"tanh\"), bias = lb, cell_activation = string(\"tanh\"), "
                        "direction = string(\"forward\"), initial_c = cell_state, initial_h = hidden_state, output_sequence = "
                        "bool(false), recurrent_activation = string(\"sigmoid\"), weight_hh = whh, weight_ih = wih, x = seq)"
                        "[name = string(\"lstm\")];\n";
                body << statement("tensor<fp32, [1, 128]>", "hr", "relu(x = new_hidden_state)");
                body << w.weight("hw", {1, 128}, 0.1f) << w.weight("hb", {1}, 0.1f);
                body << statement("tensor<fp32, [1, 1]>", "logit", "linear(bias = hb, weight = hw, x = hr)");
                body << statement("tensor<fp32, [1, 1]>", "vad_output", "sigmoid(x = logit)");
            }
            std::ofstream(dir / "model.mil")
                << "program(1.3)\n[buildInfo = dict<string, string>({{\"coremltools-version\", \"8.1\"}})]\n{\n"
                << "    func main<ios17>(tensor<fp32, [1, 4160]> audio_input, tensor<fp32, [1, 128]> cell_state, "
                   "tensor<fp32, [1, 128]> hidden_state) {\n"
                << body.str() << "    } -> (vad_output, new_hidden_state, new_cell_state);\n}\n";
            std::ofstream(dir / "coremldata.bin") << "";
        });
    return folder;
}

// Speech-like audio: noise whose loudness rises and falls every few seconds.
const std::vector<float>& tenMinutes() {
    static const std::vector<float> samples = [] {
        std::vector<float> s(kTenMinutes);
        std::mt19937 rng(7);
        std::normal_distribution<float> noise(0.0f, 1.0f);
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double envelope = std::max(0.0, std::sin(static_cast<double>(i) / 16000.0 * 0.9));
            s[i] = static_cast<float>(0.1 * envelope) * noise(rng);
        }
        return s;
    }();
    return samples;
}

void BM_SileroTenMinutes(benchmark::State& state) {
    VadManager vad(VadConfig::defaultConfig(), ml::Model::load(sileroFolder(), {}));
    // The runtime sets OpenBLAS's thread count at its first load.
    if (oneCore) openblas_set_num_threads(1);
    const auto& samples = tenMinutes();
    vad.processChunk(std::span(samples).first(4096)); // plan buffers
    std::size_t chunks = 0, segments = 0;
    for (auto _ : state) {
        const auto results = vad.processAudioSamples(samples);
        chunks = results.size();
        segments = vad.segmentSpeech(results, static_cast<int64_t>(samples.size()), VadSegmentationConfig()).size();
        benchmark::DoNotOptimize(segments);
    }
    state.counters["chunks"] = static_cast<double>(chunks);
    state.counters["segments"] = static_cast<double>(segments);
    state.counters["x_realtime"] =
        benchmark::Counter(600.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SileroTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SegmentationOfTenMinutes(benchmark::State& state) {
    std::vector<VadResult> results(2344);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> p(0.0f, 1.0f);
    for (auto& r : results) r.probability = p(rng) < 0.5f ? 0.95f : 0.1f;
    VadManager vad(VadConfig::defaultConfig(), std::shared_ptr<const ml::Model>{});
    for (auto _ : state)
        benchmark::DoNotOptimize(vad.segmentSpeech(results, static_cast<int64_t>(kTenMinutes), VadSegmentationConfig()));
}
BENCHMARK(BM_SegmentationOfTenMinutes)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // ZOREL_BENCH_ONE_CORE=1 pins the process (and every thread it starts)
    // to one CPU and keeps OpenBLAS to one thread.
    if (const char* one = std::getenv("ZOREL_BENCH_ONE_CORE"); one && *one == '1') {
        oneCore = true;
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(sched_getcpu(), &set);
        sched_setaffinity(0, sizeof set, &set);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
