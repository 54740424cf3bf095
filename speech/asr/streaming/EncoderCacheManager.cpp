#include "speech/asr/streaming/EncoderCacheManager.h"

#include "speech/asr/streaming/internal/StreamingArrays.h"

namespace brannowick::EncoderCacheManager {

ml::MultiArray createZeroArray(const std::vector<int64_t>& shape, ml::MultiArrayDataType type) { return ml::MultiArray(shape, type); }

Caches createInitialCaches(const CacheConfig& config) {
    return {createZeroArray(config.channelShape, ml::MultiArrayDataType::Float32),
            createZeroArray(config.timeShape, ml::MultiArrayDataType::Float32),
            createZeroArray(config.lenShape, ml::MultiArrayDataType::Int32)};
}

ExtractedCaches extractCachesFromOutput(const ml::FeatureProvider& output, const std::string& channelName,
                                        const std::string& timeName, const std::string& lenName) {
    return {streaming::multiArrayOutput(output, channelName), streaming::multiArrayOutput(output, timeName),
            streaming::multiArrayOutput(output, lenName)};
}

} // namespace brannowick::EncoderCacheManager
