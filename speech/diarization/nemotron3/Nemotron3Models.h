#pragma once
// Everything the Nemotron3 diarizer needs from disk and per inference: the
// loaded model, the learned silence embedding, the split-graph pre-encode
// projection, and the input arrays and output backings reused by every call.
// loadFromHuggingFace keeps <base>/nemotron-3-diarization current (a folder
// from another weights release is replaced), downloads what is missing and
// loads; run / runSplit perform one inference for the monolithic and the
// split model form.
//
//   auto models = Nemotron3Models::loadFromHuggingFace(*Nemotron3Config::preset("fast"));
//   auto output = models.run(chunk, chunkLength, state, config);
//
// Weight files are outside input: their sizes are checked before they are read.
// Thread-safety: thread-compatible; one inference at a time per value.

#include "speech/diarization/nemotron3/Nemotron3Config.h"
#include "speech/diarization/nemotron3/Nemotron3StateUpdater.h"
#include "speech/foundation/DownloadProgress.h"
#include "speech/foundation/ml/Model.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace brannowick {

class Nemotron3Models {
public:
    static constexpr const char* kWeightsVersion = "ga-2026-09-23";
    static constexpr const char* kSilenceEmbeddingFile = "learnable_sil_emb.bin";
    static constexpr const char* kProjectionFile = "pre_encode_proj_t.bin";
    static constexpr std::size_t kProjectionBytes = 1024 * 512 * 4;

    struct Output {
        std::vector<float> predictions;         // rows of numSpeakers: cache, FIFO, chunk
        std::vector<float> highResPredictions;  // upsampleFactor rows per encoder row
        std::vector<float> chunkEmbeddings;     // chunkEncFrames rows of preEncoderDims
        int64_t chunkLength = 0;                // valid encoder rows of the chunk
        double inputPrepSeconds = 0, predictSeconds = 0, readbackSeconds = 0;
    };

    // Builds the arrays and backings around a loaded model. Throws
    // Nemotron3Error::modelLoadFailed for a silence embedding of the wrong length.
    Nemotron3Models(const Nemotron3Config& config, std::shared_ptr<ml::Model> model, std::vector<float> silenceEmbedding,
                    std::optional<std::vector<float>> preEncodeProjection, double compilationDuration);

    // cacheDirectory: the base folder (default: the models folder).
    static Nemotron3Models loadFromHuggingFace(const Nemotron3Config& config,
                                               const std::optional<std::filesystem::path>& cacheDirectory = std::nullopt,
                                               ml::ComputeUnits computeUnits = ml::ComputeUnits::cpuOnly,
                                               const ProgressHandler& progressHandler = {});
    // A folder holding modelFileName and the weight files; no download.
    static Nemotron3Models load(const Nemotron3Config& config, const std::filesystem::path& directory,
                                ml::ComputeUnits computeUnits = ml::ComputeUnits::cpuOnly);
    // Deletes `repositoryFolder` unless its marker names this weights release.
    // Only that folder is removed, and links are not followed.
    static void removeStaleCache(const std::filesystem::path& repositoryFolder);

    Output run(std::span<const float> chunk, int64_t chunkLength, const Nemotron3StreamingState& state,
               const Nemotron3Config& config);
    Output runSplit(std::span<const float> chunk, int64_t chunkLength, const Nemotron3StreamingState& state,
                    const Nemotron3Config& config);

    // A multi-array as packed row-major floats (padding rows skipped).
    static std::vector<float> readFloats(const ml::MultiArray& array);

    const std::vector<float>& silenceEmbedding() const { return silenceEmbedding_; }
    double compilationDuration() const { return compilationDuration_; }
    bool usesOutputBackings() const { return !predictionOptions_.outputBackings.empty(); }

private:
    static Nemotron3Models loadFolder(const Nemotron3Config& config, const std::filesystem::path& modelFolder,
                                      const std::filesystem::path& weightsFolder, ml::ComputeUnits computeUnits);
    std::unique_ptr<ml::FeatureProvider> predict(const ml::FeatureProvider& input);
    ml::MultiArray outputOr(const ml::FeatureProvider& outputs, const char* name, const ml::MultiArray& backing) const;

    std::shared_ptr<ml::Model> model_;
    std::vector<float> silenceEmbedding_;
    std::optional<std::vector<float>> preEncodeProjection_;
    double compilationDuration_;
    ml::MultiArray chunkArray_, chunkLengthArray_, spkcacheArray_, spkcacheLengthArray_, fifoArray_, fifoLengthArray_;
    std::optional<ml::MultiArray> packedArray_, attnBiasArray_, outputMaskArray_;
    ml::MultiArray predsBacking_, hiresBacking_;
    std::optional<ml::MultiArray> embsBacking_;
    ml::PredictionOptions predictionOptions_;
};

} // namespace brannowick
