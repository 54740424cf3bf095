#include "speech/foundation/ANEMemoryUtils.h"

#include "speech/foundation/ml/Float16.h"

#include <atomic>
#include <cstring>

namespace brannowick::ANEMemoryUtils {

using ml::ModelError;

namespace {
const char* kindText(ANEMemoryError::Kind kind) {
    switch (kind) {
    case ANEMemoryError::Kind::allocationFailed: return "ANE-aligned allocation failed";
    case ANEMemoryError::Kind::invalidShape: return "Invalid shape for an ANE-aligned array";
    case ANEMemoryError::Kind::unsupportedDataType: return "Unsupported data type";
    }
    return "ANE memory error";
}

int64_t elementExtent(const std::vector<int64_t>& shape, const std::vector<int64_t>& strides) {
    if (shape.empty()) return 0;
    int64_t out;
    if (__builtin_mul_overflow(shape[0], strides[0], &out)) throw ANEMemoryError(ANEMemoryError::Kind::invalidShape);
    return out;
}
} // namespace

namespace {
std::atomic<AllocationHook> gAllocationHook{nullptr};
}

void setAllocationHook(AllocationHook hook) { gAllocationHook.store(hook); }

ANEMemoryError::ANEMemoryError(Kind kind) : std::runtime_error(kindText(kind)), kind_(kind) {}

std::size_t elementSize(MultiArrayDataType type) {
    switch (type) {
    case MultiArrayDataType::Float16: return 2;
    case MultiArrayDataType::Float64: return 8;
    case MultiArrayDataType::Float32:
    case MultiArrayDataType::Int32: return 4;
    }
    return 4;
}

std::vector<int64_t> optimalStrides(const std::vector<int64_t>& shape) {
    std::vector<int64_t> strides(shape.size(), 1);
    if (shape.size() < 2) return strides;
    const int64_t inner = shape.back();
    const int64_t padded = (inner + aneTileSize - 1) / aneTileSize * aneTileSize;
    strides[shape.size() - 2] = padded;
    for (std::size_t i = shape.size() - 2; i-- > 0;)
        if (__builtin_mul_overflow(strides[i + 1], shape[i + 1], &strides[i])) throw ANEMemoryError(ANEMemoryError::Kind::invalidShape);
    return strides;
}

MultiArray createAlignedArray(const std::vector<int64_t>& shape, MultiArrayDataType type, bool zeroClear) {
    for (int64_t d : shape)
        if (d < 0) throw ModelError(ModelError::Kind::invalidShape, "Negative dimension in an aligned array shape");
    const auto strides = optimalStrides(shape);
    const int64_t extent = elementExtent(shape, strides);
    int64_t bytes;
    if (__builtin_mul_overflow(extent, static_cast<int64_t>(ANEMemoryUtils::elementSize(type)), &bytes))
        throw ANEMemoryError(ANEMemoryError::Kind::allocationFailed);
    if (const auto hook = gAllocationHook.load(); hook && !hook(static_cast<std::size_t>(bytes)))
        throw ANEMemoryError(ANEMemoryError::Kind::allocationFailed);
    ml::ArrayStorage storage;
    try {
        storage = ml::ArrayStorage::allocate(static_cast<std::size_t>(bytes), zeroClear);
    } catch (const ModelError&) {
        throw ANEMemoryError(ANEMemoryError::Kind::allocationFailed);
    }
    return MultiArray::over(std::move(storage), 0, shape, type, strides);
}

MultiArray makeView(const MultiArray& source, int64_t offset, const std::vector<int64_t>& shape,
                    std::optional<std::vector<int64_t>> strides) {
    auto s = strides ? *strides : optimalStrides(shape);
    if (s.size() != shape.size() || offset < 0) throw ANEMemoryError(ANEMemoryError::Kind::invalidShape);
    const int64_t needed = elementExtent(shape, s);
    const int64_t available = elementExtent(source.shape(), source.strides());
    if (available < offset + needed) throw ANEMemoryError(ANEMemoryError::Kind::invalidShape);
    try {
        return source.view(offset, shape, std::move(s));
    } catch (const ModelError& e) {
        if (e.kind() == ModelError::Kind::invalidShape) throw ANEMemoryError(ANEMemoryError::Kind::invalidShape);
        throw;
    }
}

MultiArray convertToFloat16(const MultiArray& source) {
    if (source.dataType() != MultiArrayDataType::Float32) throw ANEMemoryError(ANEMemoryError::Kind::unsupportedDataType);
    MultiArray out = createAlignedArray(source.shape(), MultiArrayDataType::Float16, false);
    const float* in = source.data<float>();
    uint16_t* dst = out.data<uint16_t>();
    // Element by element through both layouts, so padded rows keep their
    // index correspondence.
    for (int64_t i = 0; i < source.count(); ++i) dst[out.offsetOf(i)] = ml::floatToHalf(in[source.offsetOf(i)]);
    return out;
}

void copyArray(const MultiArray& source, const MultiArray& destination) {
    if (source.shape().empty()) return;
    if (source.shape() != destination.shape() || source.dataType() != destination.dataType() ||
        source.strides().back() != 1 || destination.strides().back() != 1)
        throw ANEMemoryError(ANEMemoryError::Kind::invalidShape);
    const std::size_t e = ANEMemoryUtils::elementSize(source.dataType());
    auto* dst = static_cast<std::byte*>(destination.rawData());
    const auto* src = static_cast<const std::byte*>(source.rawData());
    auto fits = [](const MultiArray& a, std::size_t bytes) { return bytes <= a.storage().size - a.storageOffset(); };
    const auto& shape = source.shape();
    if (source.strides() == destination.strides()) {
        const std::size_t block = static_cast<std::size_t>(shape[0] * source.strides()[0]) * e;
        if (fits(source, block) && fits(destination, block)) {
            std::memmove(dst, src, block);
            return;
        }
    }
    if (shape.size() == 1) {
        std::memmove(dst, src, static_cast<std::size_t>(shape[0]) * e);
        return;
    }
    const std::size_t rank = shape.size();
    const std::size_t rowBytes = static_cast<std::size_t>(shape.back()) * e;
    std::vector<int64_t> index(rank - 1, 0);
    for (int64_t d : shape)
        if (d == 0) return;
    for (;;) {
        int64_t so = 0, d0 = 0;
        for (std::size_t i = 0; i + 1 < rank; ++i) {
            so += index[i] * source.strides()[i];
            d0 += index[i] * destination.strides()[i];
        }
        std::memmove(dst + d0 * e, src + so * e, rowBytes);
        std::size_t k = rank - 1;
        while (k-- > 0) {
            if (++index[k] < shape[k]) break;
            index[k] = 0;
            if (k == 0) return;
        }
    }
}

} // namespace brannowick::ANEMemoryUtils
