#include "speech/diarization/offline/OfflineSegmentationProcessor.h"

#include "speech/diarization/offline/internal/TextFormat.h"
#include "speech/diarization/offline/EmbeddingMath.h"
#include "speech/diarization/offline/OfflineDiarizationError.h"
#include "speech/diarization/offline/internal/ArrayValues.h"
#include "speech/diarization/offline/internal/ProfilingLog.h"
#include "speech/foundation/Cancellation.h"
#include "speech/foundation/ZeroCopyDiarizerFeatureProvider.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace brannowick {

namespace {
using offline_detail::fixed;
using offline_detail::secondsSince;
using Clock = std::chrono::steady_clock;

std::string shapeText(const std::vector<int64_t>& shape) {
    std::string text;
    for (auto d : shape) text += (text.empty() ? "" : ", ") + std::to_string(d);
    return "[" + text + "]";
}

constexpr std::array<double, 9> kBins = {0.5, 0.7, 0.8, 0.9, 0.95, 0.98, 0.99, 0.995, 0.999};

struct Statistics {
    std::vector<int64_t> classFrames = std::vector<int64_t>(8, 0);
    std::vector<double> classProbability = std::vector<double>(8, 0.0);
    int64_t speechMaskFrames = 0;
    int64_t speakingFrames = 0;
    double winningSum = 0, winningMin = 1.0, winningMax = 0.0, emptyOnSpeech = 0;
    std::array<int64_t, 9> histogram{};
    int64_t windows = 0;
    double prepareSeconds = 0, predictionSeconds = 0;
};

ml::MultiArray pickOutput(const ml::FeatureProvider& result, const ml::Model& model) {
    for (const char* name : {"segments", "log_probs"}) {
        auto value = result.featureValue(name);
        if (value && value->type() == ml::FeatureType::MultiArray) return value->multiArrayValue();
    }
    for (const auto& name : result.featureNames()) {
        auto value = result.featureValue(name);
        if (value && value->type() == ml::FeatureType::MultiArray) return value->multiArrayValue();
    }
    std::string names;
    for (const auto& d : model.description().outputs) names += (names.empty() ? "" : ", ") + d.name;
    throw OfflineDiarizationError::processingFailed("Segmentation model missing expected multiarray output. Available: [" +
                                                    names + "]");
}
} // namespace

const std::vector<std::vector<int>>& OfflineSegmentationProcessor::powerset() {
    static const std::vector<std::vector<int>> table = {{}, {0}, {1}, {2}, {0, 1}, {0, 2}, {1, 2}, {0, 1, 2}};
    return table;
}

void OfflineSegmentationProcessor::warmUp(const ml::Model& model, int64_t chunkSize) {
    const auto input = memoryOptimizer_.getPooledBuffer("offline_segmentation_warmup_" + std::to_string(chunkSize),
                                                        {1, 1, chunkSize}, ml::MultiArrayDataType::Float32);
    std::fill_n(input.data<float>(), chunkSize, 0.0f);
    model.prediction(ZeroCopyDiarizerFeatureProvider({{"audio", ml::FeatureValue::fromMultiArray(input)}}));
}

void OfflineSegmentationProcessor::writeProfilingLog(const std::string& message) {
    static const AppLogger logger("OfflineSegmentation");
    offline_detail::writeProfilingLine(message, logger);
}

SegmentationOutput OfflineSegmentationProcessor::process(const AudioSampleSource& audio, const ml::Model& model,
                                                         const OfflineDiarizerConfig::Segmentation& config,
                                                         const ChunkHandler& chunkHandler, std::stop_token stop) {
    const int64_t total = audio.sampleCount();
    if (total <= 0) throw OfflineDiarizationError::noSpeechDetected();
    const int64_t chunkSize = config.windowSamples();
    const int64_t step = config.stepSamples();
    if (chunkSize < 1) throw OfflineDiarizationError::processingFailed("Segmentation window holds no samples");
    logger_.debug("Offline segmentation: chunkSize=" + std::to_string(chunkSize) + ", stepSize=" + std::to_string(step) +
                  ", totalSamples=" + std::to_string(total));
    Statistics stats;
    std::vector<float> window(static_cast<std::size_t>(chunkSize), 0.0f);
    try {
        warmUp(model, chunkSize);
    } catch (const std::exception& error) {
        logger_.debug(std::string("Segmentation warmup skipped due to error: ") + error.what());
    }

    const auto& table = powerset();
    const auto P = static_cast<int64_t>(table.size());
    SegmentationOutput output;
    output.numSpeakers = localSpeakers;
    bool handlerEnabled = static_cast<bool>(chunkHandler);
    bool filledBefore = false;
    int64_t lastStart = 0;
    int64_t nextStart = 0;
    int64_t chunkIndex = 0;
    bool first = true;

    auto fillWindow = [&](int64_t start) {
        std::fill(window.begin(), window.end(), 0.0f);
        audio.copySamples(window.data(), start, std::min(total - start, chunkSize));
    };
    auto shiftAndFillWindow = [&](int64_t start) {
        const int64_t keep = chunkSize - step;
        std::memmove(window.data(), window.data() + step, static_cast<std::size_t>(keep) * sizeof(float));
        std::fill(window.begin() + keep, window.end(), 0.0f);
        const int64_t readFrom = start + keep;
        if (readFrom < total) audio.copySamples(window.data() + keep, readFrom, std::min(step, total - readFrom));
    };

    while (true) {
        throwIfCancelled(stop);
        std::vector<int64_t> starts;
        while (static_cast<int64_t>(starts.size()) < maxBatchWindows && nextStart < total) {
            starts.push_back(nextStart);
            nextStart += step;
        }
        if (starts.empty()) {
            if (first) throw OfflineDiarizationError::processingFailed("Segmentation produced no analysis windows");
            break;
        }
        first = false;
        const auto n = static_cast<int64_t>(starts.size());
        const auto t0 = Clock::now();
        const auto input = memoryOptimizer_.getPooledBuffer(
            "offline_segmentation_audio_" + std::to_string(n) + "_" + std::to_string(chunkSize), {n, 1, chunkSize},
            ml::MultiArrayDataType::Float32);
        for (int64_t w = 0; w < n; ++w) {
            const int64_t start = starts[static_cast<std::size_t>(w)];
            if (step < chunkSize && filledBefore && start == lastStart + step) shiftAndFillWindow(start);
            else fillWindow(start);
            filledBefore = true;
            lastStart = start;
            std::memcpy(input.data<float>() + w * chunkSize, window.data(), static_cast<std::size_t>(chunkSize) * sizeof(float));
        }
        stats.prepareSeconds += secondsSince(t0);

        memoryOptimizer_.prefetch(input);
        std::unique_ptr<ml::FeatureProvider> result;
        {
            SignpostInterval interval(signposter_, "Segmentation Model Prediction");
            throwIfCancelled(stop);
            const auto t1 = Clock::now();
            result = model.prediction(ZeroCopyDiarizerFeatureProvider({{"audio", ml::FeatureValue::fromMultiArray(input)}}));
            stats.predictionSeconds += secondsSince(t1);
        }
        const auto scores = pickOutput(*result, model);
        const auto& shape = scores.shape();
        int64_t batch = 1, F = 0, K = 0;
        if (shape.size() == 3) {
            batch = shape[0];
            F = shape[1];
            K = shape[2];
        } else if (shape.size() == 2) {
            F = shape[0];
            K = shape[1];
        }
        if ((shape.size() != 2 && shape.size() != 3) || F < 1 || K < 1)
            throw OfflineDiarizationError::processingFailed("Unexpected segmentation output shape " + shapeText(shape));
        if (output.numFrames == 0) {
            output.numFrames = F;
            output.frameDuration = config.windowDurationSeconds / static_cast<double>(F);
        } else if (output.numFrames != F) {
            throw OfflineDiarizationError::processingFailed("Segmentation output changed from " +
                                                            std::to_string(output.numFrames) + " to " +
                                                            std::to_string(F) + " frames per window");
        }
        if (K > P)
            logger_.error("Segmentation model returned " + std::to_string(K) + " classes but only " + std::to_string(P) +
                          " powerset entries available");
        const int64_t decoded = std::min(n, batch);
        const auto values = offline_detail::readFloats(scores, decoded * F * K);
        std::vector<float> row(static_cast<std::size_t>(K));
        for (int64_t w = 0; w < decoded; ++w) {
            const double offset = static_cast<double>(starts[static_cast<std::size_t>(w)]) / static_cast<double>(config.sampleRate);
            std::vector<std::vector<float>> logRows(static_cast<std::size_t>(F));
            std::vector<std::vector<float>> activity(static_cast<std::size_t>(F), std::vector<float>(localSpeakers, 0.0f));
            for (int64_t f = 0; f < F; ++f) {
                const float* x = values.data() + (w * F + f) * K;
                int64_t winner = 0;
                for (int64_t k = 1; k < K; ++k)
                    if (x[k] > x[winner]) winner = k;
                const float norm = logSumExp(std::span<const float>(x, static_cast<std::size_t>(K)));
                auto& logRow = logRows[static_cast<std::size_t>(f)];
                logRow.resize(static_cast<std::size_t>(K));
                for (int64_t k = 0; k < K; ++k) {
                    logRow[static_cast<std::size_t>(k)] = x[k] - norm;
                    row[static_cast<std::size_t>(k)] = std::exp(logRow[static_cast<std::size_t>(k)]);
                }
                for (int64_t k = 0; k < std::min(P, K); ++k) stats.classProbability[static_cast<std::size_t>(k)] += row[static_cast<std::size_t>(k)];
                if (winner < P) ++stats.classFrames[static_cast<std::size_t>(winner)];
                const int64_t c = std::min(winner, P - 1);
                const auto& speakers = table[static_cast<std::size_t>(c)];
                if (!speakers.empty()) {
                    for (int s : speakers) activity[static_cast<std::size_t>(f)][static_cast<std::size_t>(s)] = 1.0f;
                    const double pc = c < K ? row[static_cast<std::size_t>(c)] : 0.0;
                    ++stats.speakingFrames;
                    stats.winningSum += pc;
                    stats.winningMin = std::min(stats.winningMin, pc);
                    stats.winningMax = std::max(stats.winningMax, pc);
                    for (std::size_t b = 0; b < kBins.size(); ++b)
                        if (kBins[b] <= pc) ++stats.histogram[b];
                    stats.emptyOnSpeech += row[0];
                }
                const double speech = std::clamp(1.0 - row[0], 0.0, 1.0);
                if (speech >= config.speechOnsetThreshold) ++stats.speechMaskFrames;
            }
            output.chunkOffsets.push_back(offset);
            if (handlerEnabled) {
                SegmentationChunk chunk{chunkIndex, offset, output.frameDuration, logRows, activity};
                if (chunkHandler(chunk)) handlerEnabled = false;
            }
            if (chunkIndex == 0) {
                std::string counts;
                for (int64_t s = 0; s < localSpeakers; ++s) {
                    int64_t frames = 0;
                    for (const auto& a : activity)
                        if (a[static_cast<std::size_t>(s)] >= config.speechOnsetThreshold) ++frames;
                    counts += (counts.empty() ? "" : ", ") + std::to_string(frames);
                }
                logger_.debug("Chunk 0 speaker frame counts: [" + counts + "]");
            }
            output.logProbs.push_back(std::move(logRows));
            output.speakerWeights.push_back(std::move(activity));
            ++chunkIndex;
        }
        stats.windows += n;
        throwIfCancelled(stop);
    }
    output.numChunks = static_cast<int64_t>(output.speakerWeights.size());

    int64_t counted = 0;
    for (auto c : stats.classFrames) counted += c;
    if (counted > 0) {
        const int64_t speechFrames = counted - stats.classFrames[0];
        logger_.debug("Segmentation histogram: speechFrames=" + std::to_string(speechFrames) + " totalFrames=" +
                      std::to_string(counted) + " speechRatio=" +
                      fixed(static_cast<double>(speechFrames) / static_cast<double>(counted), 3) + " avgNonSpeechProb=" +
                      fixed(stats.classProbability[0] / static_cast<double>(counted), 3));
    }
    const int64_t maskFrames = output.numFrames * output.numChunks;
    if (stats.speechMaskFrames > 0 && maskFrames > 0)
        logger_.debug("Segmentation mask speech frames = " + std::to_string(stats.speechMaskFrames) + " / " +
                      std::to_string(maskFrames) + " (ratio=" +
                      fixed(static_cast<double>(stats.speechMaskFrames) / static_cast<double>(maskFrames), 3) +
                      ", speechSeconds≈" + fixed(static_cast<double>(stats.speechMaskFrames) * output.frameDuration, 1) +
                      "s)");
    if (stats.speakingFrames > 0) {
        const auto count = static_cast<double>(stats.speakingFrames);
        logger_.debug("Winning speaker probability stats: count=" + std::to_string(stats.speakingFrames) +
                      ", avg=" + fixed(stats.winningSum / count, 3) + ", min=" + fixed(stats.winningMin, 3) +
                      ", max=" + fixed(stats.winningMax, 3));
        std::string bins;
        for (std::size_t b = 0; b < kBins.size(); ++b)
            bins += (bins.empty() ? "" : ", ") + std::string("≥") + fixed(kBins[b], 3) + ":" + std::to_string(stats.histogram[b]);
        logger_.debug("Winning probability distribution " + bins);
        logger_.debug("Empty-class probability on speech frames: avg=" + fixed(stats.emptyOnSpeech / count, 3));
    }
    if (stats.windows > 0) {
        const auto w = static_cast<double>(stats.windows);
        const std::string line = "Segmentation timings: windows=" + std::to_string(stats.windows) + " prepareTotal=" +
                                 fixed(stats.prepareSeconds * 1000, 2) + "ms (perWindow=" +
                                 fixed(stats.prepareSeconds * 1000 / w, 4) + "ms) predictionTotal=" +
                                 fixed(stats.predictionSeconds * 1000, 2) + "ms (perWindow=" +
                                 fixed(stats.predictionSeconds * 1000 / w, 4) + "ms)";
        logger_.debug(line);
        writeProfilingLog(line);
    }
    return output;
}

} // namespace brannowick
