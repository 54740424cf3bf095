#include "speech/foundation/ml/FeatureValue.h"

namespace brannowick::ml {

std::string_view featureTypeName(FeatureType type) {
    switch (type) {
    case FeatureType::Invalid: return "Invalid";
    case FeatureType::Int64: return "Int64";
    case FeatureType::Double: return "Double";
    case FeatureType::String: return "String";
    case FeatureType::MultiArray: return "MultiArray";
    case FeatureType::State: return "State";
    }
    return "Invalid";
}

FeatureType FeatureValue::type() const noexcept {
    switch (value_.index()) {
    case 1: return FeatureType::Int64;
    case 2: return FeatureType::Double;
    case 3: return FeatureType::String;
    case 4: return FeatureType::MultiArray;
    default: return FeatureType::Invalid;
    }
}

namespace {
[[noreturn]] void mismatch(FeatureType have, FeatureType want) {
    throw ModelError(ModelError::Kind::typeMismatch, "Feature value is " + std::string(featureTypeName(have)) + ", not " +
                                                         std::string(featureTypeName(want)));
}
} // namespace

MultiArray FeatureValue::multiArrayValue() const {
    if (auto* p = std::get_if<MultiArray>(&value_)) return *p;
    mismatch(type(), FeatureType::MultiArray);
}
int64_t FeatureValue::int64Value() const {
    if (auto* p = std::get_if<int64_t>(&value_)) return *p;
    mismatch(type(), FeatureType::Int64);
}
double FeatureValue::doubleValue() const {
    if (auto* p = std::get_if<double>(&value_)) return *p;
    mismatch(type(), FeatureType::Double);
}
std::string FeatureValue::stringValue() const {
    if (auto* p = std::get_if<std::string>(&value_)) return *p;
    mismatch(type(), FeatureType::String);
}

} // namespace brannowick::ml
