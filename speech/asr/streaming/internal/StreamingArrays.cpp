#include "speech/asr/streaming/internal/StreamingArrays.h"

#include "speech/asr/ASRError.h"

#include <cmath>
#include <limits>

namespace brannowick::streaming {

std::optional<ml::MultiArray> multiArrayOutput(const ml::FeatureProvider& output, const std::string& name) {
    const auto value = output.featureValue(name);
    if (!value || value->type() != ml::FeatureType::MultiArray) return std::nullopt;
    ml::MultiArray array = value->multiArrayValue();
    if (array.isNull()) return std::nullopt;
    return array;
}

void requireFloatRank3(const ml::MultiArray& array, const std::string& name) {
    const bool floating = array.dataType() == ml::MultiArrayDataType::Float32 || array.dataType() == ml::MultiArrayDataType::Float16;
    if (array.shape().size() != 3 || !floating || array.shape()[0] < 1)
        throw ASRError::processingFailed("Unexpected " + name + " output: " + array.description());
}

ml::MultiArray frameColumn(const ml::MultiArray& array, int64_t t) {
    requireFloatRank3(array, "encoder");
    const int64_t depth = array.shape()[1];
    if (t < 0 || t >= array.shape()[2]) throw ASRError::processingFailed("Frame " + std::to_string(t) + " outside " + array.description());
    ml::MultiArray column({1, depth, 1}, ml::MultiArrayDataType::Float32);
    float* out = column.data<float>();
    const auto& strides = array.strides();
    if (array.dataType() == ml::MultiArrayDataType::Float32) {
        const float* in = array.data<float>();
        for (int64_t i = 0; i < depth; ++i) out[i] = in[i * strides[1] + t * strides[2]];
    } else {
        for (int64_t i = 0; i < depth; ++i) {
            const int64_t index[3] = {0, i, t};
            out[i] = static_cast<float>(array.valueAt(index));
        }
    }
    return column;
}

int firstInt(const ml::MultiArray& array, const std::string& name) {
    if (array.count() < 1) throw ASRError::processingFailed("Empty " + name + " output");
    const double value = array.value(0);
    if (!std::isfinite(value) || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw ASRError::processingFailed("Invalid " + name + " value");
    return static_cast<int>(value);
}

} // namespace brannowick::streaming
