#include "speech/diarization/sortformer/SortformerStateUpdater.h"

#include "speech/diarization/sortformer/SortformerError.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace brannowick {

namespace {
constexpr float kLn2 = 0.6931472f;
constexpr float kNegInf = -std::numeric_limits<float>::infinity();
constexpr float kPosInf = std::numeric_limits<float>::infinity();

// NaN scores (from NaN predictions) count as unusable, so orderings stay strict.
float orderable(float v) { return std::isnan(v) ? kNegInf : v; }
} // namespace

void SortformerStateUpdater::vectorLog(std::span<const float> input, std::span<float> output) {
    const std::size_t n = std::min(input.size(), output.size());
    for (std::size_t i = 0; i < n; ++i) output[i] = std::log(input[i]);
}

std::vector<float> SortformerStateUpdater::sigmoid(std::span<const float> values) {
    std::vector<float> out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = 1.0f / (1.0f + std::exp(-values[i]));
    return out;
}

StreamingUpdateResult SortformerStateUpdater::streamingUpdate(SortformerStreamingState& state,
                                                              std::span<const float> chunkEmbeddings,
                                                              std::span<const float> predictions, int64_t lc,
                                                              int64_t rc) const {
    const int64_t S = config_.numSpeakers, D = config_.preEncoderDims;
    if (S <= 0 || D <= 0) throw SortformerError::invalidState("speaker count and embedding width must be positive");
    if (lc < 0 || rc < 0) throw SortformerError::invalidState("negative chunk context");
    const int64_t C = state.spkcacheLength, F = state.fifoLength, B = C + F;
    const auto have = static_cast<int64_t>(predictions.size());
    if (F > 0) {
        if (have < (C + F) * S)
            throw SortformerError::insufficientPredsLength("Not enough predictions for FIFO in streaming update: " +
                                                           std::to_string((C + F) * S) + " > " + std::to_string(have));
        state.fifoPreds = std::vector<float>(predictions.begin() + C * S, predictions.begin() + (C + F) * S);
    }
    const int64_t T = static_cast<int64_t>(chunkEmbeddings.size()) / D;
    if (lc + rc > T)
        throw SortformerError::invalidState("chunk contexts " + std::to_string(lc) + " + " + std::to_string(rc) +
                                            " exceed the chunk's " + std::to_string(T) + " frames");
    const int64_t K = T - lc - rc;
    if (static_cast<int64_t>(chunkEmbeddings.size()) < (lc + K) * D)
        throw SortformerError::insufficientChunkLength("Not enough chunk embeddings for streaming update: " +
                                                       std::to_string((lc + K) * D) + " > " +
                                                       std::to_string(chunkEmbeddings.size()));
    if (have < (B + T) * S) {
        if (have >= (B + lc + K) * S)
            throw SortformerError::insufficientPredsLength(
                "Not enough predictions for tentative predictions in streaming update: " + std::to_string((B + T) * S) +
                " > " + std::to_string(have));
        throw SortformerError::insufficientPredsLength("Not enough predictions for chunk in streaming update: " +
                                                       std::to_string((B + lc + K) * S) + " > " + std::to_string(have));
    }
    StreamingUpdateResult result;
    result.numSpeakers = S;
    result.confirmed.assign(predictions.begin() + (B + lc) * S, predictions.begin() + (B + lc + K) * S);
    result.tentative.assign(predictions.begin() + (B + lc + K) * S, predictions.begin() + (B + T) * S);

    state.fifo.insert(state.fifo.end(), chunkEmbeddings.begin() + lc * D, chunkEmbeddings.begin() + (lc + K) * D);
    state.fifoLength = F + K;
    if (!state.fifoPreds) state.fifoPreds.emplace();
    state.fifoPreds->insert(state.fifoPreds->end(), result.confirmed.begin(), result.confirmed.end());

    if (state.fifoLength > config_.fifoLen) {
        const int64_t pop = std::min<int64_t>(state.fifoLength, std::max<int64_t>(config_.spkcacheUpdatePeriod,
                                                                                  state.fifoLength - config_.fifoLen));
        const std::vector<float> poppedEmbeddings(state.fifo.begin(), state.fifo.begin() + pop * D);
        const std::vector<float> poppedPreds(state.fifoPreds->begin(), state.fifoPreds->begin() + pop * S);
        updateSilenceProfile(state, poppedEmbeddings, poppedPreds, pop);
        state.fifo.erase(state.fifo.begin(), state.fifo.begin() + pop * D);
        state.fifoPreds->erase(state.fifoPreds->begin(), state.fifoPreds->begin() + pop * S);
        state.fifoLength -= pop;
        state.spkcache.insert(state.spkcache.end(), poppedEmbeddings.begin(), poppedEmbeddings.end());
        state.spkcacheLength += pop;
        if (state.spkcachePreds) state.spkcachePreds->insert(state.spkcachePreds->end(), poppedPreds.begin(), poppedPreds.end());
        if (state.spkcacheLength > config_.spkcacheLen) {
            if (!state.spkcachePreds) {
                std::vector<float> preds(predictions.begin(), predictions.begin() + C * S);
                preds.insert(preds.end(), poppedPreds.begin(), poppedPreds.end());
                state.spkcachePreds = std::move(preds);
            }
            compressSpkcache(state);
        }
    }
    return result;
}

void SortformerStateUpdater::updateSilenceProfile(SortformerStreamingState& state, std::span<const float> embeddings,
                                                  std::span<const float> predictions, int64_t frames) const {
    const int64_t S = config_.numSpeakers, D = config_.preEncoderDims;
    if (static_cast<int64_t>(state.meanSilenceEmbedding.size()) != D) state.meanSilenceEmbedding.assign(static_cast<std::size_t>(D), 0.0f);
    for (int64_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (int64_t s = 0; s < S; ++s) sum += predictions[static_cast<std::size_t>(f * S + s)];
        if (!(config_.silenceThreshold > sum)) continue;
        const auto n = static_cast<float>(state.silenceFrameCount);
        for (int64_t d = 0; d < D; ++d) {
            float& mean = state.meanSilenceEmbedding[static_cast<std::size_t>(d)];
            mean = (mean * n + embeddings[static_cast<std::size_t>(f * D + d)]) / (n + 1);
        }
        ++state.silenceFrameCount;
    }
}

std::vector<float> SortformerStateUpdater::logPredScores(std::span<const float> predictions, int64_t frames) const {
    const int64_t S = config_.numSpeakers;
    const float t = config_.predScoreThreshold;
    std::vector<float> scores(static_cast<std::size_t>(frames * S));
    for (int64_t f = 0; f < frames; ++f) {
        float bSum = 0;
        for (int64_t s = 0; s < S; ++s) {
            const float p = predictions[static_cast<std::size_t>(f * S + s)];
            const float a = std::log(std::max(p, t));
            const float b = std::log1p(-std::min(std::max(p, 0.0f), 1.0f - t));
            scores[static_cast<std::size_t>(f * S + s)] = a - b + kLn2;
            bSum += b;
        }
        for (int64_t s = 0; s < S; ++s) scores[static_cast<std::size_t>(f * S + s)] += bSum;
    }
    return scores;
}

void SortformerStateUpdater::disableLowScores(std::span<const float> predictions, std::vector<float>& scores,
                                              int64_t frames, int64_t minPositive) const {
    const int64_t S = config_.numSpeakers;
    std::vector<int64_t> positive(static_cast<std::size_t>(S), 0);
    for (int64_t f = 0; f < frames; ++f)
        for (int64_t s = 0; s < S; ++s) {
            const auto i = static_cast<std::size_t>(f * S + s);
            if (predictions[i] > 0.5f && scores[i] > 0) ++positive[static_cast<std::size_t>(s)];
        }
    for (int64_t f = 0; f < frames; ++f)
        for (int64_t s = 0; s < S; ++s) {
            const auto i = static_cast<std::size_t>(f * S + s);
            if (!(predictions[i] > 0.5f)) scores[i] = kNegInf;
            else if (scores[i] <= 0 && positive[static_cast<std::size_t>(s)] >= minPositive) scores[i] = kNegInf;
        }
}

void SortformerStateUpdater::boostTopkScores(std::vector<float>& scores, int64_t frames, int64_t k, float amount) const {
    const int64_t S = config_.numSpeakers;
    std::vector<int64_t> order;
    for (int64_t s = 0; s < S; ++s) {
        order.clear();
        for (int64_t f = 0; f < frames; ++f)
            if (orderable(scores[static_cast<std::size_t>(f * S + s)]) != kNegInf) order.push_back(f);
        std::stable_sort(order.begin(), order.end(), [&](int64_t a, int64_t b) {
            return scores[static_cast<std::size_t>(a * S + s)] > scores[static_cast<std::size_t>(b * S + s)];
        });
        for (std::size_t i = 0; i < order.size() && static_cast<int64_t>(i) < k; ++i)
            scores[static_cast<std::size_t>(order[i] * S + s)] += amount;
    }
}

std::pair<std::vector<int64_t>, std::vector<bool>> SortformerStateUpdater::topkIndices(const std::vector<float>& scores,
                                                                                        int64_t frames) const {
    const int64_t S = config_.numSpeakers, k = config_.spkcacheLen, sil = config_.spkcacheSilFramesPerSpk;
    if (k < 1) return {};
    std::vector<int64_t> flat(static_cast<std::size_t>(S * frames));
    std::iota(flat.begin(), flat.end(), 0);
    auto value = [&](int64_t index) {
        const int64_t s = index / frames, f = index % frames;
        return orderable(scores[static_cast<std::size_t>(f * S + s)]);
    };
    const auto keep = std::min<int64_t>(S * frames, k);
    std::stable_sort(flat.begin(), flat.end(), [&](int64_t a, int64_t b) { return value(a) > value(b); });
    std::vector<int64_t> indices(static_cast<std::size_t>(k), config_.maxIndex);
    for (int64_t i = 0; i < keep; ++i) {
        const int64_t index = flat[static_cast<std::size_t>(i)];
        indices[static_cast<std::size_t>(i)] = value(index) == kNegInf ? config_.maxIndex : index;
    }
    std::sort(indices.begin(), indices.end());
    std::vector<bool> disabled(indices.size(), false);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] == config_.maxIndex) {
            disabled[i] = true;
        } else {
            indices[i] %= frames;
            if (indices[i] >= frames - sil) disabled[i] = true;
        }
        if (disabled[i]) indices[i] = 0;
    }
    return {indices, disabled};
}

void SortformerStateUpdater::compressSpkcache(SortformerStreamingState& state) const {
    const int64_t S = config_.numSpeakers, D = config_.preEncoderDims, N = state.spkcacheLength;
    const int64_t sil = config_.spkcacheSilFramesPerSpk;
    const int64_t perSpeaker = config_.spkcacheLen / S - sil;
    const auto strong = static_cast<int64_t>(static_cast<float>(perSpeaker) * config_.strongBoostRate);
    const auto weak = static_cast<int64_t>(static_cast<float>(perSpeaker) * config_.weakBoostRate);
    const auto minPositive = static_cast<int64_t>(static_cast<float>(perSpeaker) * config_.minPosScoresRate);
    const auto& preds = *state.spkcachePreds;

    auto scores = logPredScores(preds, N);
    disableLowScores(preds, scores, N, minPositive);
    for (int64_t f = config_.spkcacheLen; f < N; ++f)
        for (int64_t s = 0; s < S; ++s) scores[static_cast<std::size_t>(f * S + s)] += config_.scoresBoostLatest;
    if (N >= 1) {
        if (S >= 1 && strong >= 1) boostTopkScores(scores, N, std::min(N, strong), 1.3862944f);
        if (S >= 1 && weak >= 1) boostTopkScores(scores, N, std::min(N, weak), 0.6931472f);
    }
    scores.insert(scores.end(), static_cast<std::size_t>(sil * S), kPosInf);
    const auto [indices, disabled] = topkIndices(scores, N + sil);

    std::vector<float> cache, cachePreds;
    cache.reserve(static_cast<std::size_t>((config_.spkcacheLen + config_.spkcacheUpdatePeriod) * D));
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (disabled[i]) {
            cache.insert(cache.end(), state.meanSilenceEmbedding.begin(), state.meanSilenceEmbedding.end());
            cachePreds.insert(cachePreds.end(), static_cast<std::size_t>(S), 0.0f);
        } else {
            const int64_t f = indices[i];
            cache.insert(cache.end(), state.spkcache.begin() + f * D, state.spkcache.begin() + (f + 1) * D);
            cachePreds.insert(cachePreds.end(), preds.begin() + f * S, preds.begin() + (f + 1) * S);
        }
    }
    state.spkcache = std::move(cache);
    state.spkcachePreds = std::move(cachePreds);
    state.spkcacheLength = config_.spkcacheLen;
}

} // namespace brannowick
