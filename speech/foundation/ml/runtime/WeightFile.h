#pragma once
// Read-only view of a weight file (`weights/weight.bin`, storage version 2):
// a 64-byte header, then per blob a 64-byte metadata record and its data, all
// little-endian and 64-byte aligned. The file is memory-mapped; every field is
// checked against the file size before use, so a damaged file gives
// ModelError(loadFailed) naming the model and the blob, never a crash.
//
// Thread-safety: immutable after open(); blob() may be called from any thread.

#include "speech/foundation/ml/runtime/Types.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace brannowick::ml::runtime {

struct BlobView {
    DType dtype = DType::fp32;
    const std::byte* data = nullptr;
    uint64_t size = 0;        // bytes
    uint64_t paddingBits = 0; // unused bits at the end (sub-byte types)
};

class WeightFile {
public:
    // `label` names the model in errors.
    static std::shared_ptr<const WeightFile> open(const std::filesystem::path& path, const std::string& label);
    // Over bytes held by the caller (which must outlive the object); for tests and fuzzing.
    static std::shared_ptr<const WeightFile> fromBytes(const std::byte* data, std::size_t size, const std::string& label);

    ~WeightFile();
    WeightFile(const WeightFile&) = delete;
    WeightFile& operator=(const WeightFile&) = delete;

    uint32_t blobCount() const noexcept { return count_; }
    std::size_t size() const noexcept { return size_; }
    // The blob whose metadata record starts at `offset`.
    BlobView blob(uint64_t offset) const;

    // Weight-file data type codes: 1 fp16, 2 fp32, 3 uint8, 4 int8, 5 bf16, 6 int16,
    // 7 uint16, 8 int4, 9 uint1, 10 uint2, 11 uint4, 12 uint3, 13 uint6, 14 int32,
    // 15 uint32, 16 fp8 E4M3FN, 17 fp8 E5M2.
    static bool dtypeFromCode(uint32_t code, DType& out);
    static uint32_t codeOf(DType t); // 0 for types a weight file cannot hold

private:
    WeightFile() = default;
    void validateHeader();

    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    uint32_t count_ = 0;
    std::string label_;
};

} // namespace brannowick::ml::runtime
