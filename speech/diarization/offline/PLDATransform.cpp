#include "speech/diarization/offline/PLDATransform.h"

#include "speech/diarization/offline/OfflineDiarizationError.h"
#include "speech/diarization/offline/internal/ArrayValues.h"
#include "speech/foundation/Cancellation.h"
#include "speech/foundation/ZeroCopyDiarizerFeatureProvider.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brannowick {

PLDATransform::PLDATransform(std::shared_ptr<const ml::Model> pldaRhoModel, std::vector<double> psi)
    : model_(std::move(pldaRhoModel)), psi_(std::move(psi)), memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()) {}

std::vector<std::vector<double>> PLDATransform::transform(const std::vector<std::vector<float>>& embeddings,
                                                          std::stop_token stop) const {
    if (embeddings.empty()) return {};
    for (const auto& e : embeddings)
        if (static_cast<int64_t>(e.size()) != embeddingDimension)
            throw OfflineDiarizationError::invalidConfiguration("Expected " + std::to_string(embeddingDimension) +
                                                                "-dim embeddings, got " + std::to_string(e.size()));
    try {
        warmUp();
    } catch (const std::exception& error) {
        logger_.debug(std::string("PLDA warmup skipped due to error: ") + error.what());
    }
    std::vector<std::vector<double>> rows;
    rows.reserve(embeddings.size());
    for (std::size_t start = 0; start < embeddings.size(); start += maxBatchSize) {
        throwIfCancelled(stop);
        const auto end = std::min(embeddings.size(), start + static_cast<std::size_t>(maxBatchSize));
        const std::vector<std::vector<float>> batch(embeddings.begin() + static_cast<std::ptrdiff_t>(start),
                                                    embeddings.begin() + static_cast<std::ptrdiff_t>(end));
        for (auto& row : transformBatch(batch)) rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<double> PLDATransform::transform(const std::vector<float>& embedding) const {
    if (static_cast<int64_t>(embedding.size()) != embeddingDimension)
        throw OfflineDiarizationError::invalidConfiguration("Expected " + std::to_string(embeddingDimension) +
                                                            "-dim embedding, got " + std::to_string(embedding.size()));
    auto rows = transform(std::vector<std::vector<float>>{embedding});
    return rows.empty() ? std::vector<double>{} : std::move(rows.front());
}

std::vector<std::vector<double>> PLDATransform::transformBatch(const std::vector<std::vector<float>>& embeddings) const {
    if (embeddings.empty()) return {};
    if (static_cast<int64_t>(embeddings.size()) > maxBatchSize)
        throw OfflineDiarizationError::invalidBatchSize("PldaRho batch size must be <= " + std::to_string(maxBatchSize) +
                                                        ", got " + std::to_string(embeddings.size()));
    const auto n = static_cast<int64_t>(embeddings.size());
    const auto input = memoryOptimizer_->createAlignedArray({n, embeddingDimension}, ml::MultiArrayDataType::Float32);
    float* data = input.data<float>();
    for (std::size_t i = 0; i < embeddings.size(); ++i) {
        const auto count = std::min<std::size_t>(embeddings[i].size(), embeddingDimension);
        std::memcpy(data + i * embeddingDimension, embeddings[i].data(), count * sizeof(float));
    }
    return predict(input, embeddings.size());
}

void PLDATransform::warmUp() const {
    const auto input = memoryOptimizer_->getPooledBuffer(
        "offline_plda_warmup_embedding_" + std::to_string(embeddingDimension), {1, embeddingDimension},
        ml::MultiArrayDataType::Float32);
    std::fill_n(input.data<float>(), embeddingDimension, 0.0f);
    predict(input, 1);
}

std::vector<std::vector<double>> PLDATransform::predict(const ml::MultiArray& input, std::size_t rows) const {
    const ZeroCopyDiarizerFeatureProvider provider({{"embeddings", ml::FeatureValue::fromMultiArray(input)}});
    memoryOptimizer_->prefetch(input);
    const auto output = model_->prediction(provider);
    const auto rho = output->featureValue("rho");
    if (!rho || rho->type() != ml::FeatureType::MultiArray)
        throw OfflineDiarizationError::processingFailed("PldaRho model did not produce rho output");
    const auto array = rho->multiArrayValue();
    const auto needed = static_cast<int64_t>(rows) * rhoDimension;
    if (array.count() < needed)
        throw OfflineDiarizationError::processingFailed("PldaRho produced " + std::to_string(array.count()) +
                                                        " values for " + std::to_string(rows) + " embeddings (expected " +
                                                        std::to_string(needed) + ")");
    const auto values = offline_detail::readFloats(array, needed);
    std::vector<std::vector<double>> out(rows);
    for (std::size_t r = 0; r < rows; ++r)
        out[r].assign(values.begin() + static_cast<std::ptrdiff_t>(r * rhoDimension),
                      values.begin() + static_cast<std::ptrdiff_t>((r + 1) * rhoDimension));
    return out;
}

double PLDATransform::rhoCosineSimilarity(const std::vector<double>& a, const std::vector<double>& b) const {
    if (static_cast<int64_t>(a.size()) != rhoDimension || static_cast<int64_t>(b.size()) != rhoDimension) return 0;
    double dot = 0, na = 0, nb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        na += a[i] * a[i];
        nb += b[i] * b[i];
    }
    const double denominator = std::sqrt(na) * std::sqrt(nb);
    return denominator > 0 ? dot / denominator : 0;
}

} // namespace brannowick
