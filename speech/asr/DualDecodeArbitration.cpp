// Decoding chunk windows independently, and choosing among three ways of
// cutting a long recording on a short probe.
#include "speech/asr/ChunkProcessor.h"

#include "speech/asr/ASRError.h"
#include "speech/asr/AsrManager.h"
#include "speech/asr/internal/ChunkArithmetic.h"
#include "speech/asr/internal/ChunkDecoding.h"
#include "speech/foundation/Cancellation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace brannowick {

using chunk_detail::kFrameSamples;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int64_t kChunkSamples = 239360;  // 187 frames
constexpr int64_t kWarmupCap = 8960;       // 7 frames
constexpr float kCTokenRatio = 1.15f;
constexpr float kCAgreement = 0.75f;
constexpr float kCConfidenceBand = 0.03f;
constexpr float kBLowRatio = 0.6f;
constexpr float kBHighRatio = 0.9f;
constexpr float kBConfidenceMargin = 0.001f;

struct Probe {
    std::vector<std::vector<ChunkToken>> lists;
    int n = 0;
    float sum = 0;
    void add(std::vector<ChunkToken> list) {
        n += static_cast<int>(list.size());
        for (const ChunkToken& t : list) sum += t.confidence;
        lists.push_back(std::move(list));
    }
    float confidence() const { return n >= 1 ? sum / static_cast<float>(n) : -std::numeric_limits<float>::infinity(); }
};

// The shortest text that reads back as the same float, with ".0" on whole numbers ("1.0", "0.75", "-inf").
std::string shortest(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value);
    std::string out(text, r.ptr);
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

} // namespace

std::vector<ChunkToken> ChunkProcessor::decodeChunkWindow(int64_t start, int64_t chunkSamples, int64_t warmupPrefix, int64_t speechEnd,
                                                          AsrManager& manager, int decoderLayers, int modelWindowSamples,
                                                          std::optional<Language> language, std::stop_token stop) const {
    const int64_t total = totalSamples;
    int64_t prefix = std::max<int64_t>(0, warmupPrefix);
    int64_t nominal = std::max(chunkSamples - prefix, kFrameSamples);
    const int64_t audible = std::min(total, speechEnd) - start;
    if (start + nominal >= total && start > 0 && audible > 0) {
        const int64_t k = (chunkSamples - audible) / kFrameSamples;
        if (k > 0) prefix = std::max(prefix, std::min(k * kFrameSamples, start / kFrameSamples * kFrameSamples));
    }
    prefix = std::min(prefix, std::max<int64_t>(0, start)); // never before sample 0
    nominal = std::max(chunkSamples - prefix, kFrameSamples);
    const int64_t nominalEnd = start + nominal;
    const int64_t end = nominalEnd < total ? nominalEnd : std::min(speechEnd, total);
    if (start >= std::min(nominalEnd, total) || start >= end) return {};
    const int64_t readStart = start - prefix;
    std::vector<float> samples = read(readStart, end - readStart);
    const auto n = static_cast<int64_t>(samples.size());
    if (n == 0) return {};
    if (n > modelWindowSamples)
        throw ASRError::processingFailed("Chunk window of " + std::to_string(n) + " samples exceeds the model input");
    AsrManager::DecodeArguments arguments;
    arguments.isLastChunk = nominalEnd >= total;
    arguments.globalFrameOffset = static_cast<int>(readStart / kFrameSamples);
    arguments.language = language;
    if (prefix > 0) {
        arguments.firstEmittedFrame = static_cast<int>(start / kFrameSamples);
        arguments.decodeStartFrame = 0;
    }
    const int actualFrames = static_cast<int>((n + kFrameSamples - 1) / kFrameSamples);
    auto tokens = chunk_detail::decodePadded(manager, decoderLayers, std::move(samples), modelWindowSamples, actualFrames, arguments, stop);
    if (!tokens) throw ASRError::processingFailed("Token, timestamp, and confidence arrays are misaligned");
    return std::move(*tokens);
}

ASRResult ChunkProcessor::processWithDualDecodeArbitration(AsrManager& asrManager, const std::vector<AsrManager*>& workers,
                                                           int decoderLayers, int modelWindowSamples, Clock::time_point startTime,
                                                           const ProgressHandler& progressHandler, std::optional<Language> language,
                                                           std::stop_token stop) const {
    const AppLogger log("ChunkProcessor");
    const int64_t stride = strideSamples(kChunkSamples);
    const int64_t speechEnd = speechEndSample();
    const auto planA = quietPointStarts(kChunkSamples, stride, false);
    const auto planB = quietPointStarts(kChunkSamples, stride, true);
    const auto planC = gridStarts(stride);
    AsrManager& decoder = workers.empty() ? asrManager : *workers.front();
    auto decode = [&](int64_t start, int64_t prefix) {
        return decodeChunkWindow(start, kChunkSamples, prefix, speechEnd, decoder, decoderLayers, modelWindowSamples, language, stop);
    };
    auto report = [&](double fraction) {
        if (progressHandler) progressHandler(std::min(fraction, 1.0));
    };

    std::vector<std::vector<ChunkToken>> output;
    if (planA.empty()) return makeResult(asrManager, {}, startTime);
    const auto count = static_cast<int64_t>(planA.size());
    output.push_back(decode(planA.front().start, 0));
    report(1.0 / static_cast<double>(count));

    const int64_t p = count > 3 ? 3 : count - 1;
    Probe a, b, c;
    if (p > 0) throwIfCancelled(stop);
    for (int64_t i = 1; i <= p; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const int64_t sA = planA[at].start;
        a.add(decode(sA, 0));
        if (at < planB.size()) {
            const int64_t sB = planB[at].start;
            const bool w = planB[at].useWarmupPrefix;
            std::optional<int64_t> prefix; // none: A's window
            if (w)
                prefix = sB == 0 && sA == 0 ? std::nullopt : std::optional<int64_t>(sB >= kWarmupCap ? kWarmupCap : sB);
            else if (sB != sA)
                prefix = 0;
            b.add(prefix ? decode(sB, *prefix) : a.lists.back());
        } else {
            b.add(a.lists.back());
        }
        if (at < planC.size() && planC[at].start != sA)
            c.add(decode(planC[at].start, 0));
        else
            c.add(a.lists.back());
        if (i < p) throwIfCancelled(stop);
    }

    const float confA = a.confidence(), confB = b.confidence(), confC = c.confidence();
    const float ratioB = a.n >= 1 ? static_cast<float>(b.n) / static_cast<float>(a.n) : 1.0f;
    const float ratioC = a.n >= 1 ? static_cast<float>(c.n) / static_cast<float>(a.n) : 1.0f;
    const int64_t t = chunk_detail::checkedInteger(overlapSeconds / chunk_detail::kFrameSeconds, "overlapSeconds / 0.08",
                                                   [](double v) { return std::trunc(v); });
    const int64_t tolerance = t / 2;
    int reproduced = 0;
    for (std::size_t j = 0; j < a.lists.size(); ++j)
        for (const ChunkToken& x : a.lists[j]) {
            const auto& other = c.lists[j];
            if (std::any_of(other.begin(), other.end(), [&](const ChunkToken& y) {
                    return y.token == x.token && std::llabs(static_cast<long long>(y.timestamp) - x.timestamp) <= tolerance;
                }))
                ++reproduced;
        }
    const float agreement = a.n >= 1 ? static_cast<float>(reproduced) / static_cast<float>(a.n) : 1.0f;

    char winner = 'A';
    if (a.n == 0)
        winner = 'A';
    else if (ratioC >= kCTokenRatio && agreement >= kCAgreement && confA - kCConfidenceBand <= confC && confC <= confA + kCConfidenceBand)
        winner = 'C';
    else if (ratioB < kBLowRatio)
        winner = 'A';
    else if (ratioB <= kBHighRatio && confB > confA + kBConfidenceMargin)
        winner = 'B';
    log.debug("[dual-decode probe] A=(n=" + std::to_string(a.n) + ", conf=" + shortest(confA) + ") B=(n=" + std::to_string(b.n) +
              ", conf=" + shortest(confB) + ") C=(n=" + std::to_string(c.n) + ", conf=" + shortest(confC) + ") B/A=" + shortest(ratioB) +
              " C/A=" + shortest(ratioC) + " C-agree=" + shortest(agreement) + " -> " + winner);

    const Probe& chosen = winner == 'A' ? a : winner == 'B' ? b : c;
    const auto& plan = winner == 'A' ? planA : winner == 'B' ? planB : planC;
    output.insert(output.end(), chosen.lists.begin(), chosen.lists.end());
    if (p > 0) report(static_cast<double>(p + 1) / static_cast<double>(count));
    for (auto k = static_cast<std::size_t>(p + 1); k < plan.size(); ++k) {
        throwIfCancelled(stop);
        const int64_t prefix = winner == 'B' && plan[k].useWarmupPrefix ? std::min(plan[k].start, kWarmupCap) : 0;
        output.push_back(decode(plan[k].start, prefix));
        report(static_cast<double>(k + 1) / static_cast<double>(count));
    }

    std::vector<ChunkToken> tokens;
    if (output.size() == 1) {
        tokens = std::move(output.front());
        if (tokens.size() >= 2) sortChunkTokensByTimestamp(tokens);
    } else {
        const Vocabulary vocabulary = asrManager.vocabulary();
        const auto wordStarts = wordStartTokenIds(vocabulary);
        const auto lowerIndex = lowercasedPieceIndex(vocabulary);
        tokens = std::move(output.front());
        for (std::size_t k = 1; k < output.size(); ++k) tokens = mergeChunkTokens(tokens, output[k], wordStarts, lowerIndex);
        if (tokens.size() >= 2) sortChunkTokensByTimestamp(tokens);
        tokens = assembleWords(tokens, vocabulary);
    }
    return makeResult(asrManager, tokens, startTime);
}

} // namespace brannowick
