#include "speech/asr/EncoderFrameView.h"

#include "speech/asr/ASRError.h"
#include "speech/asr/internal/ShapeText.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace brannowick {

namespace {

using asr_internal::fitsInt32;
using asr_internal::shapeList;

} // namespace

EncoderFrameView::EncoderFrameView(const ml::MultiArray& encoderOutput, int64_t validLength, int64_t expectedHiddenSize)
    : hiddenSize(expectedHiddenSize), array(encoderOutput) {
    const auto& shape = encoderOutput.shape();
    if (shape.size() != 3) throw ASRError::processingFailed("Invalid encoder output shape: " + shapeList(shape));
    if (shape[0] != 1) throw ASRError::processingFailed("Unsupported batch dimension: " + std::to_string(shape[0]));
    if (expectedHiddenSize == shape[1]) {
        hiddenAxis = 1;
        timeAxis = 2;
    } else if (expectedHiddenSize == shape[2]) {
        hiddenAxis = 2;
        timeAxis = 1;
    } else {
        throw ASRError::processingFailed("Encoder hidden size mismatch: " + shapeList(shape) + ", expected " +
                                         std::to_string(expectedHiddenSize));
    }
    const auto& strides = encoderOutput.strides();
    timeStride = strides[static_cast<std::size_t>(timeAxis)];
    hiddenStride = strides[static_cast<std::size_t>(hiddenAxis)];
    count = std::min(shape[static_cast<std::size_t>(timeAxis)], validLength);
    if (count < 1) throw ASRError::processingFailed("Encoder output has no frames");
    if (encoderOutput.dataType() != ml::MultiArrayDataType::Float32)
        throw ASRError::processingFailed("Unsupported encoder output type: " + std::string(ml::dataTypeName(encoderOutput.dataType())));
    basePointer = static_cast<const float*>(encoderOutput.rawData());
    timeBaseOffset = 0;

    // Every element a copy may read: frames 0 ..< count, elements 0 ..< H.
    // Computed in 128 bits so hostile strides cannot wrap around.
    using Wide = __int128;
    const Wide lastFrame = static_cast<Wide>(count - 1) * timeStride;
    const Wide lastElement = static_cast<Wide>(hiddenSize - 1) * hiddenStride;
    const Wide lowest = std::min<Wide>(0, lastFrame) + std::min<Wide>(0, lastElement);
    const Wide highest = std::max<Wide>(0, lastFrame) + std::max<Wide>(0, lastElement);
    const Wide first = static_cast<Wide>(encoderOutput.storageOffset() / sizeof(float));
    const Wide available = static_cast<Wide>(encoderOutput.storage().size / sizeof(float));
    if (hiddenSize < 1 || first + lowest < 0 || first + highest >= available)
        throw ASRError::processingFailed("Encoder output frames lie outside its storage: " + shapeList(shape) + " with strides " +
                                         shapeList(strides));
}

void EncoderFrameView::copyFrame(int64_t index, float* destination, int64_t destinationStride) const {
    if (index < 0 || index >= count) throw ASRError::processingFailed("Encoder frame index out of range: " + std::to_string(index));
    const float* frame = basePointer + (index * timeStride + timeBaseOffset);
    if (hiddenStride == 0) throw ASRError::processingFailed("Invalid hidden stride: 0");
    if (!fitsInt32(hiddenSize)) throw ASRError::processingFailed("Hidden size exceeds supported range");
    if (!fitsInt32(hiddenStride)) throw ASRError::processingFailed("Hidden stride exceeds supported range");
    if (!fitsInt32(destinationStride)) throw ASRError::processingFailed("Destination stride exceeds supported range");
    if (hiddenStride == 1 && destinationStride == 1) {
        std::memcpy(destination, frame, static_cast<std::size_t>(hiddenSize) * sizeof(float));
        return;
    }
    for (int64_t h = 0; h < hiddenSize; ++h) destination[h * destinationStride] = frame[h * hiddenStride];
}

} // namespace brannowick
