#pragma once
// Writes synthetic compiled model folders for the benchmarks: a weight file
// of random half-precision blobs (storage version 2) streamed while the
// program text is built, and the small text helpers of program statements.
#include "speech/foundation/ml/Float16.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace zorel::bench {

using brannowick::ml::floatToHalf;

// Streams blobs (fp16 random values) to the weight file while the program text is built.
class Writer {
public:
    explicit Writer(const std::filesystem::path& file) : out_(file, std::ios::binary | std::ios::trunc), rng_(42) {
        std::vector<char> header(64, 0);
        out_.write(header.data(), 64);
        offset_ = 64;
    }
    ~Writer() {
        out_.seekp(0);
        const uint32_t head[2] = {count_, 2};
        out_.write(reinterpret_cast<const char*>(head), 8);
    }
    // A const statement for a random fp16 tensor scaled by `scale`.
    std::string weight(const std::string& name, const std::vector<int64_t>& shape, float scale, float center = 0.0f) {
        int64_t n = 1;
        for (int64_t d : shape) n *= d;
        std::vector<uint16_t> data(static_cast<std::size_t>(n));
        std::uniform_real_distribution<float> dist(-scale, scale);
        for (auto& h : data) h = floatToHalf(center + dist(rng_));
        const uint64_t record = offset_;
        char rec[64] = {};
        const uint32_t head[2] = {0xDEADBEEF, 1};
        const uint64_t fields[3] = {static_cast<uint64_t>(n) * 2, record + 64, 0};
        std::memcpy(rec, head, 8);
        std::memcpy(rec + 8, fields, 24);
        out_.write(rec, 64);
        out_.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(n * 2));
        offset_ += 64 + static_cast<uint64_t>(n) * 2;
        const uint64_t padded = (offset_ + 63) / 64 * 64;
        std::vector<char> pad(padded - offset_, 0);
        out_.write(pad.data(), static_cast<std::streamsize>(pad.size()));
        offset_ = padded;
        ++count_;
        std::string dims;
        for (std::size_t k = 0; k < shape.size(); ++k) dims += (k ? ", " : "") + std::to_string(shape[k]);
        return "        tensor<fp16, [" + dims + "]> " + name + " = const()[name = string(\"" + name + "\"), val = tensor<fp16, [" + dims +
               "]>(BLOBFILE(path = string(\"@model_path/weights/weight.bin\"), offset = uint64(" + std::to_string(record) + ")))];\n";
    }

private:
    std::ofstream out_;
    std::mt19937 rng_;
    uint64_t offset_ = 0;
    uint32_t count_ = 0;
};

std::string ints(std::initializer_list<int64_t> v) {
    std::string s = "tensor<int32, [" + std::to_string(v.size()) + "]>([";
    bool first = true;
    for (int64_t x : v) {
        s += (first ? "" : ", ") + std::to_string(x);
        first = false;
    }
    return s + "])";
}

// "[a, b, ...]" (built by appending: GCC 12 warns falsely on literal + temporary string).
std::string dims(std::initializer_list<int64_t> v) {
    std::string s("[");
    bool first = true;
    for (int64_t x : v) {
        if (!first) s.append(", ");
        s.append(std::to_string(x));
        first = false;
    }
    s.append("]");
    return s;
}

// $TMPDIR/<name> (else /tmp/<name>): where benchmark models are kept between runs.
inline std::filesystem::path benchCacheRoot(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / name;
}

// root/name, written by build(folder) under a temporary name and renamed
// when complete, so an interrupted run never leaves a half-written model.
template <class Build>
std::filesystem::path cachedModelFolder(const std::filesystem::path& root, const std::string& name, Build build) {
    namespace fs = std::filesystem;
    const fs::path dir = root / name;
    if (fs::exists(dir / "model.mil")) return dir;
    const fs::path partial = root / (name + ".partial");
    std::error_code ec;
    fs::remove_all(partial, ec);
    fs::create_directories(partial / "weights");
    build(partial);
    fs::rename(partial, dir);
    return dir;
}

} // namespace zorel::bench
