#pragma once
// A checked, read-only view of an encoder output ([1, H, T] or [1, T, H],
// Float32) that copies one frame at a time into a strided destination.
// The encoder output comes from a model file, so the view checks once, when
// made, that every frame it may read lies inside the array's storage
// (negative strides included); copies then need no further bounds checks.
//
//   EncoderFrameView view(encoderOutput, encoderLength, 1024);
//   view.copyFrame(t, step.data<float>(), step.strides()[1]);
//
// Frame f, element h is at basePointer + f x timeStride + h x hiddenStride
// (plus timeBaseOffset, 0 here: element 0 sits at the data pointer whatever
// the strides' signs). Thread-safety: immutable; copies may run concurrently.

#include "speech/foundation/ml/MultiArray.h"

#include <cstdint>

namespace brannowick {

class EncoderFrameView {
public:
    // Throws ASRError::processingFailed for a rank other than 3, a batch other
    // than 1, no axis of the expected size (axis 1 tried first), no valid
    // frame, a type other than Float32, or frames outside the storage.
    EncoderFrameView(const ml::MultiArray& encoderOutput, int64_t validLength, int64_t expectedHiddenSize);

    // Copies frame `index` (0 ..< count) to `destination`, element h at
    // destination[h x destinationStride].
    void copyFrame(int64_t index, float* destination, int64_t destinationStride) const;

    int64_t hiddenSize = 0;
    int64_t count = 0;          // readable frames: min(time length, valid length)
    ml::MultiArray array;       // kept alive by the view
    int timeAxis = 2;
    int hiddenAxis = 1;
    int64_t timeStride = 0;     // elements
    int64_t hiddenStride = 0;   // elements
    int64_t timeBaseOffset = 0; // elements
    const float* basePointer = nullptr;
};

} // namespace brannowick
