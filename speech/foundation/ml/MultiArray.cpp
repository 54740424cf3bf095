#include "speech/foundation/ml/MultiArray.h"

#include "speech/foundation/ml/Float16.h"
#include "speech/foundation/ml/MemoryLimit.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace brannowick::ml {

namespace {

constexpr std::size_t kAlignment = 64;

std::string shapeText(const std::vector<int64_t>& shape) {
    std::string out = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (i) out += ", ";
        out += std::to_string(shape[i]);
    }
    return out + "]";
}

bool mulOverflows(int64_t a, int64_t b, int64_t& out) { return __builtin_mul_overflow(a, b, &out); }

} // namespace

std::size_t elementSize(MultiArrayDataType type) {
    switch (type) {
    case MultiArrayDataType::Float16: return 2;
    case MultiArrayDataType::Float32: return 4;
    case MultiArrayDataType::Float64: return 8;
    case MultiArrayDataType::Int32: return 4;
    }
    return 4;
}

std::string_view dataTypeName(MultiArrayDataType type) {
    switch (type) {
    case MultiArrayDataType::Float16: return "Float16";
    case MultiArrayDataType::Float32: return "Float32";
    case MultiArrayDataType::Float64: return "Double";
    case MultiArrayDataType::Int32: return "Int32";
    }
    return "Float32";
}

int dataTypeCode(MultiArrayDataType type) {
    switch (type) {
    case MultiArrayDataType::Float16: return 65552;
    case MultiArrayDataType::Float32: return 65568;
    case MultiArrayDataType::Float64: return 65600;
    case MultiArrayDataType::Int32: return 131104;
    }
    return 65568;
}

ArrayStorage ArrayStorage::allocate(std::size_t size, bool zeroFill) {
    std::size_t rounded = size == 0 ? kAlignment : (size + kAlignment - 1) / kAlignment * kAlignment;
    if (rounded < size || rounded > singleAllocationLimit())
        throw ModelError(ModelError::Kind::allocationFailed, "Array storage of " + std::to_string(size) + " bytes is larger than one buffer may be (" +
                                                                 std::to_string(singleAllocationLimit() >> 20) + " MiB)");
    void* p = std::aligned_alloc(kAlignment, rounded);
    if (!p) throw ModelError(ModelError::Kind::allocationFailed, "Failed to allocate array storage of " + std::to_string(rounded) + " bytes");
    if (zeroFill) std::memset(p, 0, rounded);
    ArrayStorage s;
    s.bytes = std::shared_ptr<std::byte>(static_cast<std::byte*>(p), [](std::byte* b) { std::free(b); });
    s.size = rounded;
    return s;
}

std::vector<int64_t> MultiArray::contiguousStrides(const std::vector<int64_t>& shape) {
    std::vector<int64_t> strides(shape.size(), 1);
    for (std::size_t i = shape.size(); i-- > 1;) {
        int64_t next;
        if (mulOverflows(strides[i], std::max<int64_t>(shape[i], 1), next))
            throw ModelError(ModelError::Kind::invalidShape, "Shape " + shapeText(shape) + " is too large");
        strides[i - 1] = next;
    }
    return strides;
}

namespace {

// Element extent (one past the largest addressed element offset), or -1 when
// the shape has an empty dimension.
int64_t extentOf(const std::vector<int64_t>& shape, const std::vector<int64_t>& strides) {
    int64_t last = 0;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 0) return 0;
        int64_t term;
        if (mulOverflows(shape[i] - 1, strides[i], term) || __builtin_add_overflow(last, term, &last))
            throw ModelError(ModelError::Kind::invalidShape, "Shape " + shapeText(shape) + " is too large");
    }
    return last + 1;
}

void validateShape(const std::vector<int64_t>& shape, const std::vector<int64_t>& strides) {
    if (shape.empty()) throw ModelError(ModelError::Kind::invalidShape, "A multi-array needs at least one dimension");
    if (strides.size() != shape.size())
        throw ModelError(ModelError::Kind::invalidShape,
                         "Strides " + shapeText(strides) + " do not match shape " + shapeText(shape));
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] < 0) throw ModelError(ModelError::Kind::invalidShape, "Negative dimension in shape " + shapeText(shape));
        if (strides[i] < 0) throw ModelError(ModelError::Kind::invalidShape, "Negative stride in " + shapeText(strides));
    }
}

int64_t countOf(const std::vector<int64_t>& shape) {
    int64_t count = 1;
    for (int64_t d : shape)
        if (mulOverflows(count, d, count)) throw ModelError(ModelError::Kind::invalidShape, "Shape " + shapeText(shape) + " is too large");
    return count;
}

} // namespace

MultiArray::MultiArray(std::vector<int64_t> shape, MultiArrayDataType type) {
    auto strides = contiguousStrides(shape);
    *this = withStrides(std::move(shape), type, std::move(strides));
}

MultiArray MultiArray::withStrides(std::vector<int64_t> shape, MultiArrayDataType type, std::vector<int64_t> strides) {
    validateShape(shape, strides);
    const int64_t extent = extentOf(shape, strides);
    int64_t bytes;
    if (mulOverflows(extent, static_cast<int64_t>(elementSize(type)), bytes))
        throw ModelError(ModelError::Kind::invalidShape, "Shape " + shapeText(shape) + " is too large");
    return over(ArrayStorage::allocate(static_cast<std::size_t>(bytes), true), 0, std::move(shape), type, std::move(strides));
}

MultiArray MultiArray::over(ArrayStorage storage, std::size_t byteOffset, std::vector<int64_t> shape,
                            MultiArrayDataType type, std::vector<int64_t> strides) {
    validateShape(shape, strides);
    if (!storage.bytes) throw ModelError(ModelError::Kind::invalidShape, "A multi-array needs storage");
    MultiArray a;
    a.storage_ = std::move(storage);
    a.offset_ = byteOffset;
    a.count_ = countOf(shape);
    a.layout_ = std::make_shared<const Layout>(Layout{std::move(shape), std::move(strides)});
    a.type_ = type;
    a.checkBounds();
    return a;
}

void MultiArray::checkBounds() const {
    const std::size_t esize = elementSize(type_);
    if (offset_ % esize != 0)
        throw ModelError(ModelError::Kind::invalidShape, "Array data offset is not a multiple of its element size");
    const int64_t extent = extentOf(layout_->shape, layout_->strides);
    int64_t bytes;
    if (mulOverflows(extent, static_cast<int64_t>(esize), bytes) || offset_ > storage_.size ||
        static_cast<uint64_t>(bytes) > storage_.size - offset_)
        throw ModelError(ModelError::Kind::invalidShape,
                         "Shape " + shapeText(layout_->shape) + " with strides " + shapeText(layout_->strides) + " at byte " +
                             std::to_string(offset_) + " exceeds the " + std::to_string(storage_.size) + "-byte storage");
}

MultiArray MultiArray::view(int64_t elementOffset, std::vector<int64_t> shape, std::vector<int64_t> strides) const {
    if (isNull()) throw ModelError(ModelError::Kind::invalidShape, "Cannot make a view of an empty array");
    if (elementOffset < 0) throw ModelError(ModelError::Kind::invalidShape, "Negative view offset");
    int64_t byteDelta;
    if (mulOverflows(elementOffset, static_cast<int64_t>(elementSize(type_)), byteDelta))
        throw ModelError(ModelError::Kind::invalidShape, "View offset too large");
    return over(storage_, offset_ + static_cast<std::size_t>(byteDelta), std::move(shape), type_, std::move(strides));
}

const std::shared_ptr<const MultiArray::Layout>& MultiArray::emptyLayout() {
    // Never destroyed: arrays may still be made on pool threads while the
    // process runs its exit handlers.
    static const auto* empty = new std::shared_ptr<const Layout>(std::make_shared<const Layout>());
    return *empty;
}

std::size_t MultiArray::byteLength() const noexcept {
    if (layout_->shape.empty()) return 0;
    return static_cast<std::size_t>(layout_->shape[0] * layout_->strides[0]) * elementSize(type_);
}

bool MultiArray::isContiguous() const noexcept {
    if (layout_->shape.empty()) return true;
    int64_t expected = 1;
    for (std::size_t i = layout_->shape.size(); i-- > 0;) {
        if (layout_->shape[i] != 1 && layout_->strides[i] != expected) return false;
        expected *= layout_->shape[i];
    }
    return true;
}

template <> float* MultiArray::data<float>() const {
    if (type_ != MultiArrayDataType::Float32) throw ModelError(ModelError::Kind::typeMismatch, "Array is " + std::string(dataTypeName(type_)) + ", not Float32");
    return static_cast<float*>(rawData());
}
template <> double* MultiArray::data<double>() const {
    if (type_ != MultiArrayDataType::Float64) throw ModelError(ModelError::Kind::typeMismatch, "Array is " + std::string(dataTypeName(type_)) + ", not Double");
    return static_cast<double*>(rawData());
}
template <> int32_t* MultiArray::data<int32_t>() const {
    if (type_ != MultiArrayDataType::Int32) throw ModelError(ModelError::Kind::typeMismatch, "Array is " + std::string(dataTypeName(type_)) + ", not Int32");
    return static_cast<int32_t*>(rawData());
}
template <> uint16_t* MultiArray::data<uint16_t>() const {
    if (type_ != MultiArrayDataType::Float16) throw ModelError(ModelError::Kind::typeMismatch, "Array is " + std::string(dataTypeName(type_)) + ", not Float16");
    return static_cast<uint16_t*>(rawData());
}

int64_t MultiArray::offsetOf(int64_t linearIndex) const {
    if (linearIndex < 0 || linearIndex >= count_)
        throw ModelError(ModelError::Kind::invalidShape,
                         "Index " + std::to_string(linearIndex) + " outside an array of " + std::to_string(count_) + " elements");
    int64_t offset = 0;
    for (std::size_t i = layout_->shape.size(); i-- > 0;) {
        offset += (linearIndex % layout_->shape[i]) * layout_->strides[i];
        linearIndex /= layout_->shape[i];
    }
    return offset;
}

double MultiArray::readAt(int64_t e) const {
    const std::byte* base = storage_.bytes.get() + offset_;
    switch (type_) {
    case MultiArrayDataType::Float16: { uint16_t v; std::memcpy(&v, base + e * 2, 2); return halfToFloat(v); }
    case MultiArrayDataType::Float32: { float v; std::memcpy(&v, base + e * 4, 4); return v; }
    case MultiArrayDataType::Float64: { double v; std::memcpy(&v, base + e * 8, 8); return v; }
    case MultiArrayDataType::Int32: { int32_t v; std::memcpy(&v, base + e * 4, 4); return v; }
    }
    return 0;
}

void MultiArray::writeAt(int64_t e, double value) const {
    std::byte* base = storage_.bytes.get() + offset_;
    switch (type_) {
    case MultiArrayDataType::Float16: { uint16_t v = floatToHalf(static_cast<float>(value)); std::memcpy(base + e * 2, &v, 2); return; }
    case MultiArrayDataType::Float32: { float v = static_cast<float>(value); std::memcpy(base + e * 4, &v, 4); return; }
    case MultiArrayDataType::Float64: std::memcpy(base + e * 8, &value, 8); return;
    case MultiArrayDataType::Int32: {
        // Saturate instead of invoking undefined behaviour on out-of-range values.
        int32_t v;
        if (!(value == value)) v = 0;
        else if (value >= 2147483647.0) v = std::numeric_limits<int32_t>::max();
        else if (value <= -2147483648.0) v = std::numeric_limits<int32_t>::min();
        else v = static_cast<int32_t>(value);
        std::memcpy(base + e * 4, &v, 4);
        return;
    }
    }
}

double MultiArray::value(int64_t linearIndex) const { return readAt(offsetOf(linearIndex)); }
void MultiArray::setValue(int64_t linearIndex, double value) const { writeAt(offsetOf(linearIndex), value); }

double MultiArray::valueAt(std::span<const int64_t> index) const {
    if (index.size() != layout_->shape.size()) throw ModelError(ModelError::Kind::invalidShape, "Index rank does not match the array's rank");
    int64_t offset = 0;
    for (std::size_t i = 0; i < index.size(); ++i) {
        if (index[i] < 0 || index[i] >= layout_->shape[i]) throw ModelError(ModelError::Kind::invalidShape, "Index outside the array");
        offset += index[i] * layout_->strides[i];
    }
    return readAt(offset);
}

std::string MultiArray::description() const {
    std::string out = "MultiArray (" + std::string(dataTypeName(type_));
    for (std::size_t i = 0; i < layout_->shape.size(); ++i) out += (i ? " × " : " ") + std::to_string(layout_->shape[i]);
    return out + ")";
}

} // namespace brannowick::ml
