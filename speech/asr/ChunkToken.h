#pragma once
// One decoded token of a chunk of a long recording, the record the chunked
// transcription passes between decoding, merging and clean-up, and the small
// operations on lists of them.
//
// Thread-safety: plain value type and pure functions.

#include <span>
#include <vector>

namespace brannowick {

struct ChunkToken {
    int token = 0;          // vocabulary id
    int timestamp = 0;      // encoder frame on the recording's timeline (0.08 s each)
    float confidence = 0;   // [0, 1]
    int duration = 0;       // frames the decoder advanced after the token

    bool operator==(const ChunkToken&) const = default;
};

std::vector<int> chunkTokenIds(std::span<const ChunkToken> tokens);
std::vector<int> chunkTokenTimestamps(std::span<const ChunkToken> tokens);
std::vector<float> chunkTokenConfidences(std::span<const ChunkToken> tokens);
std::vector<int> chunkTokenDurations(std::span<const ChunkToken> tokens);
// Stable sort by ascending timestamp (tokens of one frame keep their order).
void sortChunkTokensByTimestamp(std::vector<ChunkToken>& tokens);

} // namespace brannowick
