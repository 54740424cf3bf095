// Fuzz target of the model folder: the program parser, the weight reader,
// metadata.json and NumPy input files (see cmake/FuzzDriver.h for how it
// runs). The first byte chooses: 1 parse a program, 4 load and run a program,
// 8 load a fixed program with the input as metadata.json and run it, 16 read
// the input as an .npy file and run the fixed program on it, else read it as
// a weight file. Any exception other than ModelError, or a sanitizer report,
// is a finding.
#include "cmake/FuzzDriver.h"
#include "speech/foundation/ml/NpyFile.h"
#include "speech/foundation/ml/runtime/CpuModel.h"
#include "speech/foundation/ml/runtime/Program.h"
#include "speech/foundation/ml/runtime/WeightFile.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace brannowick::ml;
using namespace brannowick::ml::runtime;

namespace {

namespace fs = std::filesystem;

// A flexible-shape program for the metadata and .npy inputs.
constexpr const char* kFlexibleProgram = R"(program(1.3)
{
    func main<ios18>(tensor<fp32, [1, ?]> x) {
            tensor<fp32, [1, ?]> y = relu(x = x)[name = string("r")];
        } -> (y);
}
)";

const fs::path& folder() {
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
    return dir;
}

void writeFile(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs one prediction on the given inputs, with zero inputs of the described
// shapes for the rest: the planner and the kernels must refuse whatever they
// cannot run, never crash.
void predict(const Model& model, std::map<std::string, FeatureValue> inputs = {}) {
    for (const auto& in : model.description().inputs) {
        if (inputs.count(in.name)) continue;
        auto shape = in.multiArrayConstraint->shape;
        int64_t count = 1;
        for (auto& d : shape) {
            if (d < 0) d = 2;
            count *= d;
        }
        if (count > (1 << 20)) return;
        inputs.emplace(in.name, FeatureValue::fromMultiArray(MultiArray(shape, in.multiArrayConstraint->dataType)));
    }
    auto state = model.description().states.empty() ? nullptr : model.makeState();
    if (state) model.prediction(DictionaryFeatureProvider(inputs), *state);
    else model.prediction(DictionaryFeatureProvider(inputs));
}

// Loads the text as the program of a model folder (with a small valid weight
// file and, when given, metadata.json) and runs it.
void loadAndRun(std::string_view program, std::optional<std::string_view> metadata = std::nullopt) {
    writeFile(folder() / "model.mil", program);
    std::error_code ec;
    if (metadata) writeFile(folder() / "metadata.json", *metadata);
    else fs::remove(folder() / "metadata.json", ec);
    predict(*runtime::loadCpuModel(folder(), {}));
}

void readAndRunNpy(std::string_view bytes) {
    const fs::path file = folder().parent_path() / "input.npy";
    writeFile(file, bytes);
    const MultiArray x = readNpy(file, "x");
    if (x.shape().size() != 2 || x.shape()[0] != 1 || x.count() > (1 << 16)) return;
    writeFile(folder() / "model.mil", kFlexibleProgram);
    std::error_code ec;
    fs::remove(folder() / "metadata.json", ec);
    predict(*runtime::loadCpuModel(folder(), {}), {{"x", FeatureValue::fromMultiArray(x)}});
}

std::string npy(const std::string& descr, const std::string& shape, const std::string& data) {
    std::string dict = "{'descr': '" + descr + "', 'fortran_order': False, 'shape': " + shape + ", }";
    while ((10 + dict.size() + 1) % 64) dict += ' ';
    dict += '\n';
    return std::string("\x93NUMPY\x01\x00", 8) + static_cast<char>(dict.size()) + '\0' + dict + data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    try {
        const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
        if (data[0] & 16) {
            readAndRunNpy(rest);
        } else if (data[0] & 8) {
            loadAndRun(kFlexibleProgram, rest);
        } else if (data[0] & 4) {
            loadAndRun(rest);
        } else if (data[0] & 1) {
            (void)parseProgram(rest, "fuzz.mil");
        } else {
            auto w = WeightFile::fromBytes(reinterpret_cast<const std::byte*>(rest.data()), rest.size(), "fuzz");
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

#ifndef ZOREL_LIBFUZZER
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
    s.push_back(std::string("\x08") + R"([{"inputSchema": [{"name": "x", "type": "MultiArray", "dataType": "Float32", "shape": "[1, 2]",
        "hasShapeFlexibility": "1", "enumeratedShapes": "[[1, 2], [1, 4]]"}, {"name": "y", "shapeRange": [[1, 1], [2, -1]]}],
        "mlProgramOperationTypeHistogram": {"Ios18.relu": 1}, "userDefinedMetadata": {"com.example.rate": "16000"}}])");
    const float two[2] = {1.5f, -2.0f};
    s.push_back(std::string("\x10") + npy("<f4", "(1, 2)", std::string(reinterpret_cast<const char*>(two), sizeof two)));
    const int64_t wide[2] = {7, -9};
    s.push_back(std::string("\x10") + npy("<i8", "(2,)", std::string(reinterpret_cast<const char*>(wide), sizeof wide)));
    return s;
}

} // namespace

int main(int argc, char** argv) {
    const auto corpus = seeds();
    // The model seed must load and run cleanly, or the mutations would only exercise the error paths.
    try {
        loadAndRun(std::string_view(corpus[2]).substr(1));
        loadAndRun(kFlexibleProgram, std::string_view(corpus[4]).substr(1));
        readAndRunNpy(std::string_view(corpus[5]).substr(1));
    } catch (const std::exception& e) {
        std::cerr << "a seed does not run: " << e.what() << "\n";
        return 1;
    }
    const int status = zorel::fuzz::runDriver(
        argc, argv,
        {"brannowick_ml_fuzz", corpus,
         {"(", ")", "[", "]", "{", "}", "<", ">", ",", "=", ";", "?", "\"", "tensor<", "0x1p-3", "-1", "BLOBFILE(", "state<", "dict<",
          "func ", "->", "18446744073709551615", "\n", "\"enumeratedShapes\": ", "\"shapeRange\": ", "[[", "]]", "1e400",
          "99999999999999999999", "'shape': (", "'<i8'", "'<f2'", "True"},
         1});
    std::error_code ec;
    std::filesystem::remove_all(folder().parent_path(), ec);
    return status;
}
#endif
