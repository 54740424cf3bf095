#pragma once
// Multi-arrays laid out for fast model input: 64-byte aligned storage whose
// innermost rows are padded to a multiple of 16 elements, views over existing
// arrays, copies and half-precision conversion.
//
//   auto state = ANEMemoryUtils::createAlignedArray({1, 640, 1}, MultiArrayDataType::Float32, true);
//   // strides [10240, 16, 1], 40960 bytes
//
// Views share ownership of their source's storage, so a view never outlives
// the memory it reads. Thread-safety: stateless functions; the arrays they
// return are thread-compatible.

#include "speech/foundation/ml/MultiArray.h"

#include <optional>
#include <stdexcept>
#include <vector>

namespace brannowick::ANEMemoryUtils {

using ml::MultiArray;
using ml::MultiArrayDataType;

inline constexpr int aneAlignment = 64;  // bytes
inline constexpr int aneTileSize = 16;   // elements

class ANEMemoryError : public std::runtime_error {
public:
    enum class Kind { allocationFailed, invalidShape, unsupportedDataType };
    explicit ANEMemoryError(Kind kind);
    Kind kind() const noexcept { return kind_; }
    bool operator==(const ANEMemoryError& o) const noexcept { return kind_ == o.kind_; }

private:
    Kind kind_;
};

// 2 bytes for Float16, 8 for Double, 4 otherwise.
std::size_t elementSize(MultiArrayDataType type);

// Row-major strides with the innermost dimension padded to 16 elements
// (one-dimensional shapes are never padded).
std::vector<int64_t> optimalStrides(const std::vector<int64_t>& shape);

// Throws ANEMemoryError(allocationFailed), or ml::ModelError for a shape no
// array can have (no dimensions, a negative dimension).
// Tests: while a hook is set, it is asked before every allocation of
// createAlignedArray (with the byte count) and a false answer fails it with
// allocationFailed, as if the memory were not there. Null removes the hook.
using AllocationHook = bool (*)(std::size_t bytes);
void setAllocationHook(AllocationHook hook);

MultiArray createAlignedArray(const std::vector<int64_t>& shape, MultiArrayDataType type, bool zeroClear);

// A view of `shape` starting `offset` elements into `source`, with the given
// or the optimal strides. Throws ANEMemoryError(invalidShape) when it does not
// fit inside the source.
MultiArray makeView(const MultiArray& source, int64_t offset, const std::vector<int64_t>& shape,
                    std::optional<std::vector<int64_t>> strides = std::nullopt);

// A Float16 copy of a Float32 array (element by element); other types throw
// ANEMemoryError(unsupportedDataType).
MultiArray convertToFloat16(const MultiArray& source);

// Copies every element. Shapes and data types must be equal and both
// innermost strides 1; otherwise ANEMemoryError(invalidShape), nothing written.
void copyArray(const MultiArray& source, const MultiArray& destination);

} // namespace brannowick::ANEMemoryUtils
