#include "speech/diarization/nemotron3/Nemotron3StateUpdater.h"

#include "speech/diarization/nemotron3/Nemotron3Error.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace brannowick {

namespace {
constexpr float kLn2 = 0.6931472f;
constexpr float kMinusInfinity = -std::numeric_limits<float>::infinity();
constexpr float kPlusInfinity = std::numeric_limits<float>::infinity();

void copyRows(std::span<const float> from, int64_t firstRow, int64_t rows, int64_t width, std::vector<float>& to) {
    const auto begin = from.begin() + firstRow * width;
    to.insert(to.end(), begin, begin + rows * width);
}

// The k best of `order` by score, highest first; equal scores keep their order.
std::vector<int64_t> best(std::vector<int64_t> order, const std::function<float(int64_t)>& score, std::size_t k) {
    std::stable_sort(order.begin(), order.end(), [&](int64_t a, int64_t b) { return score(a) > score(b); });
    if (order.size() > k) order.resize(k);
    return order;
}
} // namespace

Nemotron3StreamingState::Nemotron3StreamingState(const Nemotron3Config& c)
    : spkcache(static_cast<std::size_t>(c.spkcacheLen * c.preEncoderDims), 0.0f),
      spkcachePreds(static_cast<std::size_t>(c.spkcacheLen * c.numSpeakers), 0.0f),
      fifo(static_cast<std::size_t>(c.fifoLen * c.preEncoderDims), 0.0f),
      fifoPreds(static_cast<std::size_t>(c.fifoLen * c.numSpeakers), 0.0f) {}

Nemotron3StateUpdater::Nemotron3StateUpdater(const Nemotron3Config& config, std::vector<float> silenceEmbedding)
    : config_(config), silenceEmbedding_(std::move(silenceEmbedding)) {
    if (static_cast<int64_t>(silenceEmbedding_.size()) != config_.preEncoderDims)
        throw Nemotron3Error::invalidState("the silence embedding has " + std::to_string(silenceEmbedding_.size()) +
                                           " values; " + std::to_string(config_.preEncoderDims) + " expected");
}

std::vector<float> Nemotron3StateUpdater::scores(std::span<const float> p, int64_t rows) const {
    const int64_t S = config_.numSpeakers;
    const float floor = config_.predScoreThreshold;
    std::vector<float> out(static_cast<std::size_t>(rows * S));
    for (int64_t t = 0; t < rows; ++t) {
        const float* row = p.data() + t * S;
        float silent = 0;
        for (int64_t j = 0; j < S; ++j) silent += std::log(std::max(1 - row[j], floor));
        for (int64_t s = 0; s < S; ++s)
            out[static_cast<std::size_t>(t * S + s)] =
                std::log(std::max(row[s], floor)) - std::log(std::max(1 - row[s], floor)) + silent + kLn2;
    }
    return out;
}

Nemotron3StateUpdater::Compressed Nemotron3StateUpdater::compress(std::span<const float> E, std::span<const float> p,
                                                                  int64_t V) const {
    const int64_t S = config_.numSpeakers, D = config_.preEncoderDims, L = config_.spkcacheLen;
    const int64_t sil = std::max<int64_t>(config_.spkcacheSilFramesPerSpk, 0);
    const int64_t base = L / S - sil;
    const auto strongCount = static_cast<std::size_t>(std::max<int64_t>(0, static_cast<int64_t>(config_.strongBoostRate * static_cast<float>(base))));
    const auto weakCount = static_cast<std::size_t>(std::max<int64_t>(0, static_cast<int64_t>(config_.weakBoostRate * static_cast<float>(base))));
    const auto minPositive = static_cast<int64_t>(config_.minPosScoresRate * static_cast<float>(base));

    auto score = scores(p, V);
    auto at = [&](int64_t t, int64_t s) -> float& { return score[static_cast<std::size_t>(t * S + s)]; };
    std::vector<int64_t> positives(static_cast<std::size_t>(S), 0);
    for (int64_t t = 0; t < V; ++t)
        for (int64_t s = 0; s < S; ++s)
            if (p[static_cast<std::size_t>(t * S + s)] > 0.5f && at(t, s) > 0) ++positives[static_cast<std::size_t>(s)];
    for (int64_t t = 0; t < V; ++t)
        for (int64_t s = 0; s < S; ++s) {
            if (!(p[static_cast<std::size_t>(t * S + s)] > 0.5f))
                at(t, s) = kMinusInfinity;
            else if (at(t, s) <= 0 && positives[static_cast<std::size_t>(s)] >= minPositive)
                at(t, s) = kMinusInfinity;
        }
    if (config_.scoresBoostLatest > 0)
        for (int64_t t = L; t < V; ++t)
            for (int64_t s = 0; s < S; ++s)
                if (at(t, s) != kMinusInfinity) at(t, s) += config_.scoresBoostLatest;
    for (const auto& [count, bonus] : {std::pair{strongCount, 2 * kLn2}, std::pair{weakCount, kLn2}}) {
        if (count == 0) continue;
        for (int64_t s = 0; s < S; ++s) {
            std::vector<int64_t> rows;
            for (int64_t t = 0; t < V; ++t)
                if (at(t, s) != kMinusInfinity) rows.push_back(t);
            for (int64_t t : best(rows, [&](int64_t r) { return at(r, s); }, std::min<std::size_t>(static_cast<std::size_t>(V), count)))
                at(t, s) += bonus;
        }
    }

    // Flat entries s x (V + sil) + t; the silence rows score +infinity.
    const int64_t width = V + sil;
    auto flatScore = [&](int64_t index) {
        const int64_t s = index / width, t = index % width;
        return t >= V ? kPlusInfinity : at(t, s);
    };
    std::vector<int64_t> all(static_cast<std::size_t>(width * S));
    std::iota(all.begin(), all.end(), 0);
    const auto K = static_cast<std::size_t>(std::min(width * S, L));
    auto kept = best(all, flatScore, K);
    // Entries kept at -infinity become silence slots placed last; the rest go
    // by speaker, each speaker's rows in input order.
    std::stable_sort(kept.begin(), kept.end(), [&](int64_t a, int64_t b) {
        const bool unusedA = flatScore(a) == kMinusInfinity, unusedB = flatScore(b) == kMinusInfinity;
        if (unusedA != unusedB) return unusedB;
        return unusedA ? false : a < b;
    });

    Compressed out;
    out.embeddings.reserve(static_cast<std::size_t>(L * D));
    out.predictions.reserve(static_cast<std::size_t>(L * S));
    for (int64_t index : kept) {
        const int64_t t = index % width;
        if (flatScore(index) == kMinusInfinity || t >= V) {
            out.embeddings.insert(out.embeddings.end(), silenceEmbedding_.begin(), silenceEmbedding_.end());
            out.predictions.insert(out.predictions.end(), static_cast<std::size_t>(S), 0.0f);
        } else {
            copyRows(E, t, 1, D, out.embeddings);
            copyRows(p, t, 1, S, out.predictions);
        }
    }
    // Fewer entries than rows only when the input is tiny: pad with silence.
    while (static_cast<int64_t>(out.predictions.size()) < L * S) {
        out.embeddings.insert(out.embeddings.end(), silenceEmbedding_.begin(), silenceEmbedding_.end());
        out.predictions.insert(out.predictions.end(), static_cast<std::size_t>(S), 0.0f);
    }
    return out;
}

Nemotron3ChunkResult Nemotron3StateUpdater::update(Nemotron3StreamingState& state, std::span<const float> chunkEmbeddings,
                                                   int64_t chunkEncLength, std::span<const float> predictions,
                                                   std::span<const float> highRes, int64_t lc, int64_t rc) const {
    const int64_t S = config_.numSpeakers, D = config_.preEncoderDims, U = config_.upsampleFactor;
    const int64_t C = state.spkcacheLength, Fl = state.fifoLength;
    if (lc < 0 || rc < 0) throw Nemotron3Error::invalidState("negative chunk context");
    const int64_t core = std::max<int64_t>(0, std::min(std::max<int64_t>(chunkEncLength - lc, 0), config_.chunkEncFrames() - lc - rc));
    const int64_t chunkStart = C + Fl + lc;
    auto need = [](const char* what, std::size_t have, int64_t rows, int64_t width) {
        if (static_cast<int64_t>(have) < rows * width)
            throw Nemotron3Error::invalidState(std::string(what) + " holds " + std::to_string(have) + " values; " +
                                               std::to_string(rows * width) + " needed");
    };
    need("predictions", predictions.size(), chunkStart + core, S);
    need("highResPredictions", highRes.size(), (chunkStart + core) * U, S);
    need("chunkEmbeddings", chunkEmbeddings.size(), lc + core, D);

    Nemotron3ChunkResult result;
    result.numSpeakers = S;
    result.frameCount = core * U;
    copyRows(highRes, chunkStart * U, core * U, S, result.probabilities);

    // The FIFO's rows, then the chunk's core rows.
    std::vector<float> rows, rowPreds;
    copyRows(state.fifo, 0, Fl, D, rows);
    copyRows(chunkEmbeddings, lc, core, D, rows);
    copyRows(predictions, C, Fl, S, rowPreds);
    copyRows(predictions, chunkStart, core, S, rowPreds);
    const int64_t I = Fl + core;
    int64_t P = 0;
    if (core == 0)
        P = Fl;
    else if (I > config_.fifoLen)
        P = std::min(std::max(I - config_.fifoLen, config_.spkcacheUpdatePeriod), I);

    std::fill(state.fifo.begin(), state.fifo.end(), 0.0f);
    std::fill(state.fifoPreds.begin(), state.fifoPreds.end(), 0.0f);
    std::copy(rows.begin() + P * D, rows.end(), state.fifo.begin());
    std::copy(rowPreds.begin() + P * S, rowPreds.end(), state.fifoPreds.begin());
    state.fifoLength = I - P;

    const int64_t V = C + P;
    if (V > config_.spkcacheLen) {
        std::vector<float> E, p;
        copyRows(state.spkcache, 0, C, D, E);
        copyRows(rows, 0, P, D, E);
        copyRows(state.spkcacheCompressed ? std::span<const float>(state.spkcachePreds) : predictions, 0, C, S, p);
        copyRows(rowPreds, 0, P, S, p);
        auto compressed = compress(E, p, V);
        state.spkcache = std::move(compressed.embeddings);
        state.spkcachePreds = std::move(compressed.predictions);
        state.spkcacheLength = config_.spkcacheLen;
        state.spkcacheCompressed = true;
    } else if (P >= 1) {
        std::copy(rows.begin(), rows.begin() + P * D, state.spkcache.begin() + C * D);
        std::copy(rowPreds.begin(), rowPreds.begin() + P * S, state.spkcachePreds.begin() + C * S);
        state.spkcacheLength = V;
    }
    return result;
}

} // namespace brannowick
