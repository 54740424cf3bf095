#include "speech/asr/ChunkToken.h"

#include <algorithm>

namespace brannowick {

namespace {
template <class T, class Field>
std::vector<T> column(std::span<const ChunkToken> tokens, Field field) {
    std::vector<T> out;
    out.reserve(tokens.size());
    for (const ChunkToken& t : tokens) out.push_back(t.*field);
    return out;
}
} // namespace

std::vector<int> chunkTokenIds(std::span<const ChunkToken> tokens) { return column<int>(tokens, &ChunkToken::token); }
std::vector<int> chunkTokenTimestamps(std::span<const ChunkToken> tokens) { return column<int>(tokens, &ChunkToken::timestamp); }
std::vector<float> chunkTokenConfidences(std::span<const ChunkToken> tokens) { return column<float>(tokens, &ChunkToken::confidence); }
std::vector<int> chunkTokenDurations(std::span<const ChunkToken> tokens) { return column<int>(tokens, &ChunkToken::duration); }

void sortChunkTokensByTimestamp(std::vector<ChunkToken>& tokens) {
    std::stable_sort(tokens.begin(), tokens.end(), [](const ChunkToken& a, const ChunkToken& b) { return a.timestamp < b.timestamp; });
}

} // namespace brannowick
