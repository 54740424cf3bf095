#pragma once
// A typed N-dimensional array with explicit strides, the unit of data every
// model takes and returns. Storage is shared: copying a MultiArray copies the
// handle, not the elements, and a view made over another array keeps that
// array's storage alive (a view never dangles).
//
//   MultiArray input({1, 80, 3000}, MultiArrayDataType::Float32); // zero-filled
//   input.data<float>()[0] = 1.0f;
//   MultiArray row = input.view(80 * 3000 - 3000, {3000}, {1});
//
// Shapes and strides are in elements, row-major unless strides say otherwise.
// Every constructor checks that all addressed elements lie inside the storage
// and throws ModelError(invalidShape) otherwise.
//
// Thread-safety: thread-compatible. Handles sharing storage see each other's
// writes; callers must not write one storage from two threads at once.

#include "speech/foundation/ml/ModelError.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brannowick::ml {

enum class MultiArrayDataType { Float16, Float32, Float64, Int32 };

// Bytes per element: 2, 4, 8, 4.
std::size_t elementSize(MultiArrayDataType type);
// "Float16", "Float32", "Double", "Int32".
std::string_view dataTypeName(MultiArrayDataType type);
// The numeric type code the platform's model files and messages use:
// Float16 65552, Float32 65568, Double 65600, Int32 131104.
int dataTypeCode(MultiArrayDataType type);

// Shared raw storage: 64-byte aligned, released when the last handle goes.
struct ArrayStorage {
    std::shared_ptr<std::byte> bytes;
    std::size_t size = 0; // bytes

    // Allocates `size` bytes (rounded up to 64, at least 64) aligned to 64.
    // Throws ModelError(allocationFailed) when memory is not available.
    static ArrayStorage allocate(std::size_t size, bool zeroFill);
};

class MultiArray {
public:
    // An array with no elements and no storage; `isNull()` is true.
    MultiArray() = default;

    // A contiguous row-major array, zero-filled.
    MultiArray(std::vector<int64_t> shape, MultiArrayDataType type);

    // A new array with the given strides over fresh zero-filled storage large
    // enough for every addressed element.
    static MultiArray withStrides(std::vector<int64_t> shape, MultiArrayDataType type,
                                  std::vector<int64_t> strides);

    // An array over existing storage, starting `byteOffset` bytes in. Throws
    // ModelError(invalidShape) when an addressed element lies outside it.
    static MultiArray over(ArrayStorage storage, std::size_t byteOffset, std::vector<int64_t> shape,
                           MultiArrayDataType type, std::vector<int64_t> strides);

    // A view sharing this array's storage, starting `elementOffset` elements
    // after this array's first element. Bounds are checked against the storage.
    MultiArray view(int64_t elementOffset, std::vector<int64_t> shape,
                    std::vector<int64_t> strides) const;

    bool isNull() const noexcept { return storage_.bytes == nullptr; }
    const std::vector<int64_t>& shape() const noexcept { return layout_->shape; }
    const std::vector<int64_t>& strides() const noexcept { return layout_->strides; }
    MultiArrayDataType dataType() const noexcept { return type_; }
    // Product of the shape (0 for a null array).
    int64_t count() const noexcept { return count_; }
    // Bytes spanned from the first element: shape[0] x strides[0] x element size.
    std::size_t byteLength() const noexcept;
    // Contiguous row-major layout (no padding between elements).
    bool isContiguous() const noexcept;

    void* rawData() const noexcept { return storage_.bytes.get() + offset_; }
    const ArrayStorage& storage() const noexcept { return storage_; }
    std::size_t storageOffset() const noexcept { return offset_; }

    // Typed pointer to the first element; throws ModelError(typeMismatch) when
    // T does not match the data type (uint16_t for Float16).
    template <class T> T* data() const;

    // Element access by linear (row-major) index or by multi-index, through
    // the strides. Values pass through double; Float16 is converted.
    double value(int64_t linearIndex) const;
    void setValue(int64_t linearIndex, double value) const;
    double valueAt(std::span<const int64_t> index) const;
    // Storage offset in elements of a linear index.
    int64_t offsetOf(int64_t linearIndex) const;

    // Row-major strides of a shape without padding.
    static std::vector<int64_t> contiguousStrides(const std::vector<int64_t>& shape);
    std::string description() const; // "MultiArray (Float32 1 × 10)"

private:
    void checkBounds() const;
    double readAt(int64_t elementOffset) const;
    void writeAt(int64_t elementOffset, double value) const;

    // Shape and strides are shared between copies of a handle, so copying a
    // MultiArray (for example out of a pool) never allocates.
    struct Layout {
        std::vector<int64_t> shape;
        std::vector<int64_t> strides;
    };
    static const std::shared_ptr<const Layout>& emptyLayout();

    ArrayStorage storage_;
    std::size_t offset_ = 0; // bytes
    std::shared_ptr<const Layout> layout_ = emptyLayout();
    MultiArrayDataType type_ = MultiArrayDataType::Float32;
    int64_t count_ = 0;
};

template <> float* MultiArray::data<float>() const;
template <> double* MultiArray::data<double>() const;
template <> int32_t* MultiArray::data<int32_t>() const;
template <> uint16_t* MultiArray::data<uint16_t>() const;

} // namespace brannowick::ml
