#pragma once
// CAM++ speaker embeddings: a stretch of 16 kHz speech becomes one
// L2-normalised voice fingerprint (192 values for the published model);
// two fingerprints compare by their dot product. A preprocessor model turns
// the waveform into features, the CAM++ network turns those into the
// embedding. Models come from the hub repository "campplus-coreml".
//
//   auto embedder = CampPlusEmbedder::load();
//   float same = CampPlusEmbedder::cosineSimilarity(embedder.embed(a), embedder.embed(b));
//
// Model outputs are outside input: a missing output is refused with
// ASRError(processingFailed). Thread-safety: thread-safe; embeddings through
// one embedder run one at a time.

#include "speech/foundation/DownloadProgress.h"
#include "speech/foundation/ml/Model.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace brannowick {

struct CampPlusModels {
    std::shared_ptr<const ml::Model> preprocessor;  // "CamPlusPreprocessor", CPU only
    std::shared_ptr<const ml::Model> model;         // "CamPlusPlus", CPU and GPU

    // The "campplus" folder in the models cache: kept when both compiled
    // models are there (unless forced), else downloaded.
    static std::filesystem::path download(bool force = false, const ProgressHandler& progress = {},
                                          const std::optional<std::filesystem::path>& modelsRoot = std::nullopt,
                                          std::stop_token stop = {});
    static CampPlusModels downloadAndLoad(const ProgressHandler& progress = {}, std::stop_token stop = {});
    static bool modelsExist(const std::filesystem::path& folder);
    static CampPlusModels load(const std::filesystem::path& folder);
    // name.mlmodelc, else name.mlpackage through the model compiler; else
    // ASRError "CAM++ model not found: " + name.
    static std::shared_ptr<const ml::Model> loadModel(const std::string& name, const std::filesystem::path& folder,
                                                      const ml::ModelConfiguration& configuration);
};

class CampPlusEmbedder {
public:
    static constexpr int embeddingDimension = 192;

    explicit CampPlusEmbedder(CampPlusModels models) : models_(std::move(models)) {}
    static CampPlusEmbedder load(const ProgressHandler& progress = {}, std::stop_token stop = {});

    // samples: mono 16 kHz in [-1, 1]. The unit-length embedding (all zeros stays zeros).
    std::vector<float> embed(std::span<const float> samples) const;
    std::vector<float> embedFile(const std::filesystem::path& file) const;

    // Sum of products over the common length; 0 when `a` is empty.
    static float cosineSimilarity(std::span<const float> a, std::span<const float> b);

private:
    CampPlusModels models_;
    mutable std::mutex mutex_;  // one embedding at a time
};

} // namespace brannowick
