#pragma once
// One named input or output of a model: a multi-array, an integer, a double
// or a string. Multi-array values share the array's storage (no copy).
//
// Thread-safety: immutable value type (the array it holds is shared).

#include "speech/foundation/ml/MultiArray.h"

#include <cstdint>
#include <string>
#include <variant>

namespace brannowick::ml {

enum class FeatureType { Invalid, Int64, Double, String, MultiArray, State };

std::string_view featureTypeName(FeatureType type);

class FeatureValue {
public:
    FeatureValue() = default;
    static FeatureValue fromMultiArray(MultiArray array) { return FeatureValue(std::move(array)); }
    static FeatureValue fromInt64(int64_t v) { return FeatureValue(v); }
    static FeatureValue fromDouble(double v) { return FeatureValue(v); }
    static FeatureValue fromString(std::string v) { return FeatureValue(std::move(v)); }

    FeatureType type() const noexcept;
    // Each accessor throws ModelError(typeMismatch) for a value of another type.
    // They return by value (an array is a cheap shared handle) so that
    // `provider.featureValue(name)->multiArrayValue()` never dangles.
    MultiArray multiArrayValue() const;
    int64_t int64Value() const;
    double doubleValue() const;
    std::string stringValue() const;

private:
    template <class T> explicit FeatureValue(T v) : value_(std::move(v)) {}
    std::variant<std::monostate, int64_t, double, std::string, MultiArray> value_;
};

} // namespace brannowick::ml
