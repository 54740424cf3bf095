#pragma once
// The decode every chunk-shaped window shares: a fresh decoder state, the
// audio padded to the model's fixed input, the pass with empty-decode
// recovery on one worker, and the hypothesis read back as chunk tokens.

#include "speech/asr/AsrManager.h"
#include "speech/asr/ChunkToken.h"

#include <optional>
#include <stop_token>
#include <vector>

namespace brannowick::chunk_detail {

// `samples` (n of them, n <= maxSamples) zero-padded to maxSamples and
// decoded on `worker`; none when the token, frame and confidence columns
// differ in length. Durations of another length become zeros.
std::optional<std::vector<ChunkToken>> decodePadded(AsrManager& worker, int decoderLayers, std::vector<float> samples, int maxSamples,
                                                    int actualFrames, const AsrManager::DecodeArguments& arguments,
                                                    const std::stop_token& stop);

} // namespace brannowick::chunk_detail
