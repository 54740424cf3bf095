#include "speech/diarization/offline/OfflineEmbeddingExtractor.h"

#include "speech/diarization/offline/internal/TextFormat.h"
#include "speech/diarization/offline/OfflineDiarizationError.h"
#include "speech/diarization/offline/internal/ArrayValues.h"
#include "speech/diarization/offline/internal/ProfilingLog.h"
#include "speech/foundation/Cancellation.h"
#include "speech/foundation/ZeroCopyDiarizerFeatureProvider.h"
#include "speech/foundation/internal/DoubleText.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace brannowick {

namespace {
using offline_detail::fixed;
using offline_detail::secondsSince;
using Clock = std::chrono::steady_clock;

const ml::MultiArrayConstraint* arrayConstraint(const ml::FeatureDescription* d) {
    if (d == nullptr || d->type != ml::FeatureType::MultiArray || !d->multiArrayConstraint) return nullptr;
    return &*d->multiArrayConstraint;
}

int64_t lastDimension(const ml::MultiArrayConstraint& c, int64_t fallback) {
    const auto& shape = c.shape;
    if (shape.empty()) return fallback;
    if (shape.back() >= 1) return shape.back();
    if (shape.size() >= 2 && shape[shape.size() - 2] >= 1) return shape[shape.size() - 2];
    return fallback;
}

std::vector<int64_t> resolveShape(const ml::MultiArrayConstraint& c, const std::vector<int64_t>& desired) {
    auto desiredAt = [&](std::size_t i) -> int64_t {
        if (desired.empty()) return 1;
        return std::max<int64_t>(1, i < desired.size() ? desired[i] : desired.back());
    };
    if (c.shape.empty()) {
        std::vector<int64_t> out;
        for (std::size_t i = 0; i < desired.size(); ++i) out.push_back(desiredAt(i));
        return out;
    }
    std::vector<int64_t> out;
    for (std::size_t i = 0; i < c.shape.size(); ++i) out.push_back(c.shape[i] > 0 ? c.shape[i] : desiredAt(i));
    return out;
}

std::vector<int64_t> desiredShape(std::size_t rank, int64_t last) {
    std::vector<int64_t> shape(rank, 1);
    shape.back() = last;
    return shape;
}

std::string dims(const std::vector<int64_t>& shape) {
    std::string text;
    for (auto d : shape) text += (text.empty() ? "" : "×") + std::to_string(d);
    return "[" + text + "]";
}

float sum(const std::vector<float>& v) {
    float s = 0;
    for (float x : v) s += x;
    return s;
}

struct ChunkBatchInfo {
    int64_t chunkIndex;
    double chunkOffsetSeconds;
    double frameDuration;
    std::vector<std::vector<float>> speakerWeights;
};

struct Pending {
    int64_t chunkIndex, speakerIndex, startFrame, endFrame;
    std::vector<float> frameWeights;
    double startTime, endTime;
};

struct CachedSpeakerEmbedding {
    std::vector<float> mask;
    std::vector<float> embedding;
};
} // namespace

OfflineEmbeddingExtractor::OfflineEmbeddingExtractor(std::shared_ptr<const ml::Model> fbankModel,
                                                     std::shared_ptr<const ml::Model> embeddingModel,
                                                     PLDATransform pldaTransform, OfflineDiarizerConfig config)
    : fbankModel_(std::move(fbankModel)), embeddingModel_(std::move(embeddingModel)), plda_(std::move(pldaTransform)),
      config_(std::move(config)), memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()) {
    auto refuse = [&](const std::string& text) {
        logger_.error(text);
        throw OfflineDiarizationError::processingFailed(text);
    };
    if (!fbankModel_ || !embeddingModel_) refuse("FBANK or embedding model missing; required for offline pipeline");
    const auto& fbank = fbankModel_->description();
    const auto& embedding = embeddingModel_->description();
    const auto* audio = arrayConstraint(fbank.input("audio"));
    if (audio == nullptr) refuse("FBANK model is missing `audio` multiarray input; required for offline pipeline");
    const int64_t window = config_.segmentation.windowSamples();
    audioSampleCount_ = std::max<int64_t>(1, std::min(lastDimension(*audio, window), window));
    fbankInputShape_ = resolveShape(*audio, desiredShape(std::max<std::size_t>(3, audio->shape.size()), audioSampleCount_));
    const auto* features = fbank.output("fbank_features");
    if (features == nullptr || features->type != ml::FeatureType::MultiArray)
        refuse("FBANK model missing `fbank_features` multiarray output");
    const auto* featureInput = embedding.input("fbank_features");
    if (featureInput == nullptr || featureInput->type != ml::FeatureType::MultiArray)
        refuse("Embedding model missing `fbank_features` multiarray input");
    const auto* weights = arrayConstraint(embedding.input("weights"));
    if (weights == nullptr) refuse("Embedding model missing `weights` multiarray input");
    weightFrameCount_ = std::max<int64_t>(1, lastDimension(*weights, 589));
    weightInputShape_ = resolveShape(*weights, desiredShape(std::max<std::size_t>(2, weights->shape.size()), weightFrameCount_));
    modelBatchLimit_ = std::min<int64_t>(32, std::max<int64_t>(1, config_.embedding.batchSize));
    if (embedding.output("embedding") == nullptr) refuse("Embedding model missing `embedding` multiarray output");
    logger_.debug("Offline embedding configured with FBANK input audio" + dims(fbankInputShape_) +
                  " → fbank_features; embedding consumes fbank_features + weights" + dims(weightInputShape_) +
                  " (frames=" + std::to_string(weightFrameCount_) + ", batchLimit=" + std::to_string(modelBatchLimit_) +
                  ") → embedding");
}

ml::MultiArray OfflineEmbeddingExtractor::makeAudioArray(const float* samples, int64_t count) const {
    auto array = memoryOptimizer_->createAlignedArray(fbankInputShape_, ml::MultiArrayDataType::Float32);
    const int64_t n = std::max<int64_t>(0, std::min({array.count(), audioSampleCount_, count}));
    if (n > 0) std::memcpy(array.data<float>(), samples, static_cast<std::size_t>(n) * sizeof(float));
    return array;
}

ml::MultiArray OfflineEmbeddingExtractor::makeWeightsArray(const std::vector<float>& weights) const {
    auto array = memoryOptimizer_->createAlignedArray(weightInputShape_, ml::MultiArrayDataType::Float32);
    const int64_t n = std::min({array.count(), weightFrameCount_, static_cast<int64_t>(weights.size())});
    if (n > 0) std::memcpy(array.data<float>(), weights.data(), static_cast<std::size_t>(n) * sizeof(float));
    return array;
}

std::vector<ml::MultiArray> OfflineEmbeddingExtractor::runFbankModel(const std::vector<ml::MultiArray>& inputs) const {
    std::vector<ml::MultiArray> outputs;
    outputs.reserve(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        memoryOptimizer_->prefetch(inputs[i]);
        const ZeroCopyDiarizerFeatureProvider provider({{"audio", ml::FeatureValue::fromMultiArray(inputs[i])}});
        const auto result = fbankModel_->prediction(provider);
        const auto value = result->featureValue("fbank_features");
        if (!value || value->type() != ml::FeatureType::MultiArray)
            throw OfflineDiarizationError::processingFailed("FBANK model missing fbank_features output at batch index " +
                                                            std::to_string(i));
        outputs.push_back(value->multiArrayValue());
    }
    return outputs;
}

ml::MultiArray OfflineEmbeddingExtractor::runFbank(const ml::MultiArray& input) const {
    auto outputs = runFbankModel({input});
    if (outputs.empty()) throw OfflineDiarizationError::processingFailed("FBANK model produced no output");
    return outputs.front();
}

std::vector<float> OfflineEmbeddingExtractor::runEmbeddingModel(const ml::MultiArray& features,
                                                                const ml::MultiArray& weights) const {
    const ZeroCopyDiarizerFeatureProvider provider({{"fbank_features", ml::FeatureValue::fromMultiArray(features)},
                                                    {"weights", ml::FeatureValue::fromMultiArray(weights)}});
    memoryOptimizer_->prefetch(features);
    memoryOptimizer_->prefetch(weights);
    const auto result = embeddingModel_->prediction(provider);
    const auto value = result->featureValue("embedding");
    if (!value || value->type() != ml::FeatureType::MultiArray)
        throw OfflineDiarizationError::processingFailed("Embedding model missing embedding output");
    return offline_detail::readFloats(value->multiArrayValue());
}

void OfflineEmbeddingExtractor::prewarm() const {
    const auto input = memoryOptimizer_->createAlignedArray(fbankInputShape_, ml::MultiArrayDataType::Float32);
    const auto features = runFbank(input);
    runEmbeddingModel(features, makeWeightsArray(std::vector<float>(static_cast<std::size_t>(weightFrameCount_), 0.0f)));
}

float OfflineEmbeddingExtractor::maskCosineSimilarity(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.empty() || a.size() != b.size()) return 0;
    float dot = 0, na = 0, nb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        na += a[i] * a[i];
        nb += b[i] * b[i];
    }
    const float denominator = std::sqrt(na) * std::sqrt(nb);
    return denominator > 0 ? dot / denominator : 0;
}

void OfflineEmbeddingExtractor::writeProfilingLog(const std::string& message) {
    static const AppLogger logger("com.brannowick.diarization", "OfflineEmbedding");
    offline_detail::writeProfilingLine(message, logger);
}

std::vector<float> OfflineEmbeddingExtractor::embedSpan(const AudioSampleSource& audio, double start, double end) const {
    const double rate = static_cast<double>(config_.segmentation.sampleRate);
    const int64_t window = config_.segmentation.windowSamples();
    const double total = static_cast<double>(audio.sampleCount());
    const double first = std::clamp(std::round(start * rate), 0.0, total);
    const double last = std::clamp(std::round(end * rate), 0.0, total);
    const double length = std::min(last - first, static_cast<double>(window));
    if (!(length >= 1) || window < 1) {
        throw OfflineDiarizationError::processingFailed("embedSpan: empty span [" + internal::doubleText(start) + "s, " +
                                                        internal::doubleText(end) + "s)");
    }
    std::vector<float> buffer(static_cast<std::size_t>(window), 0.0f);
    audio.copySamples(buffer.data(), static_cast<int64_t>(first), static_cast<int64_t>(length));
    const auto features = runFbank(makeAudioArray(buffer.data(), static_cast<int64_t>(length)));
    const double fraction = length / static_cast<double>(window);
    const auto active = std::max<int64_t>(
        1, std::min<int64_t>(weightFrameCount_, static_cast<int64_t>(std::round(fraction * static_cast<double>(weightFrameCount_)))));
    std::vector<float> weights(static_cast<std::size_t>(weightFrameCount_), 0.0f);
    std::fill_n(weights.begin(), active, 1.0f);
    return runEmbeddingModel(features, makeWeightsArray(weights));
}

std::vector<TimedEmbedding> OfflineEmbeddingExtractor::extractEmbeddingsFromSegmentation(
    const AudioSampleSource& audio, const SegmentationOutput& segmentation, std::stop_token stop) const {
    SegmentationChunkStream stream;
    for (int64_t i = 0; i < segmentation.numChunks; ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (index >= segmentation.speakerWeights.size() || segmentation.speakerWeights[index].empty()) continue;
        SegmentationChunk chunk;
        chunk.chunkIndex = i;
        chunk.chunkOffsetSeconds = index < segmentation.chunkOffsets.size()
                                       ? segmentation.chunkOffsets[index]
                                       : static_cast<double>(i) * config_.segmentation.windowDurationSeconds;
        chunk.frameDuration = segmentation.frameDuration;
        if (index < segmentation.logProbs.size()) chunk.logProbs = segmentation.logProbs[index];
        chunk.speakerWeights = segmentation.speakerWeights[index];
        stream.yield(std::move(chunk));
    }
    stream.finish();
    return extractEmbeddings(audio, stream, stop);
}

std::vector<TimedEmbedding> OfflineEmbeddingExtractor::extractEmbeddings(const AudioSampleSource& audio,
                                                                         SegmentationChunkStream& stream,
                                                                         std::stop_token stop) const {
    const auto& seg = config_.segmentation;
    const double windowDuration = seg.windowDurationSeconds;
    const double rate = static_cast<double>(seg.sampleRate);
    const int64_t windowSamples = std::max<int64_t>(1, seg.windowSamples());
    const auto windowBatchSize = static_cast<std::size_t>(std::min<int64_t>(modelBatchLimit_, 32));
    const auto embeddingBatchSize =
        static_cast<std::size_t>(std::max<int64_t>(1, std::min(config_.embedding.batchSize, modelBatchLimit_)));
    const bool excludeOverlap = config_.embedding.excludeOverlap;
    const bool reuse = config_.embedding.skipStrategy.kind == OfflineDiarizerConfig::EmbeddingSkipStrategy::Kind::maskSimilarity;
    const float reuseThreshold = config_.embedding.skipStrategy.threshold;
    const double totalSamples = static_cast<double>(audio.sampleCount());

    std::vector<ml::MultiArray> batchInputs;
    std::vector<ChunkBatchInfo> batchInfos;
    std::vector<Pending> pending;
    std::vector<std::vector<float>> pendingEmbeddings;
    std::map<int64_t, CachedSpeakerEmbedding> cache;
    std::vector<TimedEmbedding> result;
    result.reserve(static_cast<std::size_t>(std::max<int64_t>(1, config_.embedding.batchSize) * 8));
    std::vector<float> buffer(static_cast<std::size_t>(windowSamples));
    double fbankTime = 0, maskTime = 0, resampleTime = 0, embeddingTime = 0, pldaTime = 0;
    int64_t windows = 0, fbankBatches = 0, pldaBatches = 0, masksEvaluated = 0, validMasks = 0, fallbackMasks = 0,
            emptyMasks = 0, reused = 0;
    double activeWeight = 0;

    try {
        prewarm();
    } catch (const std::exception& error) {
        logger_.debug(std::string("Embedding warmup skipped due to error: ") + error.what());
    }

    auto flushPending = [&] {
        if (pending.empty()) return;
        const auto t0 = Clock::now();
        auto rows = plda_.transform(pendingEmbeddings, stop);
        pldaTime += secondsSince(t0);
        ++pldaBatches;
        if (rows.size() != pending.size())
            throw OfflineDiarizationError::processingFailed("PldaRho batch size mismatch (expected " +
                                                            std::to_string(pending.size()) + ", got " +
                                                            std::to_string(rows.size()) + ")");
        for (std::size_t i = 0; i < pending.size(); ++i) {
            auto& p = pending[i];
            result.push_back(TimedEmbedding{p.chunkIndex, p.speakerIndex, p.startFrame, p.endFrame,
                                            std::move(p.frameWeights), p.startTime, p.endTime,
                                            std::move(pendingEmbeddings[i]), std::move(rows[i])});
        }
        pending.clear();
        pendingEmbeddings.clear();
    };

    auto processWindow = [&](const ChunkBatchInfo& info, const ml::MultiArray& features) {
        const auto& rows = info.speakerWeights;
        const std::size_t F = rows.size();
        const std::size_t S = rows.empty() ? 0 : rows[0].size();
        const double minActive = info.frameDuration > 0
                                     ? std::max(1.0, std::ceil(config_.embedding.minSegmentDurationSeconds / info.frameDuration))
                                     : 1.0;
        if (F * S < 1) return;
        std::vector<bool> overlapped(F, false);
        std::vector<std::vector<float>> masks(S, std::vector<float>(F, 0.0f));
        for (std::size_t f = 0; f < F; ++f) {
            int active = 0;
            for (std::size_t s = 0; s < S; ++s) {
                const float w = s < rows[f].size() ? rows[f][s] : 0.0f;
                masks[s][f] = w;
                if (w > 0.001f) ++active;
            }
            overlapped[f] = excludeOverlap && active >= 2;
        }
        for (std::size_t s = 0; s < S; ++s) {
            const auto t0 = Clock::now();
            const auto& full = masks[s];
            const float fullSum = sum(full);
            if (!(fullSum > 0)) {
                ++emptyMasks;
                maskTime += secondsSince(t0);
                continue;
            }
            std::vector<float> clean = full;
            if (excludeOverlap)
                for (std::size_t f = 0; f < F; ++f)
                    if (overlapped[f]) clean[f] = 0;
            const float cleanSum = sum(clean);
            if (cleanSum < 0.2f * static_cast<float>(F)) {
                ++emptyMasks;
                maskTime += secondsSince(t0);
                continue;
            }
            const bool useClean = cleanSum >= minActive;
            if (!useClean) ++fallbackMasks;
            const std::vector<float>& chosen = useClean ? clean : full;
            const double weight = useClean ? cleanSum : fullSum;
            maskTime += secondsSince(t0);

            const auto t1 = Clock::now();
            std::vector<float> resampled;
            if (static_cast<int64_t>(F) == weightFrameCount_) resampled = chosen;
            else if (weightFrameCount_ >= 1) resampled = MaskResamplingPlan(static_cast<int64_t>(F), weightFrameCount_).apply(chosen);
            const bool usable = !resampled.empty() && sum(resampled) > 0;
            resampleTime += secondsSince(t1);
            if (!usable) {
                ++emptyMasks;
                continue;
            }
            std::vector<float> embedding;
            const auto cached = reuse ? cache.find(static_cast<int64_t>(s)) : cache.end();
            if (cached != cache.end() && maskCosineSimilarity(chosen, cached->second.mask) >= reuseThreshold) {
                embedding = cached->second.embedding;
                ++reused;
            } else {
                const auto t2 = Clock::now();
                embedding = runEmbeddingModel(features, makeWeightsArray(resampled));
                embeddingTime += secondsSince(t2);
                if (static_cast<int64_t>(embedding.size()) != PLDATransform::embeddingDimension)
                    throw OfflineDiarizationError::processingFailed(
                        "Embedding model produced " + std::to_string(embedding.size()) + " values (expected " +
                        std::to_string(PLDATransform::embeddingDimension) + ")");
                if (reuse) cache[static_cast<int64_t>(s)] = {chosen, embedding};
            }
            int64_t startFrame = -1, endFrame = -1;
            for (std::size_t f = 0; f < F; ++f)
                if (chosen[f] > 0.001f) {
                    if (startFrame < 0) startFrame = static_cast<int64_t>(f);
                    endFrame = static_cast<int64_t>(f);
                }
            if (startFrame < 0) startFrame = 0;
            if (endFrame < 0) endFrame = startFrame;
            ++validMasks;
            activeWeight += weight;
            pending.push_back(Pending{info.chunkIndex, static_cast<int64_t>(s), startFrame, endFrame, chosen,
                                      info.chunkOffsetSeconds + info.frameDuration * static_cast<double>(startFrame),
                                      info.chunkOffsetSeconds + info.frameDuration * static_cast<double>(endFrame + 1)});
            pendingEmbeddings.push_back(std::move(embedding));
            if (pendingEmbeddings.size() >= embeddingBatchSize) flushPending();
        }
        masksEvaluated += static_cast<int64_t>(S);
    };

    auto processBatch = [&] {
        if (batchInputs.empty()) return;
        const auto t0 = Clock::now();
        const auto outputs = runFbankModel(batchInputs);
        fbankTime += secondsSince(t0);
        ++fbankBatches;
        if (outputs.size() != batchInputs.size())
            throw OfflineDiarizationError::processingFailed("FBANK batch produced mismatched output count (" +
                                                            std::to_string(outputs.size()) + " vs " +
                                                            std::to_string(batchInputs.size()) + ")");
        for (std::size_t i = 0; i < outputs.size(); ++i) processWindow(batchInfos[i], outputs[i]);
        if (reuse) cache.clear();
        batchInputs.clear();
        batchInfos.clear();
    };

    while (auto chunk = stream.next(stop)) {
        throwIfCancelled(stop);
        if (chunk->speakerWeights.empty()) continue;
        const double frames = static_cast<double>(chunk->speakerWeights.size());
        const double frameDuration = chunk->frameDuration > 0 ? chunk->frameDuration : windowDuration / frames;
        const double offset = std::isfinite(chunk->chunkOffsetSeconds)
                                  ? chunk->chunkOffsetSeconds
                                  : windowDuration * static_cast<double>(chunk->chunkIndex);
        const double startSample = std::clamp(std::round(offset * rate), 0.0, totalSamples);
        const double endSample = std::min(totalSamples, startSample + static_cast<double>(windowSamples));
        if (!(endSample > startSample)) continue;
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        audio.copySamples(buffer.data(), static_cast<int64_t>(startSample), windowSamples);
        batchInputs.push_back(makeAudioArray(buffer.data(), static_cast<int64_t>(endSample - startSample)));
        ++windows;
        batchInfos.push_back(ChunkBatchInfo{chunk->chunkIndex, offset, frameDuration, std::move(chunk->speakerWeights)});
        if (batchInputs.size() >= windowBatchSize) processBatch();
    }
    processBatch();
    flushPending();

    if (validMasks == 0) {
        logger_.debug("Embedding extractor produced no valid speaker masks");
    } else {
        logger_.debug("Embedding masks generated: " + std::to_string(result.size()) + " (meanActiveFrames=" +
                      fixed(activeWeight / static_cast<double>(validMasks), 2) + ", fallbackMasks=" +
                      std::to_string(fallbackMasks) + ", emptyMasks=" + std::to_string(emptyMasks) + ")");
    }
    if (windows > 0) {
        auto per = [](double seconds, int64_t count) { return count < 1 ? 0.0 : seconds * 1000.0 / static_cast<double>(count); };
        std::string line = "Embedding timings: fbankTotal=" + fixed(fbankTime * 1000, 2) + "ms (perWindow=" +
                           fixed(per(fbankTime, windows), 3) + "ms), maskPrepTotal=" + fixed(maskTime * 1000, 2) +
                           "ms (perEval=" + fixed(per(maskTime, masksEvaluated), 3) + "ms), resampleTotal=" +
                           fixed(resampleTime * 1000, 2) + "ms (perValid=" + fixed(per(resampleTime, validMasks), 3) +
                           "ms), embeddingTotal=" + fixed(embeddingTime * 1000, 2) + "ms (perValid=" +
                           fixed(per(embeddingTime, validMasks), 3) + "ms), pldaTotal=" + fixed(pldaTime * 1000, 2) +
                           "ms (perValid=" + fixed(per(pldaTime, validMasks), 3) + "ms), batches(fbank=" +
                           std::to_string(fbankBatches) + ", plda=" + std::to_string(pldaBatches) + ")";
        if (reused > 0) line += ", skipped=" + std::to_string(reused) + "/" + std::to_string(validMasks);
        logger_.debug(line);
        writeProfilingLog(line);
    }
    return result;
}

MaskResamplingPlan::MaskResamplingPlan(int64_t sourceCount, int64_t target) : targetCount(target) {
    const auto a = static_cast<float>(std::max<int64_t>(1, sourceCount));
    const auto n = static_cast<float>(std::max<int64_t>(1, target));
    const float scale = n / a;
    for (int64_t i = 0; i < target; ++i) {
        float position = (static_cast<float>(i) + 0.5f) / scale - 0.5f;
        position = std::clamp(position, 0.0f, a - 1.0f);
        const auto lower = static_cast<int64_t>(std::floor(position));
        const int64_t upper = std::min<int64_t>(lower + 1, static_cast<int64_t>(a) - 1);
        const float upperWeight = position - static_cast<float>(lower);
        lowerIndices.push_back(lower);
        upperIndices.push_back(upper);
        upperWeights.push_back(upperWeight);
        lowerWeights.push_back(1.0f - upperWeight);
        maxIndex = std::max(maxIndex, upper);
    }
}

std::vector<float> MaskResamplingPlan::apply(const std::vector<float>& values) const {
    if (values.empty()) return {};
    auto at = [&](int64_t i) { return i < static_cast<int64_t>(values.size()) ? values[static_cast<std::size_t>(i)] : 0.0f; };
    std::vector<float> out(lowerIndices.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = at(lowerIndices[i]) * lowerWeights[i] + at(upperIndices[i]) * upperWeights[i];
    return out;
}

} // namespace brannowick
