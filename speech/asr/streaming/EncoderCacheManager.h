#pragma once
// Zero caches for cache-aware streaming encoders and the cache outputs of
// one prediction. The encoder's caches for the next chunk are its previous
// outputs; these helpers only make the first ones and pick outputs by name.
//
// Thread-safety: stateless.

#include "speech/foundation/ml/FeatureProvider.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brannowick::EncoderCacheManager {

struct CacheConfig {
    std::vector<int64_t> channelShape;
    std::vector<int64_t> timeShape;
    std::vector<int64_t> lenShape;
};

struct Caches {
    ml::MultiArray channel;  // 32-bit float
    ml::MultiArray time;     // 32-bit float
    ml::MultiArray len;      // 32-bit integer
};

struct ExtractedCaches {
    std::optional<ml::MultiArray> channel, time, len;
};

// Throws ml::ModelError when the array cannot be made.
ml::MultiArray createZeroArray(const std::vector<int64_t>& shape, ml::MultiArrayDataType type);
Caches createInitialCaches(const CacheConfig& config);
// The three named multi-arrays of an output, each none when absent.
ExtractedCaches extractCachesFromOutput(const ml::FeatureProvider& output, const std::string& channelName,
                                        const std::string& timeName, const std::string& lenName);

} // namespace brannowick::EncoderCacheManager
