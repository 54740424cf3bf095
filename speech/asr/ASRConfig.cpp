#include "speech/asr/ASRConfig.h"

#include <algorithm>
#include <cmath>

namespace brannowick {

const TdtConfig& TdtConfig::defaultConfig() {
    static const TdtConfig config;
    return config;
}

ASRConfig::ASRConfig(int64_t sampleRate, TdtConfig tdtConfig, int64_t encoderHiddenSize, int64_t parallelChunkConcurrency,
                     bool streamingEnabled, int64_t streamingThreshold, std::optional<bool> melChunkContext,
                     bool dualDecodeArbitration, bool seamGapRepair, double seamGapRepairMinGapSeconds)
    : sampleRate_(sampleRate), tdtConfig_(std::move(tdtConfig)), encoderHiddenSize_(encoderHiddenSize),
      parallelChunkConcurrency_(std::max<int64_t>(1, parallelChunkConcurrency)), streamingEnabled_(streamingEnabled),
      streamingThreshold_(streamingThreshold), melChunkContextOverride_(melChunkContext),
      dualDecodeArbitration_(dualDecodeArbitration), seamGapRepair_(seamGapRepair),
      seamGapRepairMinGapSeconds_(std::isnan(seamGapRepairMinGapSeconds) ? 0.5 : std::max(0.5, seamGapRepairMinGapSeconds)) {}

const ASRConfig& ASRConfig::defaultConfig() {
    static const ASRConfig config;
    return config;
}

ASRConfig ASRConfig::withTdtConfig(TdtConfig tdtConfig) const {
    ASRConfig copy = *this;
    copy.tdtConfig_ = std::move(tdtConfig);
    return copy;
}

ASRConfig ASRConfig::withEncoderHiddenSize(int64_t encoderHiddenSize) const {
    ASRConfig copy = *this;
    copy.encoderHiddenSize_ = encoderHiddenSize;
    return copy;
}

} // namespace brannowick
