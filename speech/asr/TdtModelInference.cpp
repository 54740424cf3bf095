#include "speech/asr/TdtModelInference.h"

#include "speech/asr/ASRError.h"
#include "speech/asr/internal/ShapeText.h"
#include "speech/asr/TdtDecoderState.h"
#include "speech/foundation/ANEMemoryUtils.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace brannowick {

using ml::MultiArray;
using ml::MultiArrayDataType;

namespace {

using asr_internal::fitsInt32;
using asr_internal::shapeList;

// The multi-array under `name`, or none (missing, or not a multi-array).
std::optional<MultiArray> optionalArray(const ml::FeatureProvider& result, const std::string& name) {
    auto value = result.featureValue(name);
    if (!value || value->type() != ml::FeatureType::MultiArray) return std::nullopt;
    return value->multiArrayValue();
}

// Whether `count` elements of `elementBytes` each, read contiguously from the
// array's data pointer, stay inside its storage.
bool contiguousReadFits(const MultiArray& a, int64_t count, std::size_t elementBytes) {
    if (a.isNull() || count < 0) return false;
    const std::size_t available = a.storage().size - a.storageOffset();
    return static_cast<unsigned __int128>(count) * elementBytes <= available;
}

constexpr int kDecoderHidden = TdtDecoderState::kHiddenSize;

} // namespace

ReusableJointInputProvider::ReusableJointInputProvider(MultiArray encoderStepArray, MultiArray decoderStepArray)
    : encoderStep(std::move(encoderStepArray)), decoderStep(std::move(decoderStepArray)) {}

std::set<std::string> ReusableJointInputProvider::featureNames() const { return {"decoder_step", "encoder_step"}; }

std::optional<ml::FeatureValue> ReusableJointInputProvider::featureValue(const std::string& name) const {
    if (name == "encoder_step") return ml::FeatureValue::fromMultiArray(encoderStep);
    if (name == "decoder_step") return ml::FeatureValue::fromMultiArray(decoderStep);
    return std::nullopt;
}

MultiArray requireMultiArray(const ml::FeatureProvider& result, const std::string& name, const std::string& message) {
    auto array = optionalArray(result, name);
    if (!array) throw ASRError::processingFailed(message);
    return *array;
}

JointDecision TdtModelInference::runJointDecision(const EncoderFrameView& view, int64_t frame, const ml::Model& joint,
                                                  float* encoderStepPointer, int64_t encoderStepStride,
                                                  const ReusableJointInputProvider& provider, const MultiArray& tokenIdBacking,
                                                  const MultiArray& probabilityBacking, const MultiArray& durationBacking,
                                                  bool includeTopK, ml::PredictionOptions& options) {
    view.copyFrame(frame, encoderStepPointer, encoderStepStride);
    // Assigning existing keys reuses the map's nodes: no allocation after the first step.
    options.outputBackings["token_id"] = tokenIdBacking;
    options.outputBackings["token_prob"] = probabilityBacking;
    options.outputBackings["duration"] = durationBacking;
    const auto result = joint.prediction(provider, options);

    const auto tokenId = optionalArray(*result, "token_id");
    if (!tokenId) throw ASRError::processingFailed("Joint decision output missing token_id");
    const auto probability = optionalArray(*result, "token_prob");
    if (!probability) throw ASRError::processingFailed("Joint decision output missing token_prob");
    const auto duration = optionalArray(*result, "duration");
    if (!duration) throw ASRError::processingFailed("Joint decision output missing duration");
    if (tokenId->count() != 1 || probability->count() != 1 || duration->count() != 1)
        throw ASRError::processingFailed("Joint decision returned unexpected tensor shapes");

    JointDecision decision;
    // value() reads through the array's own type and strides, inside its
    // storage; an id or class that is no integer is refused, not cast.
    auto integer = [](double v, const char* what) {
        if (!(v >= INT32_MIN && v <= INT32_MAX) || v != std::floor(v))
            throw ASRError::processingFailed(std::string("Joint decision returned an invalid ") + what);
        return static_cast<int>(v);
    };
    decision.token = integer(tokenId->value(0), "token_id");
    decision.probability = static_cast<float>(probability->value(0));
    decision.durationBin = integer(duration->value(0), "duration");
    if (includeTopK) {
        auto ids = readInt32Output(*result, "top_k_ids");
        auto logits = readFloat32Output(*result, "top_k_logits");
        if (ids.has_value() != logits.has_value())
            throw ASRError::processingFailed("Joint decision top-K outputs must be present as a pair (top_k_ids + top_k_logits)");
        if (ids && ids->size() != logits->size())
            throw ASRError::processingFailed("Joint decision top-K length mismatch: " + std::to_string(ids->size()) + " vs " +
                                             std::to_string(logits->size()));
        decision.topKIds = std::move(ids);
        decision.topKLogits = std::move(logits);
    }
    return decision;
}

MultiArray TdtModelInference::prepareDecoderStep(const MultiArray& projection, std::optional<MultiArray> destination) {
    const auto& shape = projection.shape();
    if (shape.size() != 3) throw ASRError::processingFailed("Invalid decoder projection rank: " + shapeList(shape));
    if (shape[0] != 1) throw ASRError::processingFailed("Unsupported decoder batch dimension: " + std::to_string(shape[0]));
    if (projection.dataType() != MultiArrayDataType::Float32)
        throw ASRError::processingFailed("Unsupported decoder projection type: " + std::string(ml::dataTypeName(projection.dataType())));
    int hiddenAxis, timeAxis;
    if (shape[2] == kDecoderHidden) {
        hiddenAxis = 2;
        timeAxis = 1;
    } else if (shape[1] == kDecoderHidden) {
        hiddenAxis = 1;
        timeAxis = 2;
    } else {
        throw ASRError::processingFailed("Decoder projection hidden size mismatch: " + shapeList(shape));
    }
    if (shape[static_cast<std::size_t>(timeAxis)] != 1)
        throw ASRError::processingFailed("Decoder projection time axis must be 1: " + shapeList(shape));
    MultiArray target;
    if (destination) {
        const auto& d = destination->shape();
        if (destination->dataType() != MultiArrayDataType::Float32 || d != std::vector<int64_t>{1, kDecoderHidden, 1}) {
            std::string dims;
            for (std::size_t k = 0; k < d.size(); ++k) dims += (k ? "x" : "") + std::to_string(d[k]);
            throw ASRError::processingFailed("Prepared decoder step shape mismatch: " + dims);
        }
        target = std::move(*destination);
    } else {
        target = ANEMemoryUtils::createAlignedArray({1, kDecoderHidden, 1}, MultiArrayDataType::Float32, true);
    }
    const int64_t destinationStride = target.strides()[1];
    const int64_t sourceStride = projection.strides()[static_cast<std::size_t>(hiddenAxis)];
    if (!fitsInt32(destinationStride)) throw ASRError::processingFailed("Decoder destination stride exceeds supported range");
    if (!fitsInt32(sourceStride)) throw ASRError::processingFailed("Decoder projection stride exceeds supported range");
    // Both arrays passed their own bounds checks when made, so 640 strided
    // reads and writes stay inside them.
    const float* src = static_cast<const float*>(projection.rawData());
    float* dst = static_cast<float*>(target.rawData());
    for (int64_t h = 0; h < kDecoderHidden; ++h) dst[h * destinationStride] = src[h * sourceStride];
    return target;
}

namespace {

// All `count` elements of a named output of type `type`, read contiguously.
template <class T, class Out>
std::optional<std::vector<Out>> readOutput(const ml::FeatureProvider& result, const std::string& name, MultiArrayDataType type,
                                           const char* typeName) {
    auto array = optionalArray(result, name);
    if (!array) return std::nullopt;
    if (array->dataType() != type)
        throw ASRError::processingFailed(std::string("Expected ") + typeName + " for " + name + ", got " +
                                         std::to_string(ml::dataTypeCode(array->dataType())));
    if (!contiguousReadFits(*array, array->count(), sizeof(T)))
        throw ASRError::processingFailed("Output " + name + " is smaller than its element count");
    const auto* p = static_cast<const T*>(array->rawData());
    return std::vector<Out>(p, p + array->count());
}

} // namespace

std::optional<std::vector<int>> TdtModelInference::readInt32Output(const ml::FeatureProvider& result, const std::string& name) {
    return readOutput<int32_t, int>(result, name, MultiArrayDataType::Int32, "Int32");
}

std::optional<std::vector<float>> TdtModelInference::readFloat32Output(const ml::FeatureProvider& result, const std::string& name) {
    return readOutput<float, float>(result, name, MultiArrayDataType::Float32, "Float32");
}

} // namespace brannowick
