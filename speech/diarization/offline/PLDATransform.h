#pragma once
// Projects 256-value speaker embeddings into the 128-value PLDA space the
// VBx clustering works in, through the "PldaRho" model, at most 32 per
// prediction. Also carries the PLDA psi vector (one variance per rho
// dimension) that VBx reads.
//
//   PLDATransform plda(models.pldaRhoModel, models.pldaPsi);
//   std::vector<std::vector<double>> rho = plda.transform(embeddings);
//
// Model outputs are outside input: a "rho" output with fewer than n x 128
// values is refused with processingFailed, never read past.
// Thread-safety: thread-safe; the buffer pool guards itself. Batches of one
// call run one after another.

#include "speech/foundation/ANEMemoryOptimizer.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/ml/Model.h"

#include <memory>
#include <stop_token>
#include <vector>

namespace brannowick {

class PLDATransform {
public:
    PLDATransform(std::shared_ptr<const ml::Model> pldaRhoModel, std::vector<double> psi);

    // One rho row per embedding, in order. Throws invalidConfiguration for an
    // embedding that is not embeddingDimension long (before predicting),
    // CancellationError between batches, or the model's error.
    std::vector<std::vector<double>> transform(const std::vector<std::vector<float>>& embeddings,
                                               std::stop_token stop = {}) const;
    std::vector<double> transform(const std::vector<float>& embedding) const;
    // One prediction of at most maxBatchSize embeddings (invalidBatchSize beyond).
    std::vector<std::vector<double>> transformBatch(const std::vector<std::vector<float>>& embeddings) const;
    void warmUp() const;
    // Cosine of two rows of exactly rhoDimension values, else 0.
    double rhoCosineSimilarity(const std::vector<double>& a, const std::vector<double>& b) const;

    const std::vector<double>& psi() const { return psi_; }
    const std::shared_ptr<const ml::Model>& pldaRhoModel() const { return model_; }

    static constexpr int64_t embeddingDimension = 256;
    static constexpr int64_t rhoDimension = 128;
    static constexpr int64_t maxBatchSize = 32;

private:
    std::vector<std::vector<double>> predict(const ml::MultiArray& input, std::size_t rows) const;

    std::shared_ptr<const ml::Model> model_;
    std::vector<double> psi_;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
    AppLogger logger_{"com.brannowick.diarization", "OfflinePLDA"};
};

} // namespace brannowick
