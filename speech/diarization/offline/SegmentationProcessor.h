#pragma once
// Runs the speaker-segmentation model on one window of 16 kHz audio and turns
// its powerset classes (none, {0}, {1}, {2}, {0,1}, {0,2}, {1,2}) into 0/1
// activity of three local speaker slots per frame.
//
//   SegmentationProcessor segmentation;
//   auto activity = segmentation.process(window, *models.segmentationModel, 160000);
//   float slot1AtFrame10 = activity.at(10, 1);
//
// The model's output is outside input: an output that is not [1, frames, C]
// with 1..7 classes and at least one frame is refused with processingFailed.
// Thread-safety: thread-compatible (its buffer pool is thread-safe).

#include "speech/foundation/ANEMemoryOptimizer.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/ml/Model.h"

#include <cstdint>
#include <span>
#include <vector>

namespace brannowick {

// Batch row 0 of a segmentation: `frames` frames of three slot values, 0 or 1.
struct SegmentationResult {
    static constexpr int kSlots = 3;
    int64_t frames = 0;
    std::vector<float> values;  // frame-major: values[f * 3 + slot]
    float at(int64_t frame, int slot) const { return values[static_cast<std::size_t>(frame * kSlots + slot)]; }
};

class SegmentationProcessor {
public:
    static constexpr int kMaxClasses = 7;

    // Copies the first min(chunkSize, audio size) samples into a zero-filled
    // [1, 1, chunkSize] "audio" input and decodes the "segments" output.
    SegmentationResult process(std::span<const float> audio, const ml::Model& model, int64_t chunkSize) const;
    SegmentationResult readSegmentsOutput(const ml::MultiArray& segments) const;
    // Per-frame argmax over the class scores (first of equal scores).
    static SegmentationResult decodePowerset(std::span<const float> scores, int64_t frames, int classes);

private:
    AppLogger logger_{"Segmentation"};
    ANEMemoryOptimizer memoryOptimizer_;
};

} // namespace brannowick
