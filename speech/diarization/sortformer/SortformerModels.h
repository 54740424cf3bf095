#pragma once
// The streaming Sortformer model: one compiled model that runs a whole step
// (chunk mel features, speaker cache and FIFO in; speaker probabilities and
// the chunk's frame embeddings out), with the six input arrays every step
// reuses, loaded from a local folder or through the model hub.
//
//   auto models = SortformerModels::loadFromHub(SortformerConfig::defaultConfig());
//   auto out = models.runMainModel(chunk, chunkFrames, cache, cacheFrames, fifo, fifoFrames);
//
// Model outputs are outside input: outputs are read in any float type
// (Float16 widened, padded strides honoured) and never past their elements.
// Thread-safety: thread-compatible. Copies share the input arrays, so steps
// on one record (or its copies) must never overlap.

#include "speech/diarization/sortformer/SortformerConfig.h"
#include "speech/foundation/ANEMemoryOptimizer.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/DownloadProgress.h"
#include "speech/foundation/ml/Model.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace brannowick {

class SortformerModels {
public:
    struct EmbeddedConfig {
        int64_t chunkLen, chunkLeftContext, chunkRightContext, fifoLen, spkcacheLen;
        bool operator==(const EmbeddedConfig&) const = default;
    };
    struct MainModelOutput {
        std::vector<float> predictions;      // cache frames, FIFO frames, chunk frames; numSpeakers per frame
        std::vector<float> chunkEmbeddings;  // preEncoderDims per frame; may run past the valid frames
        int64_t chunkLength = 0;             // valid encoder frames
    };

    // Throws DiarizerError(memoryAllocationFailed) when an input array cannot be allocated.
    SortformerModels(const SortformerConfig& config, std::shared_ptr<const ml::Model> mainModel, double compilationDuration);

    // A model folder (compiled, or a package through the compiler seam).
    static SortformerModels load(const SortformerConfig& config, const std::filesystem::path& modelPath,
                                 std::optional<ml::ComputeUnits> computeUnits = std::nullopt);
    // The variant's file from the hub repository "sortformer", with the hub's
    // recovery rule. Throws modelLoadFailed for a configuration without a variant.
    static SortformerModels loadFromHub(const SortformerConfig& config,
                                        const std::optional<std::filesystem::path>& cacheDirectory = std::nullopt,
                                        std::optional<ml::ComputeUnits> computeUnits = std::nullopt,
                                        const ProgressHandler& progressHandler = {}, std::stop_token stop = {});
    // All units, except CPU only for fp16 high-context models on machines
    // with less than 8 GiB (with a warning).
    static ml::ComputeUnits defaultComputeUnits(const SortformerConfig& config);
    static ml::ComputeUnits defaultComputeUnits(const SortformerConfig& config, uint64_t physicalMemoryBytes);

    // The chunking values the model was exported with, from its metadata.
    std::optional<EmbeddedConfig> embeddedConfig() const;

    MainModelOutput runMainModel(std::span<const float> chunk, int64_t chunkLength, std::span<const float> spkcache,
                                 int64_t spkcacheLength, std::span<const float> fifo, int64_t fifoLength) const;

    const std::shared_ptr<const ml::Model>& mainModel() const { return mainModel_; }
    double compilationDuration() const { return compilationDuration_; }

private:
    std::shared_ptr<const ml::Model> mainModel_;
    double compilationDuration_ = 0;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
    ml::MultiArray chunkArray_, chunkLengthArray_, fifoArray_, fifoLengthArray_, spkcacheArray_, spkcacheLengthArray_;
};

} // namespace brannowick
