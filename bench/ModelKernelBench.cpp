// The model runtime's light kernels at the sizes a conformer encoder gives
// them on 10 s of audio (125 frames of width 1024, feed-forward 4096, 8
// attention heads, a 256-channel subsampling front end). Each benchmark runs a
// one-function program that applies the op kRepeats times to its inputs and
// reports `us_per_op`: the prediction's wall time over the repeats (the copy of
// the inputs in and the last result out is shared among them).
//
// Targets come from the encoder's budget (at least 30x faster than real time
// with the matrix products taking most of it): layer_norm on [125, 1024] in
// tens of microseconds, the element-wise ops and shape moves near the speed
// of copying their bytes.
//
// Every operand is a program input, so nothing is folded at load.
#include "speech/foundation/ml/runtime/CpuModel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace brannowick::ml;

constexpr int kRepeats = 16;

using Shape = std::vector<int64_t>;

std::string dims(const Shape& s) {
    std::string t("[");
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (k) t.append(", ");
        t.append(std::to_string(s[k]));
    }
    t.append("]");
    return t;
}

std::string type(const Shape& s) {
    std::string t("tensor<fp32, ");
    t.append(dims(s)).append(">");
    return t;
}

std::string ints(const Shape& v) {
    std::string s = "tensor<int32, [" + std::to_string(v.size()) + "]>(";
    s.append(dims(v)).append(")");
    return s;
}

struct Operand {
    std::string name;
    Shape shape;
};

// One op applied kRepeats times. `call` is the right-hand side without the
// name attribute, e.g. "relu(x = x)"; `outputs` lists the declared results
// of one application (split has two), written "T NAME" with NAME replaced by
// a numbered one.
struct OpCase {
    std::vector<Operand> inputs;
    std::vector<Shape> outputs;
    std::string call;
};

class OneOpModel {
public:
    explicit OneOpModel(const OpCase& c) {
        static int counter = 0;
        std::string name("zorel-kernel-bench-");
        name.append(std::to_string(::getpid())).append("-").append(std::to_string(counter++));
        dir_ = fs::temp_directory_path() / name;
        const fs::path folder = dir_ / "Op.mlmodelc";
        fs::create_directories(folder);
        std::string body;
        std::string last;
        for (int r = 0; r < kRepeats; ++r) {
            body.append("        ");
            for (std::size_t k = 0; k < c.outputs.size(); ++k) {
                char name[32];
                std::snprintf(name, sizeof name, "o%d_%zu", r, k);
                last = name;
                body.append(k ? ", " : "").append(type(c.outputs[k])).append(" ").append(last);
            }
            body.append(" = ").append(c.call).append("[name = string(\"n").append(std::to_string(r)).append("\")];\n");
        }
        std::string args;
        for (std::size_t k = 0; k < c.inputs.size(); ++k) args.append(k ? ", " : "").append(type(c.inputs[k].shape)).append(" ").append(c.inputs[k].name);
        std::ofstream(folder / "model.mil") << "program(1.3)\n{\n    func main<ios18>(" << args << ") {\n" << body << "    } -> (" << last << ");\n}\n";
        std::ofstream(folder / "coremldata.bin") << "";
        model_ = runtime::loadCpuModel(folder, {});
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> d(-3.0f, 3.0f);
        std::map<std::string, FeatureValue> features;
        for (const auto& in : c.inputs) {
            MultiArray a(in.shape, MultiArrayDataType::Float32);
            for (int64_t k = 0; k < a.count(); ++k) a.data<float>()[k] = d(rng);
            features.emplace(in.name, FeatureValue::fromMultiArray(a));
        }
        input_ = std::make_unique<DictionaryFeatureProvider>(features);
        model_->prediction(*input_); // sizes the buffers
    }
    ~OneOpModel() {
        model_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void predict() {
        auto out = model_->prediction(*input_);
        benchmark::DoNotOptimize(out.get());
    }

private:
    fs::path dir_;
    std::shared_ptr<Model> model_;
    std::unique_ptr<DictionaryFeatureProvider> input_;
};

void runCase(benchmark::State& state, const OpCase& c) {
    OneOpModel model(c);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) model.predict();
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    state.counters["us_per_op"] = spent.count() / (static_cast<double>(state.iterations()) * kRepeats);
}

const Shape kRow{125, 1024}, kWide{125, 4096}, kGlu{125, 2048}, kScores{1, 8, 125, 125};
const Shape kHeads{1, 125, 8, 128}, kHeadsT{1, 8, 125, 128};

void BM_LayerNorm(benchmark::State& s) {
    runCase(s, {{{"x", kRow}, {"g", {1024}}, {"b", {1024}}}, {kRow},
                "layer_norm(axes = " + ints({-1}) + ", beta = b, epsilon = fp32(0x1.4f8b58p-17), gamma = g, x = x)"});
}
void BM_Silu(benchmark::State& s) { runCase(s, {{{"x", kWide}}, {kWide}, "silu(x = x)"}); }
void BM_Sigmoid(benchmark::State& s) { runCase(s, {{{"x", kRow}}, {kRow}, "sigmoid(x = x)"}); }
void BM_Relu(benchmark::State& s) { runCase(s, {{{"x", {1, 256, 500, 40}}}, {{1, 256, 500, 40}}, "relu(x = x)"}); }
void BM_Softmax(benchmark::State& s) { runCase(s, {{{"x", kScores}}, {kScores}, "softmax(axis = int32(-1), x = x)"}); }
void BM_AddSameShape(benchmark::State& s) { runCase(s, {{{"x", kRow}, {"y", kRow}}, {kRow}, "add(x = x, y = y)"}); }
void BM_AddTrailingVector(benchmark::State& s) { runCase(s, {{{"x", kRow}, {"y", {1024}}}, {kRow}, "add(x = x, y = y)"}); }
void BM_MulScalar(benchmark::State& s) { runCase(s, {{{"x", kRow}}, {kRow}, "mul(x = x, y = fp32(0.5))"}); }
void BM_MulScalarScores(benchmark::State& s) { runCase(s, {{{"x", kScores}}, {kScores}, "mul(x = x, y = fp32(0.088))"}); }
void BM_MulSameShape(benchmark::State& s) { runCase(s, {{{"x", kRow}, {"y", kRow}}, {kRow}, "mul(x = x, y = y)"}); }
void BM_TransposeHeads(benchmark::State& s) { runCase(s, {{{"x", kHeads}}, {kHeadsT}, "transpose(perm = " + ints({0, 2, 1, 3}) + ", x = x)"}); }
void BM_TransposeMatrix(benchmark::State& s) { runCase(s, {{{"x", kRow}}, {{1024, 125}}, "transpose(perm = " + ints({1, 0}) + ", x = x)"}); }
void BM_TransposeFrontEnd(benchmark::State& s) {
    runCase(s, {{{"x", {1, 256, 125, 10}}}, {{1, 125, 256, 10}}, "transpose(perm = " + ints({0, 2, 1, 3}) + ", x = x)"});
}
void BM_TransposeMel(benchmark::State& s) { runCase(s, {{{"x", {1, 80, 1000}}}, {{1, 1000, 80}}, "transpose(perm = " + ints({0, 2, 1}) + ", x = x)"}); }
void BM_Reshape(benchmark::State& s) { runCase(s, {{{"x", kRow}}, {kHeads}, "reshape(shape = " + ints(kHeads) + ", x = x)"}); }
void BM_ExpandDims(benchmark::State& s) { runCase(s, {{{"x", {1024, 125}}}, {{1, 1024, 125}}, "expand_dims(axes = " + ints({0}) + ", x = x)"}); }
void BM_Squeeze(benchmark::State& s) { runCase(s, {{{"x", {1, 1024, 125}}}, {{1024, 125}}, "squeeze(axes = " + ints({0}) + ", x = x)"}); }
void BM_Split(benchmark::State& s) { runCase(s, {{{"x", kGlu}}, {kRow, kRow}, "split(axis = int32(1), num_splits = int32(2), x = x)"}); }

#define KERNEL_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.5)
KERNEL_BENCH(BM_LayerNorm);
KERNEL_BENCH(BM_Silu);
KERNEL_BENCH(BM_Sigmoid);
KERNEL_BENCH(BM_Relu);
KERNEL_BENCH(BM_Softmax);
KERNEL_BENCH(BM_AddSameShape);
KERNEL_BENCH(BM_AddTrailingVector);
KERNEL_BENCH(BM_MulScalar);
KERNEL_BENCH(BM_MulScalarScores);
KERNEL_BENCH(BM_MulSameShape);
KERNEL_BENCH(BM_TransposeHeads);
KERNEL_BENCH(BM_TransposeMatrix);
KERNEL_BENCH(BM_TransposeFrontEnd);
KERNEL_BENCH(BM_TransposeMel);
KERNEL_BENCH(BM_Reshape);
KERNEL_BENCH(BM_ExpandDims);
KERNEL_BENCH(BM_Squeeze);
KERNEL_BENCH(BM_Split);

} // namespace

BENCHMARK_MAIN();
