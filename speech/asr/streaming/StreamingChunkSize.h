#pragma once
// The three chunk geometries of the end-of-utterance recognizer's encoder at
// 16 kHz. The 320 ms geometry is not a scaled 160 ms one: its chunk spans
// 630 ms (10080 samples) and advances by 320 ms, with a 9-frame pre-cache.
//
//   const auto& g = streamingChunkGeometry(StreamingChunkSize::ms160);
//   // g.chunkSamples == 2560, g.shiftSamples == 1280
//
// Thread-safety: constants.

#include <optional>
#include <string>
#include <string_view>

namespace brannowick {

enum class StreamingChunkSize { ms160, ms320, ms1280 };

struct StreamingChunkGeometry {
    int chunkSamples;          // samples in one encoder input chunk
    int shiftSamples;          // samples the chunk window advances after each chunk
    int durationMs;            // chunkSamples / 16: what names and logs show
    int melFrames;             // mel frames computed from one chunk
    int validOutputLen;        // encoder output frames decoded per chunk
    int preCacheSize;          // mel frames held in the encoder's pre-cache
    std::string_view modelSubdirectory;  // "160ms", "320ms", "1280ms"
};

const StreamingChunkGeometry& streamingChunkGeometry(StreamingChunkSize size);

// "ms160", "ms320", "ms1280".
std::string_view streamingChunkSizeName(StreamingChunkSize size);
// The chunk size of a duration in ms as typed by a user ("160", "320", "1280").
std::optional<StreamingChunkSize> streamingChunkSizeFromMs(std::string_view ms);

} // namespace brannowick
