#pragma once
// Writes small compiled model folders for the runtime's tests: a program text,
// a weight file in the storage format (written here byte by byte, not by the
// runtime), and optionally metadata.json; plus helpers to run them.

#include "speech/foundation/ml/Float16.h"
#include "speech/foundation/ml/runtime/CpuModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace rt_test {

namespace fs = std::filesystem;
using namespace brannowick::ml;

class WeightWriter {
public:
    WeightWriter() : bytes_(64, 0) {}

    // Appends a blob (record at a 64-byte boundary, data right after) and
    // returns the record's offset.
    uint64_t add(uint32_t code, const std::vector<uint8_t>& data, uint64_t paddingBits = 0) {
        const uint64_t record = bytes_.size();
        bytes_.resize(record + 64, 0);
        const uint64_t dataOffset = record + 64;
        put32(record, 0xDEADBEEF);
        put32(record + 4, code);
        put64(record + 8, data.size());
        put64(record + 16, dataOffset);
        put64(record + 24, paddingBits);
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        bytes_.resize((bytes_.size() + 63) / 64 * 64, 0);
        ++count_;
        put32(0, count_);
        put32(4, 2);
        return record;
    }
    uint64_t addFp32(const std::vector<float>& v) {
        std::vector<uint8_t> d(v.size() * 4);
        std::memcpy(d.data(), v.data(), d.size());
        return add(2, d);
    }
    uint64_t addFp16(const std::vector<float>& v) {
        std::vector<uint8_t> d(v.size() * 2);
        for (std::size_t k = 0; k < v.size(); ++k) {
            const uint16_t h = floatToHalf(v[k]);
            d[2 * k] = static_cast<uint8_t>(h & 0xff);
            d[2 * k + 1] = static_cast<uint8_t>(h >> 8);
        }
        return add(1, d);
    }
    // Packs `bits`-wide values from the least significant bit.
    static std::vector<uint8_t> pack(const std::vector<int>& values, int bits) {
        std::vector<uint8_t> out((values.size() * static_cast<std::size_t>(bits) + 7) / 8, 0);
        for (std::size_t k = 0; k < values.size(); ++k) {
            const unsigned v = static_cast<unsigned>(values[k]) & ((1u << bits) - 1);
            for (int b = 0; b < bits; ++b)
                if (v & (1u << b)) {
                    const std::size_t bit = k * static_cast<std::size_t>(bits) + static_cast<std::size_t>(b);
                    out[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
                }
        }
        return out;
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t>& mutableBytes() { return bytes_; }

private:
    void put32(uint64_t at, uint32_t v) { std::memcpy(bytes_.data() + at, &v, 4); }
    void put64(uint64_t at, uint64_t v) { std::memcpy(bytes_.data() + at, &v, 8); }
    std::vector<uint8_t> bytes_;
    uint32_t count_ = 0;
};

class TempDir {
public:
    TempDir() {
        static int counter = 0;
        path_ = fs::temp_directory_path() / ("mlrt-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f << text;
}

// Writes NAME.mlmodelc under `root` and returns its path.
inline fs::path writeModel(const fs::path& root, const std::string& mil, const WeightWriter* weights = nullptr,
                           const std::string& metadata = {}, const std::string& name = "Test.mlmodelc") {
    const fs::path dir = root / name;
    writeFile(dir / "model.mil", mil);
    writeFile(dir / "coremldata.bin", "");
    if (weights) writeFile(dir / "weights" / "weight.bin", std::string(weights->bytes().begin(), weights->bytes().end()));
    if (!metadata.empty()) writeFile(dir / "metadata.json", metadata);
    return dir;
}

inline std::string shapeList(const std::vector<int64_t>& shape) {
    std::string s = "[";
    for (std::size_t k = 0; k < shape.size(); ++k) s += (k ? ", " : "") + (shape[k] < 0 ? std::string("?") : std::to_string(shape[k]));
    return s + "]";
}
inline std::string ttype(const std::string& dtype, const std::vector<int64_t>& shape) { return "tensor<" + dtype + ", " + shapeList(shape) + ">"; }

inline std::string hexFloat(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", static_cast<double>(v));
    return buf;
}

// An inline literal of the 1.3 spelling: int32(3), tensor<int32, [2]>([1, 2]).
inline std::string ints(const std::vector<int64_t>& v) {
    std::string s = "tensor<int32, [" + std::to_string(v.size()) + "]>([";
    for (std::size_t k = 0; k < v.size(); ++k) s += (k ? ", " : "") + std::to_string(v[k]);
    return s + "])";
}
inline std::string floats(const std::vector<float>& v, const std::vector<int64_t>& shape, const std::string& dtype = "fp32") {
    std::string s = ttype(dtype, shape) + "([";
    for (std::size_t k = 0; k < v.size(); ++k) s += (k ? ", " : "") + hexFloat(v[k]);
    return s + "])";
}
inline std::string blob(const std::string& dtype, const std::vector<int64_t>& shape, uint64_t offset) {
    return ttype(dtype, shape) + "(BLOBFILE(path = string(\"@model_path/weights/weight.bin\"), offset = uint64(" + std::to_string(offset) + ")))";
}

struct Input {
    Input(std::string n, std::vector<int64_t> s, std::vector<float> d, std::string t = "fp32", std::vector<int64_t> decl = {})
        : name(std::move(n)), shape(std::move(s)), data(std::move(d)), dtype(std::move(t)), declared(std::move(decl)) {}
    std::string name;
    std::vector<int64_t> shape;
    std::vector<float> data;
    std::string dtype;
    std::vector<int64_t> declared; // defaults to shape
};

// Row-major index k of `shape` as one coordinate per axis, and back.
inline std::vector<int64_t> unravel(int64_t k, const std::vector<int64_t>& shape) {
    std::vector<int64_t> idx(shape.size());
    for (std::size_t d = shape.size(); d-- > 0;) {
        idx[d] = k % shape[d];
        k /= shape[d];
    }
    return idx;
}

inline int64_t ravel(const std::vector<int64_t>& idx, const std::vector<int64_t>& shape) {
    int64_t k = 0;
    for (std::size_t d = 0; d < shape.size(); ++d) k = k * shape[d] + idx[d];
    return k;
}

inline MultiArray arrayOf(const std::vector<int64_t>& shape, const std::vector<float>& data,
                          MultiArrayDataType type = MultiArrayDataType::Float32) {
    MultiArray a(shape.empty() ? std::vector<int64_t>{1} : shape, type);
    for (std::size_t k = 0; k < data.size(); ++k) a.setValue(static_cast<int64_t>(k), data[k]);
    return a;
}

inline std::vector<float> valuesOf(const MultiArray& a) {
    std::vector<float> v(static_cast<std::size_t>(a.count()));
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = static_cast<float>(a.value(static_cast<int64_t>(k)));
    return v;
}

inline std::string program(const std::vector<Input>& inputs, const std::string& body, const std::vector<std::string>& outputs,
                           const std::string& opset = "ios17") {
    std::string s = "program(1.3)\n[buildInfo = dict<string, string>({{\"coremltools-version\", \"8.1\"}})]\n{\n    func main<" + opset + ">(";
    for (std::size_t k = 0; k < inputs.size(); ++k)
        s += (k ? ", " : "") + ttype(inputs[k].dtype, inputs[k].declared.empty() ? inputs[k].shape : inputs[k].declared) + " " + inputs[k].name;
    s += ") {\n" + body + "\n    } -> (";
    for (std::size_t k = 0; k < outputs.size(); ++k) s += (k ? ", " : "") + outputs[k];
    return s + ");\n}\n";
}

// Loads and runs a one-function program; returns the outputs in order.
inline std::vector<MultiArray> run(const std::vector<Input>& inputs, const std::string& body, const std::vector<std::string>& outputs,
                                   const std::string& opset = "ios17", const WeightWriter* weights = nullptr) {
    TempDir dir;
    const auto folder = writeModel(dir.path(), program(inputs, body, outputs, opset), weights);
    auto model = runtime::loadCpuModel(folder, {});
    std::map<std::string, FeatureValue> features;
    for (const auto& in : inputs) {
        const auto type = in.dtype == "int32" ? MultiArrayDataType::Int32 : in.dtype == "fp16" ? MultiArrayDataType::Float16 : MultiArrayDataType::Float32;
        features.emplace(in.name, FeatureValue::fromMultiArray(arrayOf(in.shape, in.data, type)));
    }
    auto out = model->prediction(DictionaryFeatureProvider(features));
    std::vector<MultiArray> result;
    for (const auto& name : outputs) result.push_back(out->featureValue(name)->multiArrayValue());
    return result;
}

inline std::vector<float> randomVector(std::size_t n, std::mt19937& rng, float lo = -1.0f, float hi = 1.0f) {
    std::uniform_real_distribution<float> d(lo, hi);
    std::vector<float> v(n);
    for (auto& x : v) x = d(rng);
    return v;
}

inline void expectNear(const std::vector<float>& got, const std::vector<float>& want, float tol, const std::string& what = {}) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < got.size(); ++k) {
        if (std::isnan(want[k])) {
            EXPECT_TRUE(std::isnan(got[k])) << what << " at " << k;
            continue;
        }
        ASSERT_NEAR(got[k], want[k], tol * (1.0f + std::fabs(want[k]))) << what << " at " << k;
    }
}

inline int64_t countOf(const std::vector<int64_t>& s) {
    int64_t n = 1;
    for (int64_t d : s) n *= d;
    return n;
}

} // namespace rt_test
