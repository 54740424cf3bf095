#pragma once
// The runtime's value: a dense row-major tensor. Floating-point values of any
// width are held as 32-bit floats (half-precision weights are widened once at
// load), integers and booleans as 32-bit integers, strings as strings. The
// declared element type is kept so that outputs and compressed-weight
// decoders know what the program meant.
//
// Thread-safety: thread-compatible value type.

#include "speech/foundation/ml/MemoryLimit.h"
#include "speech/foundation/ml/runtime/Types.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace brannowick::ml::runtime {

enum class Storage { real, integer, text };

// Half-precision bits of a constant weight that came from the model as fp16,
// made on first use by a matrix-vector product: one decoder step reads every
// weight once, and half the bytes means half the memory traffic.
struct HalfCopy {
    std::once_flag once;
    std::vector<uint16_t> bits;
};

struct PackedMatrix;

inline Storage storageOf(DType t) {
    if (t == DType::string) return Storage::text;
    return isFloat(t) ? Storage::real : Storage::integer;
}

std::string shapeText(std::span<const int64_t> shape);

inline std::size_t elementBytes(Storage storage) {
    switch (storage) {
    case Storage::real: return sizeof(float);
    case Storage::integer: return sizeof(int32_t);
    case Storage::text: return sizeof(std::string);
    }
    return sizeof(std::string);
}

struct Tensor {
    static constexpr int64_t kMaxElements = int64_t{1} << 32;
    DType dtype = DType::fp32;
    std::vector<int64_t> shape; // empty: a scalar
    std::vector<float> f;       // real storage
    std::vector<int32_t> i;     // integer and boolean storage
    std::vector<std::string> s; // text storage
    std::shared_ptr<HalfCopy> half; // constants declared fp16 only
    // A constant only ever used as the weight of linear layers or ungrouped
    // convolutions is laid out for the matrix kernel at load instead; `f` is
    // then empty.
    std::shared_ptr<const PackedMatrix> packed;

    Storage storage() const { return storageOf(dtype); }
    int64_t count() const {
        int64_t n = 1;
        for (int64_t d : shape) n *= d;
        return n;
    }
    int64_t rank() const { return static_cast<int64_t>(shape.size()); }

    // Sets type and shape and sizes the storage, keeping its capacity so a
    // prediction that repeats the shapes of the last one does not allocate.
    // Throws ModelError(predictionFailed) for a negative or oversized shape
    // and ModelError(allocationFailed) for one larger than a single buffer may
    // be (a hostile program must not ask for unbounded memory).
    void reset(DType type, std::span<const int64_t> newShape) {
        int64_t total = 1;
        for (int64_t d : newShape)
            if (d < 0 || __builtin_mul_overflow(total, d, &total) || total > kMaxElements)
                throw ModelError(ModelError::Kind::predictionFailed, "A tensor of shape " + shapeText(newShape) + " is too large or invalid");
        if (!withinAllocationLimit(total, elementBytes(storageOf(type))))
            throw ModelError(ModelError::Kind::allocationFailed, "A tensor of shape " + shapeText(newShape) + " needs more memory than one buffer may take (" +
                                                                     std::to_string(singleAllocationLimit() >> 20) + " MiB)");
        dtype = type;
        shape.assign(newShape.begin(), newShape.end());
        const auto n = static_cast<std::size_t>(total);
        switch (storageOf(type)) {
        case Storage::real: f.resize(n); break;
        case Storage::integer: i.resize(n); break;
        case Storage::text: s.resize(n); break;
        }
#ifndef NDEBUG
        // Buffers are reused between values and predictions: in checked
        // builds a kernel that reads its output before writing it sees
        // poison rather than a plausible zero.
        if (storageOf(type) == Storage::real) std::fill(f.begin(), f.end(), std::numeric_limits<float>::quiet_NaN());
        if (storageOf(type) == Storage::integer) std::fill(i.begin(), i.end(), int32_t{-0x5a5a5a5b});
#endif
    }
    void reset(DType type, std::initializer_list<int64_t> newShape) {
        reset(type, std::span<const int64_t>(newShape.begin(), newShape.size()));
    }

    // Element as double, whatever the storage.
    double at(int64_t k) const {
        return storage() == Storage::real ? static_cast<double>(f[static_cast<std::size_t>(k)]) : i[static_cast<std::size_t>(k)];
    }
};

} // namespace brannowick::ml::runtime
