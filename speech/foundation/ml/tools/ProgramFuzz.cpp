// Fuzz target of the program parser and the weight reader. Built with
// -fsanitize=fuzzer (define BRANNOWICK_LIBFUZZER) it is a libFuzzer target;
// otherwise it is a small driver that mutates seed inputs at random for a
// time budget (`--seconds N`), which CI runs as a test. Any exception other
// than ModelError, or a sanitizer report, is a finding.
#include "speech/foundation/ml/runtime/CpuModel.h"
#include "speech/foundation/ml/runtime/Program.h"
#include "speech/foundation/ml/runtime/WeightFile.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <unistd.h>
#include <random>
#include <string>
#include <vector>

using namespace brannowick::ml;
using namespace brannowick::ml::runtime;

namespace {

// Loads the text as a model folder (with a small valid weight file) and runs
// one prediction on zero inputs of the described shapes: the planner and the
// kernels must refuse whatever they cannot run, never crash.
void loadAndRun(std::string_view text) {
    namespace fs = std::filesystem;
    static const fs::path dir = fs::temp_directory_path() / ("brannowick-ml-fuzz-" + std::to_string(::getpid())) / "Fuzz.mlmodelc";
    static const bool prepared = [] {
        fs::create_directories(dir / "weights");
        std::string weights(64 + 64 + 64, '\0');
        const uint32_t header[2] = {1, 2};
        std::memcpy(weights.data(), header, 8);
        const uint32_t rec[2] = {0xDEADBEEF, 2};
        const uint64_t fields[3] = {64, 128, 0};
        std::memcpy(weights.data() + 64, rec, 8);
        std::memcpy(weights.data() + 72, fields, 24);
        for (int k = 0; k < 16; ++k) {
            const float v = 0.25f * static_cast<float>(k - 8);
            std::memcpy(weights.data() + 128 + 4 * k, &v, 4);
        }
        std::ofstream(dir / "weights" / "weight.bin", std::ios::binary) << weights;
        return true;
    }();
    (void)prepared;
    std::ofstream(dir / "model.mil", std::ios::binary | std::ios::trunc) << text;
    auto model = runtime::loadCpuModel(dir, {});
    std::map<std::string, FeatureValue> inputs;
    for (const auto& in : model->description().inputs) {
        auto shape = in.multiArrayConstraint->shape;
        int64_t count = 1;
        for (auto& d : shape) {
            if (d < 0) d = 2;
            count *= d;
        }
        if (count > (1 << 20)) return;
        inputs.emplace(in.name, FeatureValue::fromMultiArray(MultiArray(shape, in.multiArrayConstraint->dataType)));
    }
    auto state = model->description().states.empty() ? nullptr : model->makeState();
    if (state) model->prediction(DictionaryFeatureProvider(inputs), *state);
    else model->prediction(DictionaryFeatureProvider(inputs));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    try {
        if (data[0] & 4) {
            loadAndRun(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
        } else if (data[0] & 1) {
            const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
            (void)parseProgram(text, "fuzz.mil");
        } else {
            auto w = WeightFile::fromBytes(reinterpret_cast<const std::byte*>(data + 1), size - 1, "fuzz");
            for (uint64_t off = 64; off < w->size(); off += 64) {
                try {
                    (void)w->blob(off);
                } catch (const ModelError&) {
                }
            }
        }
    } catch (const ModelError&) {
    }
    return 0;
}

#ifndef BRANNOWICK_LIBFUZZER
namespace {

std::vector<std::string> seeds() {
    std::vector<std::string> s;
    s.push_back(std::string("\x01") + R"(program(1.0)
[buildInfo = dict<tensor<string, []>, tensor<string, []>>({{"coremlc-version", "3402.4.1"}})]
{
    func main<ios16>(tensor<fp16, [1, 10]> x, tensor<fp16, [1, 10]> y) {
            tensor<fp16, [1, 10]> var_3 = mul(x = x, y = y)[name = tensor<string, []>("op_3_cast_fp16")];
            tensor<int32, [4]> p = const()[name = tensor<string, []>("p"), val = tensor<int32, [4]>([0, 0, 1, -1])];
            tensor<fp16, [512]> w = const()[name = tensor<string, []>("w"), val = tensor<fp16, [512]>(BLOBFILE(path = tensor<string, []>("@model_path/weights/weight.bin"), offset = tensor<uint64, []>(64)))];
        } -> (var_3);
}
)");
    s.push_back(std::string("\x01") + R"(program(1.3)
[buildInfo = dict<string, string>({{"coremltools-version", "8.1"}})]
{
    func main<ios18>(state<tensor<fp16, [1, 4]>> cache, tensor<fp32, [1, ?]> x) {
            tensor<fp16, [1, 4]> c = read_state(input = cache)[name = string("r")];
            write_state(data = c, input = cache)[name = string("w")];
            tensor<fp32, [1, ?]> a, tensor<fp32, [1, ?]> b = split(axis = int32(1), num_splits = int32(2), x = x)[name = string("s")];
            tensor<fp32, [2]> v = const()[name = string("v"), val = tensor<fp32, [2]>([0x1p-17, -inf])];
            tensor<fp32, [1, ?]> z = concat(axis = int32(-1), interleave = bool(false), values = (a, b))[name = string("c")];
        } -> (z);
}
)");
    s.push_back(std::string("\x05") + R"(program(1.3)
{
    func main<ios18>(state<tensor<fp16, [1, 4]>> cache, tensor<fp32, [2, 4]> x, tensor<int32, [2]> ids) {
            tensor<fp32, [16]> w = const()[name = string("w"), val = tensor<fp32, [16]>(BLOBFILE(path = string("@model_path/weights/weight.bin"), offset = uint64(64)))];
            tensor<fp32, [4, 4]> w2 = reshape(shape = tensor<int32, [2]>([4, -1]), x = w)[name = string("r")];
            tensor<fp32, [2, 4]> l = linear(bias = tensor<fp32, [4]>([1, 2, 3, 4]), weight = w2, x = x)[name = string("l")];
            tensor<fp32, [2, 4]> g = gather(axis = int32(0), batch_dims = int32(0), indices = ids, x = l)[name = string("g")];
            tensor<fp32, [1, 4]> s = slice_by_index(begin = tensor<int32, [2]>([1, 0]), end = tensor<int32, [2]>([2, 4]), stride = tensor<int32, [2]>([1, 1]), x = g)[name = string("s")];
            tensor<fp16, [1, 4]> c = read_state(input = cache)[name = string("rs")];
            tensor<fp32, [1, 4]> a = add(x = s, y = c)[name = string("a")];
            write_state(data = a, input = cache)[name = string("ws")];
            tensor<fp32, [1, 4]> n = layer_norm(axes = tensor<int32, [1]>([-1]), epsilon = fp32(0x1p-17), x = a)[name = string("n")];
            tensor<fp32, [1, 1, 4]> e = expand_dims(axes = tensor<int32, [1]>([0]), x = n)[name = string("e")];
            tensor<fp32, [1, 1, 4]> cv = conv(dilations = tensor<int32, [1]>([1]), groups = int32(1), pad = tensor<int32, [2]>([1, 1]), pad_type = string("custom"), strides = tensor<int32, [1]>([1]), weight = tensor<fp32, [1, 1, 3]>([1, 0, -1]), x = e)[name = string("cv")];
            tensor<fp32, [1, 4]> q = squeeze(axes = tensor<int32, [1]>([0]), x = cv)[name = string("q")];
            tensor<fp32, [1, 4]> sm = softmax(axis = int32(-1), x = q)[name = string("sm")];
            tensor<fp32, [1, 2]> t, tensor<int32, [1, 2]> ti = topk(axis = int32(-1), k = int32(2), x = sm)[name = string("t")];
        } -> (t, ti);
}
)");
    std::string weights(256, '\0');
    const uint32_t header[2] = {1, 2};
    std::memcpy(weights.data(), header, 8);
    const uint32_t rec[2] = {0xDEADBEEF, 2};
    const uint64_t rec2[3] = {16, 128, 0};
    std::memcpy(weights.data() + 64, rec, 8);
    std::memcpy(weights.data() + 72, rec2, 24);
    s.push_back(std::string("\x02") + weights);
    return s;
}

std::string mutate(std::string in, std::mt19937_64& rng) {
    std::uniform_int_distribution<int> op(0, 5);
    const int rounds = 1 + static_cast<int>(rng() % 8);
    static const char* tokens[] = {"(", ")", "[", "]", "{", "}", "<", ">", ",", "=", ";", "?", "\"", "tensor<", "0x1p-3", "-1",
                                   "BLOBFILE(", "state<", "dict<", "func ", "->", "18446744073709551615", "\n"};
    for (int r = 0; r < rounds && !in.empty(); ++r) {
        const std::size_t at = 1 + rng() % in.size();
        switch (op(rng)) {
        case 0: in[std::min(at, in.size() - 1)] = static_cast<char>(rng()); break;
        case 1: in.erase(std::min(at, in.size() - 1), 1 + rng() % 16); break;
        case 2: in.insert(std::min(at, in.size()), tokens[rng() % (sizeof tokens / sizeof *tokens)]); break;
        case 3: in.resize(std::max<std::size_t>(1, rng() % in.size())); break;
        case 4: {
            const std::size_t from = rng() % in.size();
            in.insert(std::min(at, in.size()), in.substr(from, 1 + rng() % 32));
            break;
        }
        default: {
            // Flip an aligned 32-bit field (counts, codes, sizes, offsets).
            const std::size_t field = 1 + (rng() % std::max<std::size_t>(1, (in.size() - 1) / 4)) * 4;
            for (std::size_t k = 0; k < 4 && field + k < in.size(); ++k) in[field + k] = static_cast<char>(rng());
        }
        }
    }
    return in;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 3;
    for (int k = 1; k + 1 < argc; ++k)
        if (std::string(argv[k]) == "--seconds") seconds = std::stod(argv[k + 1]);
    std::mt19937_64 rng(20261217);
    const auto corpus = seeds();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long runs = 0;
    // The model seed must load and run cleanly, or the mutations would only exercise the error paths.
    try {
        loadAndRun(std::string_view(corpus[2]).substr(1));
    } catch (const std::exception& e) {
        std::cerr << "the model seed does not run: " << e.what() << "\n";
        return 1;
    }
    for (const auto& s : corpus) LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    while (std::chrono::steady_clock::now() < end) {
        const std::string input = mutate(corpus[rng() % corpus.size()], rng);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        ++runs;
    }
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("brannowick-ml-fuzz-" + std::to_string(::getpid())), ec);
    std::cout << runs << " inputs without a finding\n";
    return 0;
}
#endif
