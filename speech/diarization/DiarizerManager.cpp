#include "speech/diarization/DiarizerManager.h"

#include "speech/diarization/DiarizerError.h"
#include "speech/diarization/offline/AudioValidation.h"
#include "speech/diarization/offline/EmbeddingMath.h"
#include "speech/foundation/Cancellation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace brannowick {

namespace {
using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// Whole seconds, halves away from zero.
int64_t wholeSeconds(float value) { return static_cast<int64_t>(std::llround(static_cast<double>(value))); }

std::string secondsText(int64_t s) { return std::to_string(s) + " s"; }
} // namespace

DiarizerManager::DiarizerManager(const DiarizerConfig& config)
    : speakerManager(1.2f * config.clusteringThreshold, 0.8f * config.clusteringThreshold, config.minSpeechDuration,
                     config.minEmbeddingUpdateDuration),
      config_(config) {}

void DiarizerManager::initialize(const DiarizerModels& models) {
    logger_.info("Initializing diarization system");
    embeddingExtractor = std::make_shared<EmbeddingExtractor>(models.embeddingModel);
    logger_.info("EmbeddingExtractor initialized with embedding model");
    models_ = models;
}

void DiarizerManager::cleanup() {
    models_.reset();
    logger_.info("Diarization resources cleaned up");
}

bool DiarizerManager::validateEmbedding(std::span<const float> embedding) const { return isValidEmbedding(embedding); }

AudioValidationResult DiarizerManager::validateAudio(std::span<const float> samples) const {
    return AudioValidation::validate(samples);
}

void DiarizerManager::initializeKnownSpeakers(const std::vector<Speaker>& speakers) {
    speakerManager.initializeKnownSpeakers(speakers, SpeakerInitializationMode::skip, true);
}

DiarizationResult DiarizerManager::performCompleteDiarization(std::span<const float> samples, int64_t sampleRate,
                                                              double atTime,
                                                              const std::function<void(double)>& progressHandler,
                                                              std::stop_token stop) {
    if (!models_) throw DiarizerError::notInitialized();
    if (sampleRate <= 0) throw DiarizerError::processingFailed("The sample rate must be positive");
    const int64_t durationSeconds = wholeSeconds(config_.chunkDuration);
    const int64_t overlapSeconds = wholeSeconds(config_.chunkOverlap);
    if (durationSeconds <= 0)
        throw DiarizerError::processingFailed("chunkDuration must be at least one second once rounded (given " +
                                              std::to_string(config_.chunkDuration) + ")");
    if (overlapSeconds >= durationSeconds)
        throw DiarizerError::processingFailed("chunkOverlap (" + secondsText(overlapSeconds) +
                                              ") must be shorter than chunkDuration (" + secondsText(durationSeconds) +
                                              ")");
    const int64_t chunkSize = sampleRate * durationSeconds;
    const int64_t step = chunkSize - sampleRate * overlapSeconds;
    // A chunk longer than the models' window is analysed window by window.
    const int64_t windowSize = std::min(chunkSize, kWindowSamples);
    const auto total = static_cast<int64_t>(samples.size());

    std::vector<TimedSpeakerSegment> segments;
    double segmentation = 0, embedding = 0, clustering = 0;
    for (int64_t start = 0; start < total; start += step) {
        const int64_t chunkLength = std::min(total - start, chunkSize);
        for (int64_t windowStart = 0; windowStart < chunkLength; windowStart += windowSize) {
            throwIfCancelled(stop);
            const auto window = samples.subspan(static_cast<std::size_t>(start + windowStart),
                                                static_cast<std::size_t>(std::min(chunkLength - windowStart, windowSize)));
            if (windowBuffer_.size() != static_cast<std::size_t>(windowSize))
                windowBuffer_.assign(static_cast<std::size_t>(windowSize), 0.0f);
            std::fill(windowBuffer_.begin(), windowBuffer_.end(), 0.0f);
            std::copy(window.begin(), window.end(), windowBuffer_.begin());
            const double offset = atTime + static_cast<double>(start + windowStart) / static_cast<double>(sampleRate);
            auto result = processChunk(windowBuffer_, offset);
            segments.insert(segments.end(), std::make_move_iterator(result.segments.begin()),
                            std::make_move_iterator(result.segments.end()));
            segmentation += result.segmentation;
            embedding += result.embedding;
            clustering += result.clustering;
        }
        if (progressHandler)
            progressHandler(static_cast<double>(std::min(total, start + step)) / static_cast<double>(total));
    }
    if (progressHandler) progressHandler(1.0);
    const auto postStart = Clock::now();
    const double postProcessing = seconds(postStart, Clock::now());

    DiarizationResult result;
    result.segments = std::move(segments);
    if (config_.debugMode) {
        std::map<std::string, std::vector<float>> database;
        for (const auto& speaker : speakerManager.getSpeakerList()) database[speaker.id()] = speaker.currentEmbedding;
        result.speakerDatabase = std::move(database);
        result.timings = PipelineTimings(models_->compilationDuration, 0, segmentation, embedding, clustering,
                                         postProcessing);
    }
    return result;
}

DiarizerManager::WindowResult DiarizerManager::processChunk(std::span<const float> window, double offsetSeconds) {
    WindowResult out;
    const auto start = Clock::now();
    const auto activity = segmentationProcessor_.process(window, *models_->segmentationModel, kWindowSamples);
    const auto segmented = Clock::now();
    out.segmentation = seconds(start, segmented);
    if (!embeddingExtractor) throw DiarizerError::notInitialized();

    constexpr int S = SegmentationResult::kSlots;
    const int64_t F = activity.frames;
    std::vector<std::vector<float>> masks(S, std::vector<float>(static_cast<std::size_t>(F), 0.0f));
    std::vector<float> activities(S, 0.0f);
    for (int64_t f = 0; f < F; ++f) {
        float sum = 0;
        for (int s = 0; s < S; ++s) sum += activity.at(f, s);
        for (int s = 0; s < S; ++s) {
            activities[static_cast<std::size_t>(s)] += activity.at(f, s);
            // Frames where two speakers overlap would blur both voices.
            if (sum < 2) masks[static_cast<std::size_t>(s)][static_cast<std::size_t>(f)] = activity.at(f, s);
        }
    }
    const auto embeddings = embeddingExtractor->getEmbeddings(window, masks, config_.minActiveFramesCount);
    const auto embedded = Clock::now();
    out.embedding = seconds(segmented, embedded);

    std::vector<std::string> ids(S);
    for (int s = 0; s < S; ++s) {
        const auto& e = embeddings[static_cast<std::size_t>(s)];
        if (!(activities[static_cast<std::size_t>(s)] > config_.minActiveFramesCount) || !isValidEmbedding(e)) continue;
        const float speech = static_cast<float>(activities[static_cast<std::size_t>(s)] * kFrameStepSeconds);
        if (auto speaker = speakerManager.assignSpeaker(e, speech)) ids[static_cast<std::size_t>(s)] = speaker->id();
    }
    out.clustering = seconds(embedded, Clock::now());
    out.segments = buildSegments(activity, embeddings, ids, activities, offsetSeconds);
    return out;
}

std::vector<TimedSpeakerSegment> DiarizerManager::buildSegments(const SegmentationResult& segmentation,
                                                                const std::vector<std::vector<float>>& embeddings,
                                                                const std::vector<std::string>& speakerIds,
                                                                const std::vector<float>& activities,
                                                                double offsetSeconds) const {
    constexpr int S = SegmentationResult::kSlots;
    const int64_t F = segmentation.frames;
    std::vector<TimedSpeakerSegment> segments;
    for (int j = 0; j < S; ++j) {
        const float slotActivity = activities[static_cast<std::size_t>(j)];
        if (!(slotActivity >= config_.minActiveFramesCount)) continue;
        const auto& id = speakerIds[static_cast<std::size_t>(j)];
        const auto& embedding = embeddings[static_cast<std::size_t>(j)];
        auto close = [&](int64_t a, int64_t b) {
            const double startTime = offsetSeconds + kFrameStepSeconds * static_cast<double>(a);
            const double endTime = offsetSeconds + kFrameStepSeconds * static_cast<double>(b);
            if (id.empty() || embedding.empty() || static_cast<float>(endTime - startTime) < config_.minSpeechDuration)
                return;
            const float norm = std::sqrt(sumOfSquares(embedding));
            const float quality = slotActivity / static_cast<float>(b - a) * std::min(norm / 10.0f, 1.0f);
            segments.emplace_back(id, embedding, static_cast<float>(startTime), static_cast<float>(endTime), quality);
        };
        bool inside = false;
        int64_t first = 0;
        for (int64_t f = 0; f < F; ++f) {
            const float own = segmentation.at(f, j);
            if (std::isnan(own)) continue;
            bool otherLoud = false;
            for (int k = 0; k < S; ++k)
                if (k != j && segmentation.at(f, k) > 0.3f) otherLoud = true;
            const bool active = own > (otherLoud ? 0.15f : 0.3f);
            if (active && !inside) {
                first = f;
                inside = true;
            } else if (!active && inside) {
                close(first, f);
                inside = false;
            }
        }
        if (inside) close(first, F);
    }
    std::stable_sort(segments.begin(), segments.end(), [](const TimedSpeakerSegment& a, const TimedSpeakerSegment& b) {
        return a.startTimeSeconds < b.startTimeSeconds;
    });
    return segments;
}

std::vector<float> DiarizerManager::extractSpeakerEmbedding(std::span<const float> audio) {
    if (!embeddingExtractor || !models_) throw DiarizerError::notInitialized();
    const auto* output = models_->segmentationModel->description().output("segments");
    const auto* constraint = output && output->multiArrayConstraint ? &*output->multiArrayConstraint : nullptr;
    if (!constraint || constraint->shape.size() <= 1 || constraint->shape[1] <= 0)
        throw DiarizerError::processingFailed("Cannot determine segmentation frame count from model output shape");
    const std::vector<std::vector<float>> masks = {std::vector<float>(static_cast<std::size_t>(constraint->shape[1]), 1.0f)};
    auto embeddings = embeddingExtractor->getEmbeddings(audio, masks, 10.0f);
    if (embeddings.empty()) throw DiarizerError::embeddingExtractionFailed();
    return std::move(embeddings.front());
}

} // namespace brannowick
