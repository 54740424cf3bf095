// Model runtime benchmarks on models of the batch recognizer's size, written
// as program text plus half-precision random weights:
//   encoder: convolution subsampling (8x, 256 channels) and 24 conformer
//     blocks of width 1024, 8 heads, feed-forward 4096, convolution kernel 9;
//     target: at least 30x faster than real time (one frame is 80 ms);
//   decoder step: embedding, two LSTM layers of 640, joint network of width
//     640 over 8,193 tokens + 5 durations; target: under 1 ms per step;
//   load time of the encoder folder.
// The folders are written once under $TMPDIR/zorel-mlrt-bench-v1 (about 1.2 GB)
// and reused by later runs.
#include "bench/ConformerEncoderBody.h"
#include "bench/SyntheticModelWriter.h"
#include "speech/foundation/ml/Float16.h"
#include "speech/foundation/ml/runtime/CpuModel.h"

#include <benchmark/benchmark.h>
#include <cblas.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace brannowick::ml;
using zorel::bench::Writer;
using zorel::bench::dims;
using zorel::bench::ints;

using zorel::bench::kWidth;
constexpr int kMelFrames = 1000; // 10 s of audio at 10 ms per mel frame -> 125 encoder frames

// Kept between runs (regenerating the encoder's weights takes a while).
template <class Build> fs::path cachedFolder(const std::string& name, Build build) {
    return zorel::bench::cachedModelFolder(zorel::bench::benchCacheRoot("zorel-mlrt-bench-v1"), name, build);
}

fs::path encoderFolder() {
    static const fs::path folder = cachedFolder("Encoder.mlmodelc", [](const fs::path& dir) {
        std::ostringstream body;
        {
            Writer w(dir / "weights" / "weight.bin");
            zorel::bench::writeConformerEncoderBody(w, body, kMelFrames);
        }
        std::ofstream mil(dir / "model.mil");
        mil << "program(1.3)\n[buildInfo = dict<string, string>({{\"coremltools-version\", \"8.1\"}})]\n{\n"
            << "    func main<ios18>(tensor<fp32, [1, 80, " << kMelFrames << "]> mel) {\n"
            << body.str() << "    } -> (encoder);\n}\n";
    });
    return folder;
}

constexpr int kHidden = 640, kVocab = 8193, kDurations = 5;

fs::path decoderFolder() {
    static const fs::path folder = cachedFolder("DecoderJoint.mlmodelc", [](const fs::path& dir) {
        std::ostringstream body;
        {
            Writer w(dir / "weights" / "weight.bin");
            const std::string h = std::to_string(kHidden);
            body << w.weight("emb", {kVocab, kHidden}, 0.5f);
            body << "        tensor<fp32, [1, 1, " << h << "]> e = gather(axis = int32(0), batch_dims = int32(0), indices = token, x = emb)[name = string(\"e\")];\n";
            body << "        tensor<fp32, [1, 1, " << h << "]> e0 = transpose(perm = " << ints({1, 0, 2}) << ", x = e)[name = string(\"e0\")];\n";
            std::string in = "e0";
            for (int l = 0; l < 2; ++l) {
                const std::string n = std::to_string(l);
                body << w.weight("wih" + n, {4 * kHidden, kHidden}, 0.04f) << w.weight("whh" + n, {4 * kHidden, kHidden}, 0.04f) << w.weight("lb" + n, {4 * kHidden}, 0.1f);
                body << "        tensor<fp32, [1, " << h << "]> h" << n << " = slice_by_index(begin = " << ints({l, 0}) << ", end = " << ints({l + 1, kHidden}) << ", x = h_in)[name = string(\"h" << n << "\")];\n";
                body << "        tensor<fp32, [1, " << h << "]> c" << n << " = slice_by_index(begin = " << ints({l, 0}) << ", end = " << ints({l + 1, kHidden}) << ", x = c_in)[name = string(\"c" << n << "\")];\n";
                body << "        tensor<fp32, [1, 1, " << h << "]> y" << n << ", tensor<fp32, [1, " << h << "]> ho" << n << ", tensor<fp32, [1, " << h << "]> co" << n
                     << " = lstm(activation = string(\"tanh\"), bias = lb" << n << ", cell_activation = string(\"tanh\"), direction = string(\"forward\"), initial_c = c" << n << ", initial_h = h" << n
                     << ", output_sequence = bool(true), recurrent_activation = string(\"sigmoid\"), weight_hh = whh" << n << ", weight_ih = wih" << n << ", x = " << in << ")[name = string(\"l" << n << "\")];\n";
                in = "y" + n;
            }
            body << "        tensor<fp32, [2, " << h << "]> h_out = concat(axis = int32(0), interleave = bool(false), values = (ho0, ho1))[name = string(\"hout\")];\n";
            body << "        tensor<fp32, [2, " << h << "]> c_out = concat(axis = int32(0), interleave = bool(false), values = (co0, co1))[name = string(\"cout\")];\n";
            body << "        tensor<fp32, [1, " << h << "]> dec = reshape(shape = " << ints({1, kHidden}) << ", x = y1)[name = string(\"dec\")];\n";
            body << w.weight("je", {kHidden, kWidth}, 0.03f) << w.weight("jeb", {kHidden}, 0.1f) << w.weight("jd", {kHidden, kHidden}, 0.04f) << w.weight("jdb", {kHidden}, 0.1f);
            body << "        tensor<fp32, [1, " << h << "]> pe = linear(bias = jeb, weight = je, x = enc)[name = string(\"pe\")];\n";
            body << "        tensor<fp32, [1, " << h << "]> pd = linear(bias = jdb, weight = jd, x = dec)[name = string(\"pd\")];\n";
            body << "        tensor<fp32, [1, " << h << "]> js = add(x = pe, y = pd)[name = string(\"js\")];\n";
            body << "        tensor<fp32, [1, " << h << "]> jr = relu(x = js)[name = string(\"jr\")];\n";
            body << w.weight("jo", {kVocab + kDurations, kHidden}, 0.04f) << w.weight("job", {kVocab + kDurations}, 0.1f);
            body << "        tensor<fp32, [1, " << kVocab + kDurations << "]> logits = linear(bias = job, weight = jo, x = jr)[name = string(\"logits\")];\n";
        }
        std::ofstream mil(dir / "model.mil");
        mil << "program(1.3)\n{\n    func main<ios18>(tensor<fp32, [2, " << kHidden << "]> c_in, tensor<fp32, [1, " << kWidth << "]> enc, tensor<fp32, [2, " << kHidden
            << "]> h_in, tensor<int32, [1, 1]> token) {\n"
            << body.str() << "    } -> (logits, h_out, c_out);\n}\n";
    });
    return folder;
}

MultiArray randomArray(std::vector<int64_t> shape, unsigned seed) {
    MultiArray a(std::move(shape), MultiArrayDataType::Float32);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1, 1);
    for (int64_t k = 0; k < a.count(); ++k) a.data<float>()[k] = d(rng);
    return a;
}

void BM_EncoderLoad(benchmark::State& state) {
    const auto folder = encoderFolder();
    for (auto _ : state) {
        auto model = runtime::loadCpuModel(folder, {});
        benchmark::DoNotOptimize(model.get());
    }
}
BENCHMARK(BM_EncoderLoad)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_EncoderTenSecondsOfAudio(benchmark::State& state) {
    auto model = runtime::loadCpuModel(encoderFolder(), {});
    DictionaryFeatureProvider in({{"mel", FeatureValue::fromMultiArray(randomArray({1, 80, kMelFrames}, 1))}});
    model->prediction(in); // plan buffers
    for (auto _ : state) {
        auto out = model->prediction(in);
        benchmark::DoNotOptimize(out.get());
    }
    const double audioSeconds = kMelFrames * 0.01;
    state.counters["audio_s"] = audioSeconds;
    // Seconds of audio per second of compute (the real-time factor's inverse).
    state.counters["x_realtime"] = benchmark::Counter(audioSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The runtime caps OpenBLAS's threads at first load unless OPENBLAS_NUM_THREADS is set: the count the figure was taken with.
    state.counters["blas_threads"] = openblas_get_num_threads();
}
BENCHMARK(BM_EncoderTenSecondsOfAudio)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

void BM_DecoderJointStep(benchmark::State& state) {
    auto model = runtime::loadCpuModel(decoderFolder(), {});
    MultiArray token({1, 1}, MultiArrayDataType::Int32);
    token.data<int32_t>()[0] = 17;
    DictionaryFeatureProvider in({{"token", FeatureValue::fromMultiArray(token)},
                                  {"h_in", FeatureValue::fromMultiArray(randomArray({2, kHidden}, 2))},
                                  {"c_in", FeatureValue::fromMultiArray(randomArray({2, kHidden}, 3))},
                                  {"enc", FeatureValue::fromMultiArray(randomArray({1, kWidth}, 4))}});
    model->prediction(in);
    for (auto _ : state) {
        auto out = model->prediction(in);
        benchmark::DoNotOptimize(out.get());
    }
}
BENCHMARK(BM_DecoderJointStep)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
