// Re-decoding speech that the seam merge left without words.
#include "speech/asr/ChunkProcessor.h"

#include "speech/asr/AsrManager.h"
#include "speech/asr/internal/ChunkArithmetic.h"
#include "speech/asr/internal/ChunkDecoding.h"
#include "speech/asr/internal/TokenText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace brannowick {

using chunk_detail::kFrameSamples;
namespace pt = token_text;

namespace {

constexpr int kMaxAttempts = 32;
constexpr int kMaxPasses = 3;
constexpr double kMinSpeechSeconds = 0.5;
constexpr int kAnchorFrames = 6;
constexpr int64_t kThresholdBlockFrames = 187; // frames per read when measuring the whole recording

std::string seconds2(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2fs", s);
    return text;
}

} // namespace

float ChunkProcessor::seamGapRmsThreshold() const {
    std::vector<float> levels;
    const int64_t frames = totalSamples / kFrameSamples;
    for (int64_t f = 0; f < frames; f += kThresholdBlockFrames) {
        const int64_t count = std::min(kThresholdBlockFrames, frames - f);
        const std::vector<float> block = read(f * kFrameSamples, count * kFrameSamples);
        for (int64_t k = 0; k < count; ++k) {
            float sum = 0;
            for (int64_t s = 0; s < kFrameSamples; ++s) {
                const float v = block[static_cast<std::size_t>(k * kFrameSamples + s)];
                sum += v * v;
            }
            if (sum > 0) levels.push_back(std::sqrt(sum / static_cast<float>(kFrameSamples)));
        }
    }
    if (levels.empty()) return 0.008f;
    std::sort(levels.begin(), levels.end());
    const std::size_t at = std::min(levels.size() - 1, static_cast<std::size_t>(static_cast<double>(levels.size()) * 0.75));
    return std::clamp(levels[at] * 0.3f, 0.0005f, 0.008f);
}

double ChunkProcessor::speechSeconds(int64_t startSample, int64_t endSample, float threshold) const {
    int speechFrames = 0;
    for (int64_t at = startSample; at + kFrameSamples <= endSample; at += kFrameSamples) {
        const std::vector<float> frame = read(at, kFrameSamples);
        float sum = 0;
        for (float v : frame) sum += v * v;
        if (std::sqrt(sum / static_cast<float>(kFrameSamples)) > threshold) ++speechFrames;
    }
    return speechFrames * chunk_detail::kFrameSeconds;
}

std::vector<ChunkToken> ChunkProcessor::repairSeamGaps(std::vector<ChunkToken> tokens, AsrManager& worker, int decoderLayerCount,
                                                       double minGapSeconds, const std::optional<std::set<int>>& wordStarts,
                                                       const Vocabulary& vocabulary, float threshold, int maxSamples,
                                                       std::optional<Language> language, std::stop_token stop) const {
    const int64_t minGapFrames = std::max<int64_t>(
        2, chunk_detail::checkedInteger(minGapSeconds / chunk_detail::kFrameSeconds, "seamGapRepairMinGapSeconds / 0.08",
                                        [](double v) { return std::trunc(v); }));
    const int64_t window = std::max<int64_t>(kFrameSamples, (maxSamples - 160) / kFrameSamples * kFrameSamples);
    const auto piece = [&](int id) -> const std::string* {
        const auto it = vocabulary.find(id);
        return it == vocabulary.end() ? nullptr : &it->second;
    };
    const auto isStart = [&](int id) { return wordStarts && wordStarts->count(id) > 0; };
    const auto punctuationOnly = [&](int id) {
        const std::string* p = piece(id);
        return p && !p->empty() && !pieceHasContent(*p);
    };
    const auto repeats = [&](const ChunkToken& t, const ChunkToken& anchor) {
        bool same = t.token == anchor.token;
        if (!same) {
            const std::string *a = piece(t.token), *b = piece(anchor.token);
            same = a && b && pt::lowercased(*a) == pt::lowercased(*b);
        }
        return same && std::abs(t.timestamp - anchor.timestamp) <= kAnchorFrames;
    };

    int attempts = 0;
    std::set<int> examined;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        if (tokens.size() <= 1) break;
        std::vector<ChunkToken> pending;
        for (std::size_t i = 0; i + 1 < tokens.size() && attempts < kMaxAttempts; ++i) {
            const int gapStart = tokens[i].timestamp + std::max(1, tokens[i].duration);
            const int gapEnd = tokens[i + 1].timestamp;
            if (gapEnd - gapStart < minGapFrames || examined.count(gapStart) > 0) continue;
            const int64_t s = static_cast<int64_t>(gapStart) * kFrameSamples;
            const int64_t e = std::min(totalSamples, static_cast<int64_t>(gapEnd) * kFrameSamples);
            if (s >= e || speechSeconds(s, e, threshold) < kMinSpeechSeconds) continue;
            examined.insert(gapStart);

            for (const int64_t candidate : {s, (s + e) / 2 - window / 2}) {
                const int64_t start = std::max<int64_t>(0, std::min(totalSamples - window, candidate)) / kFrameSamples * kFrameSamples;
                const int64_t end = std::min(totalSamples, start + window);
                if (end <= start) continue;
                std::vector<float> samples = read(start, end - start);
                if (samples.empty()) continue;
                AsrManager::DecodeArguments arguments;
                arguments.isLastChunk = start + window >= totalSamples;
                arguments.globalFrameOffset = static_cast<int>(start / kFrameSamples);
                arguments.language = language;
                const int actualFrames = static_cast<int>((static_cast<int64_t>(samples.size()) + kFrameSamples - 1) / kFrameSamples);
                const auto decoded =
                    chunk_detail::decodePadded(worker, decoderLayerCount, std::move(samples), maxSamples, actualFrames, arguments, stop);
                if (!decoded) continue;

                std::vector<ChunkToken> recovered;
                for (const ChunkToken& t : *decoded)
                    if (t.timestamp > gapStart && t.timestamp < gapEnd - 1) recovered.push_back(t);
                // Anchors: the words beside the gap, skipping punctuation-only pieces.
                std::size_t n = i;
                while (n >= 1 && punctuationOnly(tokens[n].token)) --n;
                std::size_t m = i + 1;
                while (m + 1 < tokens.size() && punctuationOnly(tokens[m].token)) ++m;
                auto first = recovered.begin(), last = recovered.end();
                if (wordStarts)
                    while (first != last && !isStart(first->token)) ++first;
                while (first != last && repeats(*first, tokens[n])) ++first;
                while (last != first && repeats(*(last - 1), tokens[m])) --last;
                if (wordStarts)
                    while (first != last) {
                        const std::string* p = piece(first->token);
                        if (isStart(first->token) && (!p || p->empty() || pieceHasContent(*p))) break;
                        ++first;
                    }
                if (first == last) continue;
                logger.info("Seam-gap repair: recovered " + std::to_string(last - first) + " tokens in " +
                            seconds2(gapStart * chunk_detail::kFrameSeconds) + "\u2013" + seconds2(gapEnd * chunk_detail::kFrameSeconds) +
                            " gap");
                pending.insert(pending.end(), first, last);
                break;
            }
            ++attempts;
        }
        if (pending.empty()) break;
        tokens.insert(tokens.end(), pending.begin(), pending.end());
        sortChunkTokensByTimestamp(tokens);
    }
    return tokens;
}

} // namespace brannowick
