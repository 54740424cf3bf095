// A prediction's kernels work in buffers planned at load: once a model has
// run, running it again allocates only for what the caller gets back (the
// result arrays and their provider), however many operations the program
// holds. This binary replaces the global allocation functions to count.
#include "speech/foundation/ml/tests/runtime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

void* allocate(std::size_t n) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace rt_test;

// `stages` rounds of the operations a recognizer's networks use, over a
// running [1, 8, 16] value, ending in "out".
std::string body(int stages, std::mt19937& rng) {
    auto weights = [&](const std::vector<int64_t>& shape) {
        return floats(randomVector(static_cast<std::size_t>(countOf(shape)), rng, -0.3f, 0.3f), shape);
    };
    const std::string row = ttype("fp32", {1, 8, 16}), cols = ttype("fp32", {1, 16, 8});
    std::string b, cur = "x";
    for (int s = 0; s < stages; ++s) {
        const std::string p = "s" + std::to_string(s) + "_";
        auto line = [&](const std::string& type, const std::string& name, const std::string& call) {
            b += "        " + type + " " + p + name + " = " + call + "[name = string(\"" + p + name + "\")];\n";
        };
        line(row, "lin", "linear(bias = " + weights({16}) + ", weight = " + weights({16, 16}) + ", x = " + cur + ")");
        line(row, "ln", "layer_norm(axes = " + ints({-1}) + ", epsilon = fp32(0x1.4f8b58p-17), x = " + p + "lin)");
        line(row, "sm", "softmax(axis = int32(-1), x = " + p + "ln)");
        line(cols, "tr", "transpose(perm = " + ints({0, 2, 1}) + ", x = " + p + "sm)");
        line(cols, "cv", "conv(pad_type = string(\"same\"), strides = " + ints({1}) + ", dilations = " + ints({1}) + ", groups = int32(1), weight = " +
                             weights({16, 16, 3}) + ", x = " + p + "tr)");
        line(cols, "dw", "conv(pad_type = string(\"same\"), groups = int32(16), weight = " + weights({16, 1, 3}) + ", x = " + p + "cv)");
        line(row, "tb", "transpose(perm = " + ints({0, 2, 1}) + ", x = " + p + "dw)");
        line(ttype("fp32", {1, 8, 8}), "mm", "matmul(transpose_x = bool(false), transpose_y = bool(true), x = " + p + "tb, y = " + p + "tb)");
        line(ttype("fp32", {1, 1, 8, 8}), "ex", "expand_dims(axes = " + ints({0}) + ", x = " + p + "mm)");
        line(ttype("fp32", {1, 8, 8}), "sq", "squeeze(axes = " + ints({0}) + ", x = " + p + "ex)");
        line(ttype("fp32", {1, 8, 24}), "cat", "concat(axis = int32(-1), interleave = bool(false), values = (" + p + "sq, " + p + "tb))");
        b += "        " + ttype("fp32", {1, 8, 8}) + " " + p + "sa, " + row + " " + p + "sb = split(axis = int32(-1), split_sizes = " + ints({8, 16}) +
             ", x = " + p + "cat)[name = string(\"" + p + "sp\")];\n";
        line(row, "sl", "slice_by_index(begin = " + ints({0, 0, 0}) + ", end = " + ints({1, 8, 16}) + ", x = " + p + "sb)");
        line(ttype("fp32", {8, 16}), "rs", "reshape(shape = " + ints({8, 16}) + ", x = " + p + "sl)");
        line(ttype("fp32", {8, 16}), "ga", "gather(axis = int32(0), indices = " + ints({7, 6, 5, 4, 3, 2, 1, 0}) + ", x = " + p + "rs)");
        line(row, "rb", "reshape(shape = " + ints({1, 8, 16}) + ", x = " + p + "ga)");
        line(row, "si", "silu(x = " + p + "rb)");
        line(row, "ad", "add(x = " + p + "si, y = " + cur + ")");
        line(row, "mu", "mul(x = " + p + "ad, y = fp32(0.5))");
        b += "        " + row + " " + p + "ly, " + ttype("fp32", {8, 16}) + " " + p + "lh, " + ttype("fp32", {8, 16}) + " " + p +
             "lc = lstm(activation = string(\"tanh\"), bias = " + weights({64}) +
             ", cell_activation = string(\"tanh\"), direction = string(\"forward\"), initial_c = c0, initial_h = h0, output_sequence = bool(true), "
             "recurrent_activation = string(\"sigmoid\"), weight_hh = " +
             weights({64, 16}) + ", weight_ih = " + weights({64, 16}) + ", x = " + p + "mu)[name = string(\"" + p + "lstm\")];\n";
        line(ttype("fp32", {1, 8, 1}), "rm", "reduce_mean(axes = " + ints({-1}) + ", keep_dims = bool(true), x = " + p + "ly)");
        line(row, "ce", "sub(x = " + p + "ly, y = " + p + "rm)");
        cur = p + "ce";
    }
    b += "        " + row + " out = identity(x = " + cur + ")[name = string(\"out\")];";
    return b;
}

// Allocations of the second of two predictions of a program of `stages` rounds.
long allocationsOfAPrediction(int stages) {
    std::mt19937 rng(5);
    const std::vector<Input> inputs = {{"x", {1, 8, 16}, randomVector(128, rng)}, {"h0", {8, 16}, randomVector(128, rng)},
                                       {"c0", {8, 16}, randomVector(128, rng)}};
    TempDir dir;
    const auto folder = writeModel(dir.path(), program(inputs, body(stages, rng), {"out"}));
    auto model = runtime::loadCpuModel(folder, {});
    std::map<std::string, FeatureValue> features;
    for (const auto& in : inputs) features.emplace(in.name, FeatureValue::fromMultiArray(arrayOf(in.shape, in.data)));
    const DictionaryFeatureProvider provider(features);
    auto first = model->prediction(provider);
    EXPECT_TRUE(first->featureValue("out").has_value());
    gAllocations = 0;
    gCounting = true;
    auto second = model->prediction(provider);
    gCounting = false;
    // The same result both times: the counted run did the work.
    EXPECT_EQ(valuesOf(second->featureValue("out")->multiArrayValue()), valuesOf(first->featureValue("out")->multiArrayValue()));
    return gAllocations.load();
}

TEST(PredictionAllocation, KernelsAllocateNothingOnceTheModelHasRun) {
    const long one = allocationsOfAPrediction(1);
    const long six = allocationsOfAPrediction(6);
    // Whatever the result's provider costs, the 24 operations of each extra
    // round add nothing to it.
    EXPECT_EQ(six, one);
    EXPECT_GT(one, 0) << "the counting allocator saw none of the result's allocations";
}

} // namespace
