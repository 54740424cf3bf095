#include "speech/diarization/offline/OfflineDiarizerManager.h"

#include "speech/diarization/offline/internal/TextFormat.h"
#include "speech/asr/ASRError.h"
#include "speech/diarization/offline/AHCClustering.h"
#include "speech/diarization/offline/ChunkEmbeddingExport.h"
#include "speech/diarization/offline/OfflineEmbeddingExtractor.h"
#include "speech/diarization/offline/OfflineReconstruction.h"
#include "speech/diarization/offline/OfflineSegmentationProcessor.h"
#include "speech/diarization/offline/SegmentationChunkStream.h"
#include "speech/diarization/offline/VBxClustering.h"
#include "speech/foundation/Cancellation.h"
#include "speech/foundation/ModelHubLoading.h"
#include "speech/foundation/ZeroCopyDiarizerFeatureProvider.h"
#include "speech/foundation/internal/DoubleText.h"
#include "runtime/Runtime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <limits>

namespace brannowick {

namespace {
using offline_detail::fixed;
using offline_detail::secondsSince;
using Clock = std::chrono::steady_clock;

std::vector<double> unitOrSelf(const std::vector<double>& v) {
    double squared = 0;
    for (double x : v) squared += x * x;
    if (v.empty() || !(squared > 0)) return v;
    const double scale = 1.0 / std::sqrt(squared);
    std::vector<double> out(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) out[i] = v[i] * scale;
    return out;
}

// What the two preparation workers hand back, guarded by `mutex`.
struct PreparationState {
    std::mutex mutex;
    std::condition_variable finished;
    int running = 2;
    std::exception_ptr firstError;
    std::optional<SegmentationOutput> segmentation;
    double segmentationSeconds = 0;
    std::optional<std::vector<TimedEmbedding>> embeddings;
    double embeddingSeconds = 0;
    std::stop_source stop;
    SegmentationChunkStream stream;

    void fail(std::exception_ptr error) {
        {
            std::lock_guard lock(mutex);
            if (!firstError) firstError = error;
        }
        stop.request_stop();
    }
    void done() {
        std::lock_guard lock(mutex);
        --running;
        finished.notify_all();
    }
};
} // namespace

OfflineDiarizerManager::OfflineDiarizerManager(OfflineDiarizerConfig config) : config_(std::move(config)) {}

std::shared_ptr<const OfflineDiarizerModels> OfflineDiarizerManager::models() const {
    std::lock_guard lock(mutex_);
    return models_;
}

void OfflineDiarizerManager::initialize(OfflineDiarizerModels models) {
    {
        std::lock_guard lock(mutex_);
        models_ = std::make_shared<const OfflineDiarizerModels>(std::move(models));
    }
    logger_.info("Offline diarizer models initialized");
}

void OfflineDiarizerManager::purgeDiarizerCache(const std::filesystem::path& directory) const {
    const auto folder = directory / "speaker-diarization";
    if (std::filesystem::exists(folder)) std::filesystem::remove_all(folder);
}

void OfflineDiarizerManager::prepareModels(const std::optional<std::filesystem::path>& directory,
                                           std::optional<ml::ComputeUnits> computeUnits, bool forceRedownload,
                                           std::stop_token stop) {
    if (!forceRedownload && models()) {
        logger_.debug("Offline diarizer models already prepared; skipping load");
        return;
    }
    const auto root = std::filesystem::absolute(directory ? *directory : OfflineDiarizerModels::defaultModelsDirectory())
                          .lexically_normal();
    if (forceRedownload) {
        try {
            purgeDiarizerCache(root);
        } catch (const std::exception& error) {
            logger_.warning(std::string("Failed to purge diarizer cache during forced reload: ") + error.what());
        }
    }
    try {
        auto loaded = OfflineDiarizerModels::load(root, computeUnits, {}, stop);
        prewarmModels(loaded);
        initialize(std::move(loaded));
        logger_.info("Offline diarizer models loaded from " + root.string());
        return;
    } catch (...) {
        const auto first = std::current_exception();
        logger_.error("Initial offline diarizer model load failed: " + ASRError::describe(first));
        // Offline mode, cancellation, transient network errors and models the
        // runtime cannot run keep the cache: purging would only lose files.
        if (!ModelHub::shouldRebuildAfterLoadFailure(first)) std::rethrow_exception(first);
    }
    logger_.info("Attempting fallback download and compilation");
    try {
        purgeDiarizerCache(root);
    } catch (const std::exception& error) {
        logger_.warning(std::string("Failed to remove cached diarizer repo before fallback: ") + error.what());
    }
    try {
        auto loaded = OfflineDiarizerModels::load(root, computeUnits, {}, stop);
        prewarmModels(loaded);
        const double seconds = loaded.compilationDuration;
        initialize(std::move(loaded));
        logger_.info("Fallback download + compile completed in " + fixed(seconds, 2) + "s at " + root.string());
    } catch (...) {
        logger_.error("Fallback offline diarizer model load failed: " + ASRError::describe(std::current_exception()));
        throw;
    }
}

void OfflineDiarizerManager::prewarmModels(const OfflineDiarizerModels& models) const {
    const int64_t window = std::max<int64_t>(1, config_.segmentation.windowSamples());
    auto start = Clock::now();
    try {
        ml::MultiArray audio({1, 1, window}, ml::MultiArrayDataType::Float32);
        models.segmentationModel->prediction(ZeroCopyDiarizerFeatureProvider({{"audio", ml::FeatureValue::fromMultiArray(audio)}}));
        logger_.debug("Segmentation model prewarmed in " + fixed(secondsSince(start), 3) + "s");
    } catch (const std::exception& error) {
        logger_.debug(std::string("Segmentation prewarm skipped: ") + error.what());
    }
    start = Clock::now();
    try {
        OfflineEmbeddingExtractor extractor(models.fbankModel, models.embeddingModel,
                                            PLDATransform(models.pldaRhoModel, models.pldaPsi), config_);
        SegmentationOutput one;
        one.logProbs = {{{0.0f}}};
        one.speakerWeights = {{{1.0f}}};
        one.numChunks = one.numFrames = one.numSpeakers = 1;
        one.chunkOffsets = {0.0};
        one.frameDuration = std::max(config_.segmentation.windowDurationSeconds, 0.001);
        extractor.extractEmbeddingsFromSegmentation(ArrayAudioSampleSource(std::vector<float>(static_cast<std::size_t>(window))), one);
        logger_.debug("Embedding stack prewarmed in " + fixed(secondsSince(start), 3) + "s");
    } catch (const std::exception& error) {
        logger_.debug(std::string("Embedding prewarm skipped: ") + error.what());
    }
}

int64_t OfflineDiarizerManager::expectedChunkCount(int64_t sampleCount, int64_t stepSamples) {
    const int64_t step = std::max<int64_t>(1, stepSamples);
    return std::max<int64_t>(1, (std::max<int64_t>(0, sampleCount) + step - 1) / step);
}

DiarizationResult OfflineDiarizerManager::process(std::vector<float> audio, const ProgressCallback& progress,
                                                  std::stop_token stop) {
    return cluster(prepare(std::move(audio), progress, stop));
}

DiarizationResult OfflineDiarizerManager::process(std::shared_ptr<const AudioSampleSource> audioSource,
                                                  double audioLoadingSeconds, const ProgressCallback& progress,
                                                  std::stop_token stop) {
    return cluster(prepare(std::move(audioSource), audioLoadingSeconds, progress, stop));
}

DiarizationResult OfflineDiarizerManager::process(const std::filesystem::path& audioFile, const ProgressCallback& progress,
                                                  std::stop_token stop) {
    auto [source, seconds] = AudioSourceFactory().makeDiskBackedSource(audioFile, static_cast<int>(config_.segmentation.sampleRate));
    auto shared = std::make_shared<DiskBackedAudioSampleSource>(std::move(source));
    struct Cleanup {
        std::shared_ptr<DiskBackedAudioSampleSource> source;
        ~Cleanup() { source->cleanup(); }
    } cleanup{shared};
    return cluster(prepare(shared, seconds, progress, stop));
}

PreparedDiarization OfflineDiarizerManager::prepare(std::vector<float> audio, const ProgressCallback& progress,
                                                    std::stop_token stop) {
    return prepare(std::make_shared<ArrayAudioSampleSource>(std::move(audio)), 0.0, progress, stop);
}

PreparedDiarization OfflineDiarizerManager::prepare(std::shared_ptr<const AudioSampleSource> audioSource,
                                                    double audioLoadingSeconds, const ProgressCallback& progress,
                                                    std::stop_token stop) {
    config_.validate();
    if (!models()) prepareModels(std::nullopt, std::nullopt, false, stop);
    const auto models = this->models();
    if (!models) throw OfflineDiarizationError::modelNotLoaded("offline-diarizer");
    const auto start = Clock::now();
    const int64_t expected = expectedChunkCount(audioSource->sampleCount(), config_.segmentation.stepSamples());

    auto state = std::make_shared<PreparationState>();
    std::stop_callback forward(stop, [state] { state->stop.request_stop(); });
    auto executor = zorel::runtime::backgroundExecutor();
    const auto config = config_;

    executor->post([state, audioSource, models, config, progress, expected] {
        const auto t0 = Clock::now();
        try {
            OfflineSegmentationProcessor processor;
            auto output = processor.process(
                *audioSource, *models->segmentationModel, config.segmentation,
                [&](const SegmentationChunk& chunk) {
                    if (progress) progress(chunk.chunkIndex + 1, expected);
                    return state->stream.yield(chunk);
                },
                state->stop.get_token());
            state->stream.finish();
            std::lock_guard lock(state->mutex);
            state->segmentation = std::move(output);
            state->segmentationSeconds = secondsSince(t0);
        } catch (...) {
            state->stream.finish(std::current_exception());
            state->fail(std::current_exception());
        }
        state->done();
    });
    executor->post([state, audioSource, models, config] {
        const auto t0 = Clock::now();
        try {
            OfflineEmbeddingExtractor extractor(models->fbankModel, models->embeddingModel,
                                                PLDATransform(models->pldaRhoModel, models->pldaPsi), config);
            auto embeddings = extractor.extractEmbeddings(*audioSource, state->stream, state->stop.get_token());
            std::lock_guard lock(state->mutex);
            state->embeddings = std::move(embeddings);
            state->embeddingSeconds = secondsSince(t0);
        } catch (...) {
            state->stream.terminate();
            state->fail(std::current_exception());
        }
        state->done();
    });
    {
        std::unique_lock lock(state->mutex);
        state->finished.wait(lock, [&] { return state->running == 0; });
        if (state->firstError) std::rethrow_exception(state->firstError);
        if (!state->segmentation || !state->embeddings)
            throw OfflineDiarizationError::processingFailed("Offline preparation workers ended without complete results");
    }
    logger_.debug("Segmentation completed in " + internal::doubleText(state->segmentationSeconds) + "s (async)");
    logger_.debug("Embedding extraction produced " + std::to_string(state->embeddings->size()) + " vectors in " +
                  internal::doubleText(state->embeddingSeconds) + "s (async)");
    PreparedDiarization prepared;
    prepared.audioSource = std::move(audioSource);
    prepared.segmentation = std::move(*state->segmentation);
    prepared.timedEmbeddings = std::move(*state->embeddings);
    prepared.audioLoadingSeconds = audioLoadingSeconds;
    prepared.segmentationSeconds = state->segmentationSeconds;
    prepared.embeddingExtractionSeconds = state->embeddingSeconds;
    prepared.prepareWallSeconds = secondsSince(start);
    return prepared;
}

DiarizationResult OfflineDiarizerManager::cluster(const PreparedDiarization& prepared) const {
    const auto models = this->models();
    if (!models) throw OfflineDiarizationError::modelNotLoaded("offline-diarizer");
    const auto stageStart = Clock::now();
    PLDATransform plda(models->pldaRhoModel, models->pldaPsi);
    const auto& timed = prepared.timedEmbeddings;
    if (timed.empty()) throw OfflineDiarizationError::noSpeechDetected();

    std::vector<std::vector<double>> allEmbeddings;
    std::vector<std::vector<double>> allRho;
    for (const auto& t : timed) {
        allEmbeddings.emplace_back(t.embedding256.begin(), t.embedding256.end());
        allRho.push_back(t.rho128);
    }
    const auto clusteringStart = Clock::now();
    const auto finite = finiteEmbeddingIndices(timed);
    std::vector<std::vector<double>> embeddings, rho;
    for (auto i : finite) {
        embeddings.push_back(allEmbeddings[i]);
        rho.push_back(allRho[i]);
    }
    logger_.debug("Clustering will use " + std::to_string(embeddings.size()) + "/" + std::to_string(timed.size()) +
                  " embeddings (NaN filtered)");

    std::vector<int64_t> labels;
    if (embeddings.size() >= 2) {
        labels = AHCClustering(AppLogger("com.brannowick.diarization", "OfflineAHC")).cluster(embeddings, config_.clustering.threshold);
    } else if (embeddings.size() == 1) {
        labels = {0};
    }
    VBxOutput output;
    if (!rho.empty() && !labels.empty()) {
        std::optional<SpeakerCountConstraints> bounds;
        const auto& c = config_.clustering;
        if (c.numSpeakers || c.minSpeakers || c.maxSpeakers)
            bounds = SpeakerCountConstraints::resolve(static_cast<int64_t>(embeddings.size()), c.numSpeakers,
                                                      c.minSpeakers, c.maxSpeakers);
        VBxClustering vbx(config_, plda.psi(), AppLogger("com.brannowick.diarization", "OfflineVBx"));
        output = VBxClustering::enforceSpeakerCount(vbx.cluster(rho, labels), embeddings, bounds);
    } else {
        output.hardClusters = {labels};
        output.numClusters = labels.empty() ? 0 : *std::max_element(labels.begin(), labels.end()) + 1;
    }
    auto centroids = centroidsFromVBx(embeddings, output, labels).first;
    if (centroids.empty()) centroids = meanCentroid(allEmbeddings);

    std::vector<int64_t> chunkIndices;
    for (const auto& t : timed) chunkIndices.push_back(t.chunkIndex);
    std::vector<int64_t> assignments;
    if (config_.clustering.constrainedAssignment && !output.wasAdjusted && centroids.size() >= 2)
        assignments = constrainedAssignment(cosineSimilarityMatrix(allEmbeddings, centroids), chunkIndices);
    else
        assignments = nearestCentroidAssignments(allEmbeddings, centroids);
    const auto table = chunkSpeakerClusterMatrix(prepared.segmentation, timed, assignments, centroids.size());
    const double clusteringSeconds = secondsSince(clusteringStart);
    if (assignments.empty()) {
        logger_.debug("Clustering completed in " + internal::doubleText(clusteringSeconds) + "s with no assignments");
    } else {
        std::map<int64_t, int64_t> histogram;
        for (auto a : assignments) ++histogram[a];
        std::string text;
        for (const auto& [value, count] : histogram)
            text += (text.empty() ? "" : ", ") + std::to_string(value) + ": " + std::to_string(count);
        logger_.debug("Clustering completed in " + internal::doubleText(clusteringSeconds) + "s with " +
                      std::to_string(centroids.size()) + " centroids (assignment histogram: [" + text + "])");
    }

    std::optional<OfflineReconstruction::SpanEmbedder> reembed;
    std::shared_ptr<OfflineEmbeddingExtractor> extractor;
    if (config_.zeroVoteReembed.enabled && !centroids.empty() && prepared.audioSource) {
        extractor = std::make_shared<OfflineEmbeddingExtractor>(models->fbankModel, models->embeddingModel, plda, config_);
        reembed = [extractor, source = prepared.audioSource](double start, double end) -> std::optional<std::vector<float>> {
            try {
                return extractor->embedSpan(*source, start, end);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        };
    }
    OfflineReconstruction reconstruction(config_, AppLogger("OfflineReconstruction"));
    DiarizationResult result;
    result.segments = reconstruction.reconstruct(prepared.segmentation, table, centroids, reembed);
    result.speakerDatabase = OfflineReconstruction::buildSpeakerDatabase(result.segments);
    if (config_.exportSettings.embeddingsPath)
        exportChunkEmbeddings(timed, assignments, *config_.exportSettings.embeddingsPath, logger_);
    if (config_.exposeChunkEmbeddings) result.chunkEmbeddings = publicChunkEmbeddings(timed, assignments, logger_);

    const double stageSeconds = secondsSince(stageStart);
    PipelineTimings timings;
    timings.modelCompilationSeconds = models->compilationDuration;
    timings.audioLoadingSeconds = prepared.audioLoadingSeconds;
    timings.segmentationSeconds = prepared.segmentationSeconds;
    timings.embeddingExtractionSeconds = prepared.embeddingExtractionSeconds;
    timings.speakerClusteringSeconds = clusteringSeconds;
    const double post = (prepared.prepareWallSeconds + stageSeconds) - prepared.segmentationSeconds -
                        prepared.embeddingExtractionSeconds - clusteringSeconds;
    timings.postProcessingSeconds = post > 0 ? post : 0;
    timings.totalInferenceSeconds = clusteringSeconds + (prepared.segmentationSeconds + prepared.embeddingExtractionSeconds);
    timings.totalProcessingSeconds = (clusteringSeconds + (((prepared.audioLoadingSeconds + models->compilationDuration) +
                                                            prepared.segmentationSeconds) +
                                                           prepared.embeddingExtractionSeconds)) +
                                     timings.postProcessingSeconds;
    result.timings = timings;
    return result;
}

std::vector<std::size_t> OfflineDiarizerManager::finiteEmbeddingIndices(const std::vector<TimedEmbedding>& timed) {
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < timed.size(); ++i)
        if (std::all_of(timed[i].embedding256.begin(), timed[i].embedding256.end(), [](float v) { return std::isfinite(v); }))
            indices.push_back(i);
    if (indices.empty())
        for (std::size_t i = 0; i < timed.size(); ++i) indices.push_back(i);
    return indices;
}

OfflineDiarizerManager::Centroids OfflineDiarizerManager::centroidsFromLabels(const std::vector<std::vector<double>>& vectors,
                                                                              const std::vector<int64_t>& labels) {
    if (vectors.empty() || labels.size() != vectors.size()) return {};
    std::map<int64_t, std::pair<std::vector<double>, int64_t>> sums;
    for (std::size_t i = 0; i < vectors.size(); ++i) {
        auto& [sum, count] = sums.try_emplace(labels[i], std::vector<double>(vectors[i].size(), 0.0), 0).first->second;
        for (std::size_t j = 0; j < sum.size() && j < vectors[i].size(); ++j) sum[j] += vectors[i][j];
        ++count;
    }
    Centroids out;
    for (auto& [label, entry] : sums) {
        auto& [sum, count] = entry;
        if (count >= 1)
            for (double& v : sum) v /= static_cast<double>(count);
        out.second[label] = out.first.size();
        out.first.push_back(std::move(sum));
    }
    return out;
}

OfflineDiarizerManager::Centroids OfflineDiarizerManager::centroidsFromVBx(const std::vector<std::vector<double>>& vectors,
                                                                           const VBxOutput& output,
                                                                           const std::vector<int64_t>& labels) {
    if (vectors.empty()) return {};
    if (output.wasAdjusted && !output.centroids.empty()) {
        Centroids out{output.centroids, {}};
        for (std::size_t i = 0; i < output.centroids.size(); ++i) out.second[static_cast<int64_t>(i)] = i;
        return out;
    }
    if (!output.gamma.empty()) {
        Centroids out;
        const std::size_t dimension = vectors[0].size();
        const std::size_t rows = std::min(vectors.size(), output.gamma.size());
        for (std::size_t k = 0; k < output.pi.size(); ++k) {
            if (!(output.pi[k] > 1e-7)) continue;
            std::vector<double> sum(dimension, 0.0);
            double weights = 0;
            for (std::size_t t = 0; t < rows; ++t) {
                const double w = k < output.gamma[t].size() ? output.gamma[t][k] : 0.0;
                if (!(w > 0)) continue;
                for (std::size_t j = 0; j < dimension && j < vectors[t].size(); ++j) sum[j] += w * vectors[t][j];
                weights += w;
            }
            if (weights > 0)
                for (double& v : sum) v /= weights;
            out.second[static_cast<int64_t>(k)] = out.first.size();
            out.first.push_back(std::move(sum));
        }
        if (!out.first.empty()) return out;
    }
    return centroidsFromLabels(vectors, labels);
}

std::vector<std::vector<double>> OfflineDiarizerManager::meanCentroid(const std::vector<std::vector<double>>& vectors) {
    if (vectors.empty()) return {};
    std::vector<double> mean(vectors[0].size(), 0.0);
    for (const auto& v : vectors)
        for (std::size_t j = 0; j < mean.size() && j < v.size(); ++j) mean[j] += v[j];
    for (double& v : mean) v /= static_cast<double>(vectors.size());
    return {mean};
}

std::vector<std::vector<double>> OfflineDiarizerManager::cosineSimilarityMatrix(
    const std::vector<std::vector<double>>& vectors, const std::vector<std::vector<double>>& centroids) {
    std::vector<std::vector<double>> unitCentroids;
    for (const auto& c : centroids) unitCentroids.push_back(unitOrSelf(c));
    std::vector<std::vector<double>> out;
    out.reserve(vectors.size());
    for (const auto& v : vectors) {
        const auto u = unitOrSelf(v);
        std::vector<double> row(centroids.size(), 0.0);
        for (std::size_t j = 0; j < unitCentroids.size(); ++j) {
            const auto& c = unitCentroids[j];
            if (u.empty() || c.size() != u.size()) continue;
            double dot = 0;
            for (std::size_t k = 0; k < u.size(); ++k) dot += u[k] * c[k];
            row[j] = dot;
        }
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<int64_t> OfflineDiarizerManager::nearestCentroidAssignments(const std::vector<std::vector<double>>& vectors,
                                                                        const std::vector<std::vector<double>>& centroids) {
    if (vectors.empty()) return {};
    if (centroids.empty()) return std::vector<int64_t>(vectors.size(), 0);
    std::vector<int64_t> out;
    for (const auto& row : cosineSimilarityMatrix(vectors, centroids)) {
        int64_t best = 0;
        double bestValue = -std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < row.size(); ++j)
            if (row[j] > bestValue) {
                bestValue = row[j];
                best = static_cast<int64_t>(j);
            }
        out.push_back(best);
    }
    return out;
}

std::vector<std::vector<int64_t>> OfflineDiarizerManager::chunkSpeakerClusterMatrix(
    const SegmentationOutput& segmentation, const std::vector<TimedEmbedding>& timed,
    const std::vector<int64_t>& assignments, std::size_t centroidCount) {
    const auto chunks = static_cast<std::size_t>(std::max<int64_t>(0, segmentation.numChunks));
    const auto speakers = static_cast<std::size_t>(std::max<int64_t>(0, segmentation.numSpeakers));
    std::vector<std::vector<int64_t>> table(chunks, std::vector<int64_t>(speakers, -2));
    for (std::size_t i = 0; i < timed.size() && i < assignments.size(); ++i) {
        const auto& t = timed[i];
        const int64_t a = assignments[i];
        if (t.chunkIndex >= 0 && static_cast<std::size_t>(t.chunkIndex) < chunks && t.speakerIndex >= 0 &&
            static_cast<std::size_t>(t.speakerIndex) < speakers && a >= 0 && static_cast<std::size_t>(a) < centroidCount)
            table[static_cast<std::size_t>(t.chunkIndex)][static_cast<std::size_t>(t.speakerIndex)] = a;
    }
    return table;
}

} // namespace brannowick
