#include "speech/foundation/ml/runtime/WeightFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brannowick::ml::runtime {

namespace {

constexpr uint32_t kSentinel = 0xDEADBEEF;
constexpr std::size_t kRecordSize = 64;

template <class T> T readLE(const std::byte* p) {
    T v;
    std::memcpy(&v, p, sizeof v); // the build targets little-endian machines
    return v;
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

constexpr std::pair<uint32_t, DType> kCodes[] = {
    {1, DType::fp16},  {2, DType::fp32},   {3, DType::uint8},  {4, DType::int8},    {5, DType::bf16},    {6, DType::int16},
    {7, DType::uint16}, {8, DType::int4},  {9, DType::uint1},  {10, DType::uint2},  {11, DType::uint4},  {12, DType::uint3},
    {13, DType::uint6}, {14, DType::int32}, {15, DType::uint32}, {16, DType::fp8e4m3}, {17, DType::fp8e5m2},
};

} // namespace

bool WeightFile::dtypeFromCode(uint32_t code, DType& out) {
    for (const auto& [c, d] : kCodes)
        if (c == code) {
            out = d;
            return true;
        }
    return false;
}

uint32_t WeightFile::codeOf(DType t) {
    for (const auto& [c, d] : kCodes)
        if (d == t) return c;
    return 0;
}

std::shared_ptr<const WeightFile> WeightFile::open(const std::filesystem::path& path, const std::string& label) {
    Fd fd;
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
    fd.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd.fd < 0) throwDamaged(label + ": cannot open the weight file " + path.string() + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) throwDamaged(label + ": the weight file " + path.string() + " is not a regular file");
    std::shared_ptr<WeightFile> w(new WeightFile());
    w->label_ = label;
    w->size_ = static_cast<std::size_t>(st.st_size);
    if (w->size_ > 0) {
        void* p = ::mmap(nullptr, w->size_, PROT_READ, MAP_PRIVATE, fd.fd, 0);
        if (p == MAP_FAILED) throwDamaged(label + ": cannot map the weight file " + path.string() + ": " + std::strerror(errno));
        w->data_ = static_cast<const std::byte*>(p);
        w->mapped_ = true;
    }
    w->validateHeader();
    return w;
}

std::shared_ptr<const WeightFile> WeightFile::fromBytes(const std::byte* data, std::size_t size, const std::string& label) {
    std::shared_ptr<WeightFile> w(new WeightFile());
    w->label_ = label;
    w->data_ = data;
    w->size_ = size;
    w->validateHeader();
    return w;
}

WeightFile::~WeightFile() {
    if (mapped_) ::munmap(const_cast<std::byte*>(data_), size_);
}

void WeightFile::validateHeader() {
    if (size_ < kRecordSize)
        throwDamaged(label_ + ": the weight file is truncated (" + std::to_string(size_) + " bytes, the header alone needs 64)");
    count_ = readLE<uint32_t>(data_);
    const uint32_t version = readLE<uint32_t>(data_ + 4);
    if (version != 2) {
        if (version == 1) throwUnsupported(label_ + ": weight file storage version 1 is not supported");
        throwDamaged(label_ + ": the weight file has an unknown storage version " + std::to_string(version));
    }
}

BlobView WeightFile::blob(uint64_t offset) const {
    const std::string where = label_ + ": weight blob at offset " + std::to_string(offset);
    if (offset < kRecordSize || offset > size_ || size_ - offset < kRecordSize)
        throwDamaged(where + " lies outside the " + std::to_string(size_) + "-byte weight file");
    const std::byte* rec = data_ + offset;
    if (readLE<uint32_t>(rec) != kSentinel) throwDamaged(where + " has no valid metadata record");
    BlobView b;
    const uint32_t code = readLE<uint32_t>(rec + 4);
    if (!dtypeFromCode(code, b.dtype)) throwUnsupported(where + " has the unknown data type code " + std::to_string(code));
    b.size = readLE<uint64_t>(rec + 8);
    const uint64_t dataOffset = readLE<uint64_t>(rec + 16);
    b.paddingBits = readLE<uint64_t>(rec + 24);
    if (dataOffset > size_ || b.size > size_ - dataOffset)
        throwDamaged(where + ": its data (" + std::to_string(b.size) + " bytes at " + std::to_string(dataOffset) +
                     ") lies outside the " + std::to_string(size_) + "-byte weight file");
    if (b.paddingBits >= 8 || (b.paddingBits != 0 && dtypeBits(b.dtype) >= 8)) throwDamaged(where + " has an invalid padding size");
    b.data = data_ + dataOffset;
    return b;
}

} // namespace brannowick::ml::runtime
