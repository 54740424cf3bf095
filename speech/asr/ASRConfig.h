#pragma once
// The batch recognizer's configuration. Values are fixed at construction; the
// constructor clamps the two fields that have a floor.
//
//   AsrManager manager(ASRConfig::defaultConfig());
//
// Thread-safety: immutable value type.

#include "speech/asr/TdtConfig.h"

#include <cstdint>
#include <optional>

namespace brannowick {

class ASRConfig {
public:
    // Stores `parallelChunkConcurrency` as max(1, value) and
    // `seamGapRepairMinGapSeconds` as max(0.5, value) (NaN becomes 0.5).
    ASRConfig(int64_t sampleRate = 16000, TdtConfig tdtConfig = TdtConfig::defaultConfig(), int64_t encoderHiddenSize = 1024,
              int64_t parallelChunkConcurrency = 4, bool streamingEnabled = true, int64_t streamingThreshold = 480000,
              std::optional<bool> melChunkContext = std::nullopt, bool dualDecodeArbitration = false, bool seamGapRepair = true,
              double seamGapRepairMinGapSeconds = 1.5);

    // The defaults above, built once per process.
    static const ASRConfig& defaultConfig();

    int64_t sampleRate() const noexcept { return sampleRate_; }                  // Hz
    const TdtConfig& tdtConfig() const noexcept { return tdtConfig_; }
    int64_t encoderHiddenSize() const noexcept { return encoderHiddenSize_; }    // elements per encoder frame
    int64_t parallelChunkConcurrency() const noexcept { return parallelChunkConcurrency_; }
    bool streamingEnabled() const noexcept { return streamingEnabled_; }         // long files go disk-backed
    int64_t streamingThreshold() const noexcept { return streamingThreshold_; }  // estimated 16 kHz samples
    std::optional<bool> melChunkContextOverride() const noexcept { return melChunkContextOverride_; }
    bool dualDecodeArbitration() const noexcept { return dualDecodeArbitration_; }
    bool seamGapRepair() const noexcept { return seamGapRepair_; }
    double seamGapRepairMinGapSeconds() const noexcept { return seamGapRepairMinGapSeconds_; }
    // The override when set, otherwise true.
    bool melChunkContext() const noexcept { return melChunkContextOverride_.value_or(true); }

    // Copies with one decoding field replaced (everything else unchanged).
    ASRConfig withTdtConfig(TdtConfig tdtConfig) const;
    ASRConfig withEncoderHiddenSize(int64_t encoderHiddenSize) const;

    bool operator==(const ASRConfig&) const = default;

private:
    int64_t sampleRate_;
    TdtConfig tdtConfig_;
    int64_t encoderHiddenSize_;
    int64_t parallelChunkConcurrency_;
    bool streamingEnabled_;
    int64_t streamingThreshold_;
    std::optional<bool> melChunkContextOverride_;
    bool dualDecodeArbitration_;
    bool seamGapRepair_;
    double seamGapRepairMinGapSeconds_;
};

} // namespace brannowick
