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

constexpr int kWidth = 1024, kHeads = 8, kFF = 4096, kKernel = 9, kBlocks = 24, kSub = 256;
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
            const int T = kMelFrames / 8;
            // Subsampling front end on [1, 1, time, 80].
            body << "        tensor<fp32, [1, " << kMelFrames << ", 80]> mt = transpose(perm = " << ints({0, 2, 1}) << ", x = mel)[name = string(\"mt\")];\n";
            body << "        tensor<fp32, [1, 1, " << kMelFrames << ", 80]> m4 = expand_dims(axes = " << ints({1}) << ", x = mt)[name = string(\"m4\")];\n";
            body << w.weight("c1w", {kSub, 1, 3, 3}, 0.3f) << w.weight("c1b", {kSub}, 0.1f);
            body << "        tensor<fp32, [1, " << kSub << ", " << kMelFrames / 2 << ", 40]> c1 = conv(bias = c1b, dilations = " << ints({1, 1}) << ", groups = int32(1), pad = " << ints({0, 0, 0, 0})
                 << ", pad_type = string(\"same\"), strides = " << ints({2, 2}) << ", weight = c1w, x = m4)[name = string(\"c1\")];\n";
            body << "        tensor<fp32, [1, " << kSub << ", " << kMelFrames / 2 << ", 40]> r1 = relu(x = c1)[name = string(\"r1\")];\n";
            std::string prev = "r1";
            int t = kMelFrames / 2, f = 40;
            for (int s = 2; s <= 3; ++s) {
                t /= 2;
                f /= 2;
                const std::string n = std::to_string(s);
                body << w.weight("dw" + n, {kSub, 1, 3, 3}, 0.3f) << w.weight("pw" + n, {kSub, kSub, 1, 1}, 0.06f) << w.weight("pb" + n, {kSub}, 0.1f);
                body << "        tensor<fp32, [1, " << kSub << ", " << t << ", " << f << "]> d" << n << " = conv(dilations = " << ints({1, 1}) << ", groups = int32(" << kSub << "), pad = " << ints({0, 0, 0, 0})
                     << ", pad_type = string(\"same\"), strides = " << ints({2, 2}) << ", weight = dw" << n << ", x = " << prev << ")[name = string(\"d" << n << "\")];\n";
                body << "        tensor<fp32, [1, " << kSub << ", " << t << ", " << f << "]> p" << n << " = conv(bias = pb" << n << ", dilations = " << ints({1, 1}) << ", groups = int32(1), pad = " << ints({0, 0, 0, 0})
                     << ", pad_type = string(\"valid\"), strides = " << ints({1, 1}) << ", weight = pw" << n << ", x = d" << n << ")[name = string(\"p" << n << "\")];\n";
                body << "        tensor<fp32, [1, " << kSub << ", " << t << ", " << f << "]> r" << n << " = relu(x = p" << n << ")[name = string(\"r" << n << "\")];\n";
                prev = "r" + n;
            }
            body << "        tensor<fp32, [1, " << T << ", " << kSub << ", 10]> st = transpose(perm = " << ints({0, 2, 1, 3}) << ", x = " << prev << ")[name = string(\"st\")];\n";
            body << "        tensor<fp32, [" << T << ", " << kSub * 10 << "]> sf = reshape(shape = " << ints({T, kSub * 10}) << ", x = st)[name = string(\"sf\")];\n";
            body << w.weight("inw", {kWidth, kSub * 10}, 0.02f) << w.weight("inb", {kWidth}, 0.1f);
            body << "        tensor<fp32, [" << T << ", " << kWidth << "]> x0 = linear(bias = inb, weight = inw, x = sf)[name = string(\"x0\")];\n";
            std::string x = "x0";
            const std::string row = dims({T, kWidth});
            const std::string wide = dims({T, kFF});
            auto ln = [&](const std::string& out, const std::string& in, const std::string& p) {
                body << w.weight(p + "g", {kWidth}, 0.1f, 1.0f) << w.weight(p + "b", {kWidth}, 0.1f);
                body << "        tensor<fp32, " << row << "> " << out << " = layer_norm(axes = " << ints({-1}) << ", beta = " << p << "b, epsilon = fp32(0x1.4f8b58p-17), gamma = " << p
                     << "g, x = " << in << ")[name = string(\"" << out << "\")];\n";
            };
            auto linear = [&](const std::string& out, const std::string& shape, const std::string& in, const std::string& p, int o, int i) {
                body << w.weight(p + "w", {o, i}, 1.0f / std::sqrt(static_cast<float>(i))) << w.weight(p + "b", {o}, 0.05f);
                body << "        tensor<fp32, " << shape << "> " << out << " = linear(bias = " << p << "b, weight = " << p << "w, x = " << in << ")[name = string(\"" << out << "\")];\n";
            };
            auto feedForward = [&](const std::string& b, const std::string& tag) {
                const std::string p = b + tag;
                ln(p + "n", x, p + "ln");
                linear(p + "h", wide, p + "n", p + "l1", kFF, kWidth);
                body << "        tensor<fp32, " << wide << "> " << p << "s = silu(x = " << p << "h)[name = string(\"" << p << "s\")];\n";
                linear(p + "o", row, p + "s", p + "l2", kWidth, kFF);
                body << "        tensor<fp32, " << row << "> " << p << "half = mul(x = " << p << "o, y = fp32(0.5))[name = string(\"" << p << "half\")];\n";
                body << "        tensor<fp32, " << row << "> " << p << "r = add(x = " << x << ", y = " << p << "half)[name = string(\"" << p << "r\")];\n";
                x = p + "r";
            };
            const int dh = kWidth / kHeads;
            const std::string heads = dims({1, T, kHeads, dh});
            const std::string headsT = dims({1, kHeads, T, dh});
            const std::string scores = dims({1, kHeads, T, T});
            for (int blk = 0; blk < kBlocks; ++blk) {
                std::string b("b");
                b.append(std::to_string(blk)).append("_");
                feedForward(b, "f1");
                // Self-attention.
                ln(b + "an", x, b + "aln");
                for (const char* h : {"q", "k", "v"}) {
                    linear(b + h, row, b + "an", b + h + "l", kWidth, kWidth);
                    body << "        tensor<fp32, " << heads << "> " << b << h << "r = reshape(shape = " << ints({1, T, kHeads, dh}) << ", x = " << b << h << ")[name = string(\"" << b << h << "r\")];\n";
                    body << "        tensor<fp32, " << headsT << "> " << b << h << "t = transpose(perm = " << ints({0, 2, 1, 3}) << ", x = " << b << h << "r)[name = string(\"" << b << h << "t\")];\n";
                }
                body << "        tensor<fp32, " << scores << "> " << b << "sc = matmul(transpose_x = bool(false), transpose_y = bool(true), x = " << b << "qt, y = " << b << "kt)[name = string(\"" << b << "sc\")];\n";
                body << "        tensor<fp32, " << scores << "> " << b << "ss = mul(x = " << b << "sc, y = fp32(" << 1.0 / std::sqrt(static_cast<double>(dh)) << "))[name = string(\"" << b << "ss\")];\n";
                body << "        tensor<fp32, " << scores << "> " << b << "sm = softmax(axis = int32(-1), x = " << b << "ss)[name = string(\"" << b << "sm\")];\n";
                body << "        tensor<fp32, " << headsT << "> " << b << "ctx = matmul(transpose_x = bool(false), transpose_y = bool(false), x = " << b << "sm, y = " << b << "vt)[name = string(\"" << b << "ctx\")];\n";
                body << "        tensor<fp32, " << heads << "> " << b << "ct = transpose(perm = " << ints({0, 2, 1, 3}) << ", x = " << b << "ctx)[name = string(\"" << b << "ct\")];\n";
                body << "        tensor<fp32, " << row << "> " << b << "cr = reshape(shape = " << ints({T, kWidth}) << ", x = " << b << "ct)[name = string(\"" << b << "cr\")];\n";
                linear(b + "ao", row, b + "cr", b + "aol", kWidth, kWidth);
                body << "        tensor<fp32, " << row << "> " << b << "ar = add(x = " << x << ", y = " << b << "ao)[name = string(\"" << b << "ar\")];\n";
                x = b + "ar";
                // Convolution module.
                ln(b + "cn", x, b + "cln");
                const std::string glu = dims({T, 2 * kWidth});
                linear(b + "pw1", glu, b + "cn", b + "pw1l", 2 * kWidth, kWidth);
                body << "        tensor<fp32, " << row << "> " << b << "ga, tensor<fp32, " << row << "> " << b << "gb = split(axis = int32(1), num_splits = int32(2), x = " << b << "pw1)[name = string(\"" << b << "sp\")];\n";
                body << "        tensor<fp32, " << row << "> " << b << "gs = sigmoid(x = " << b << "gb)[name = string(\"" << b << "gs\")];\n";
                body << "        tensor<fp32, " << row << "> " << b << "g = mul(x = " << b << "ga, y = " << b << "gs)[name = string(\"" << b << "g\")];\n";
                body << "        tensor<fp32, [" << kWidth << ", " << T << "]> " << b << "gt = transpose(perm = " << ints({1, 0}) << ", x = " << b << "g)[name = string(\"" << b << "gt\")];\n";
                body << "        tensor<fp32, [1, " << kWidth << ", " << T << "]> " << b << "g3 = expand_dims(axes = " << ints({0}) << ", x = " << b << "gt)[name = string(\"" << b << "g3\")];\n";
                body << w.weight(b + "dww", {kWidth, 1, kKernel}, 0.3f) << w.weight(b + "dwb", {kWidth}, 0.05f);
                body << "        tensor<fp32, [1, " << kWidth << ", " << T << "]> " << b << "dw = conv(bias = " << b << "dwb, dilations = " << ints({1}) << ", groups = int32(" << kWidth << "), pad = " << ints({0, 0})
                     << ", pad_type = string(\"same\"), strides = " << ints({1}) << ", weight = " << b << "dww, x = " << b << "g3)[name = string(\"" << b << "dw\")];\n";
                body << w.weight(b + "bnm", {kWidth}, 0.1f) << w.weight(b + "bnv", {kWidth}, 0.2f, 1.0f);
                body << "        tensor<fp32, [1, " << kWidth << ", " << T << "]> " << b << "bn = batch_norm(epsilon = fp32(0.00001), mean = " << b << "bnm, variance = " << b << "bnv, x = " << b << "dw)[name = string(\"" << b << "bn\")];\n";
                body << "        tensor<fp32, [1, " << kWidth << ", " << T << "]> " << b << "bs = silu(x = " << b << "bn)[name = string(\"" << b << "bs\")];\n";
                body << "        tensor<fp32, [" << kWidth << ", " << T << "]> " << b << "b2 = squeeze(axes = " << ints({0}) << ", x = " << b << "bs)[name = string(\"" << b << "b2\")];\n";
                body << "        tensor<fp32, " << row << "> " << b << "bt = transpose(perm = " << ints({1, 0}) << ", x = " << b << "b2)[name = string(\"" << b << "bt\")];\n";
                linear(b + "pw2", row, b + "bt", b + "pw2l", kWidth, kWidth);
                body << "        tensor<fp32, " << row << "> " << b << "cres = add(x = " << x << ", y = " << b << "pw2)[name = string(\"" << b << "cres\")];\n";
                x = b + "cres";
                feedForward(b, "f2");
                ln(b + "out", x, b + "oln");
                x = b + "out";
            }
            body << "        tensor<fp32, " << row << "> encoder = identity(x = " << x << ")[name = string(\"encoder\")];\n";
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
