#include "speech/diarization/offline/OfflineReconstruction.h"

#include "speech/diarization/offline/internal/TextFormat.h"
#include "speech/diarization/offline/EmbeddingMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace brannowick {

namespace {
using offline_detail::fixed;
using offline_detail::secondsSince;
struct Accumulator {
    double start = 0;
    double end = 0;
    double scoreSum = 0;
    int64_t frameCount = 0;
};

float clamp01(double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); }

void sortByStart(std::vector<TimedSpeakerSegment>& segments) {
    std::stable_sort(segments.begin(), segments.end(), [](const auto& a, const auto& b) {
        return a.startTimeSeconds < b.startTimeSeconds;
    });
}
} // namespace

std::vector<TimedSpeakerSegment> OfflineReconstruction::reconstruct(
    const SegmentationOutput& segmentation, const std::vector<std::vector<int64_t>>& assignments,
    const std::vector<std::vector<double>>& centroids, const std::optional<SpanEmbedder>& spanEmbedder) const {
    const int64_t C = segmentation.numChunks;
    const int64_t F = segmentation.numFrames;
    const double d = segmentation.frameDuration;
    if (C < 1 || F < 1 || !(d > 0) || !std::isfinite(d)) return {};

    const auto S = static_cast<int64_t>(centroids.size());
    const int64_t width = std::max<int64_t>(1, S);
    auto offsetOf = [&](int64_t c) {
        return c < static_cast<int64_t>(segmentation.chunkOffsets.size())
                   ? segmentation.chunkOffsets[static_cast<std::size_t>(c)]
                   : static_cast<double>(c) * config_.segmentation.windowDurationSeconds;
    };
    double extent = 0;
    for (int64_t c = 0; c < C; ++c) extent = std::max(extent, offsetOf(c) + static_cast<double>(F) * d);
    const double frames = std::max(1.0, std::ceil(extent / d));
    if (!std::isfinite(frames) || frames * static_cast<double>(width) > maxGridCells) {
        logger_.error("Reconstruction refused: a frame grid of " + fixed(frames, 0) + " frames of " +
                      std::to_string(d) + " s cannot be sized");
        return {};
    }
    const auto G = static_cast<int64_t>(frames);
    const double mergeGap = std::max(config_.postProcessing.minGapDurationSeconds, config_.segmentation.minDurationOff);

    const auto W = static_cast<std::size_t>(width);
    std::vector<std::vector<double>> activation(static_cast<std::size_t>(G), std::vector<double>(W, 0.0));
    std::vector<double> activationCount(static_cast<std::size_t>(G) * W, 0.0);
    std::vector<double> speakerSum(static_cast<std::size_t>(G), 0.0), coverage(static_cast<std::size_t>(G), 0.0);
    std::vector<double> best(W);
    const std::vector<int64_t> noAssignments;
    for (int64_t c = 0; c < C && c < static_cast<int64_t>(segmentation.speakerWeights.size()); ++c) {
        const auto& rows = segmentation.speakerWeights[static_cast<std::size_t>(c)];
        const auto& assigned =
            c < static_cast<int64_t>(assignments.size()) ? assignments[static_cast<std::size_t>(c)] : noAssignments;
        const double offset = offsetOf(c);
        for (std::size_t f = 0; f < rows.size(); ++f) {
            const auto& row = rows[f];
            const double position = std::round((offset + static_cast<double>(f) * d) / d);
            const auto g = static_cast<std::size_t>(std::clamp(position, 0.0, static_cast<double>(G - 1)));
            std::fill(best.begin(), best.end(), 0.0);
            for (std::size_t s = 0; s < std::min(assigned.size(), row.size()); ++s) {
                const int64_t k = assigned[s];
                if (k < 0 || k >= width) continue;
                best[static_cast<std::size_t>(k)] = std::max<double>(best[static_cast<std::size_t>(k)], row[s]);
            }
            double sum = 0;
            for (float v : row) sum += v;
            speakerSum[g] += sum;
            coverage[g] += 1;
            for (std::size_t k = 0; k < W; ++k)
                if (best[k] > 0) {
                    activation[g][k] += best[k];
                    activationCount[g * W + k] += 1;
                }
        }
    }
    auto mean = [&](std::size_t g, std::size_t k) {
        const double n = activationCount[g * W + k];
        return n > 0 ? activation[g][k] / n : 0.0;
    };

    const int64_t maxCount = std::min(segmentation.numSpeakers, width);
    std::vector<int> speakerCount(static_cast<std::size_t>(G), 0);
    std::map<int, int64_t> histogram;
    for (std::size_t g = 0; g < speakerCount.size(); ++g) {
        if (!(coverage[g] > 0)) continue;
        const double rounded = std::nearbyint(speakerSum[g] / coverage[g]);
        speakerCount[g] = static_cast<int>(std::clamp<double>(rounded, 0.0, static_cast<double>(std::max<int64_t>(0, maxCount))));
        ++histogram[speakerCount[g]];
    }
    if (!histogram.empty()) {
        std::string text;
        for (const auto& [count, framesWithCount] : histogram)
            text += (text.empty() ? "" : ", ") + std::to_string(count) + ":" + std::to_string(framesWithCount);
        logger_.debug("Speaker-count histogram " + text);
    }

    std::vector<std::vector<int64_t>> selected(static_cast<std::size_t>(G));
    std::vector<int64_t> order(W);
    for (std::size_t g = 0; g < selected.size(); ++g) {
        if (speakerCount[g] <= 0) continue;
        for (std::size_t k = 0; k < W; ++k) order[k] = static_cast<int64_t>(k);
        std::stable_sort(order.begin(), order.end(), [&](int64_t a, int64_t b) {
            return activation[g][static_cast<std::size_t>(a)] > activation[g][static_cast<std::size_t>(b)];
        });
        const auto take = std::min<std::size_t>(static_cast<std::size_t>(speakerCount[g]), W);
        selected[g].assign(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(take));
    }

    if (S > 0 && config_.zeroVoteReembed.enabled && spanEmbedder && *spanEmbedder) {
        const auto runs = findZeroVoteRuns(speakerCount, activation, d, config_.zeroVoteReembed.minDurationSeconds);
        for (const auto& run : runs) {
            const double start = static_cast<double>(run.start) * d;
            const double end = static_cast<double>(run.end) * d;
            const auto span = "[" + fixed(start, 2) + "s–" + fixed(end, 2) + "s]";
            std::optional<std::pair<int, std::vector<double>>> match;
            if (auto embedding = (*spanEmbedder)(start, end)) {
                std::vector<double> wide(embedding->begin(), embedding->end());
                match = bestCosineMatch(wide, centroids);
            }
            if (!match) {
                logger_.warning("Zero-vote re-embed " + span + ": embedding failed; keeping tie-break assignment");
                continue;
            }
            for (int64_t g = run.start; g < run.end && g < G; ++g) selected[static_cast<std::size_t>(g)] = {match->first};
            std::string cosines;
            for (double c : match->second) cosines += (cosines.empty() ? "" : ", ") + fixed(c, 3);
            logger_.info("Zero-vote re-embed " + span + ": assigned S" + std::to_string(match->first + 1) + " (cosines [" +
                         cosines + "])");
        }
    }

    auto embeddingOf = [&](int64_t k) -> std::vector<float> {
        if (centroids.empty()) return {};
        if (k < S) {
            const auto& c = centroids[static_cast<std::size_t>(k)];
            return std::vector<float>(c.begin(), c.end());
        }
        return std::vector<float>(centroids[0].size(), 0.0f);
    };
    std::vector<TimedSpeakerSegment> segments;
    auto emit = [&](int64_t k, double start, double end, const Accumulator& a) {
        const double quality = a.frameCount > 0 ? a.scoreSum / static_cast<double>(a.frameCount) : 0.0;
        segments.emplace_back("S" + std::to_string(k + 1), embeddingOf(k), static_cast<float>(start),
                              static_cast<float>(end), clamp01(quality));
    };
    std::map<int64_t, Accumulator> open;
    for (int64_t g = 0; g < G; ++g) {
        const double t = static_cast<double>(g) * d;
        const auto& sel = selected[static_cast<std::size_t>(g)];
        for (auto it = open.begin(); it != open.end();) {
            if (std::find(sel.begin(), sel.end(), it->first) != sel.end()) {
                ++it;
                continue;
            }
            if (it->second.start < t) emit(it->first, it->second.start, t, it->second);
            it = open.erase(it);
        }
        for (int64_t k : sel) {
            const double m = k < width ? mean(static_cast<std::size_t>(g), static_cast<std::size_t>(k)) : 0.0;
            auto [it, inserted] = open.try_emplace(k, Accumulator{t, t + d, m, 1});
            if (!inserted) {
                it->second.end = t + d;
                it->second.scoreSum += m;
                it->second.frameCount += 1;
            }
        }
    }
    for (const auto& [k, a] : open)
        if (a.start < a.end) emit(k, a.start, a.end, a);

    return filterShortSegments(mergeAdjacentSegments(std::move(segments), mergeGap));
}

std::vector<TimedSpeakerSegment> OfflineReconstruction::mergeAdjacentSegments(std::vector<TimedSpeakerSegment> segments,
                                                                              double maxGap) const {
    if (segments.empty()) return {};
    sortByStart(segments);
    std::vector<TimedSpeakerSegment> out;
    TimedSpeakerSegment current = segments[0];
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const auto& next = segments[i];
        const double gap = static_cast<double>(next.startTimeSeconds) - static_cast<double>(current.endTimeSeconds);
        if (next.speakerId == current.speakerId && gap <= maxGap) {
            const double l1 = current.durationSeconds();
            const double l2 = next.durationSeconds();
            const double q1 = current.qualityScore, q2 = next.qualityScore;
            const double quality = l1 + l2 > 0 ? (l1 * q1 + l2 * q2) / (l1 + l2) : (q1 + q2) * 0.5;
            current = TimedSpeakerSegment(current.speakerId, current.embedding, current.startTimeSeconds,
                                          std::max(current.endTimeSeconds, next.endTimeSeconds), clamp01(quality));
        } else {
            out.push_back(current);
            current = next;
        }
    }
    out.push_back(current);
    return out;
}

std::vector<TimedSpeakerSegment> OfflineReconstruction::filterShortSegments(std::vector<TimedSpeakerSegment> segments) const {
    sortByStart(segments);
    const float minimum = std::max(static_cast<float>(config_.embedding.minSegmentDurationSeconds),
                                   static_cast<float>(config_.segmentation.minDurationOn));
    std::vector<TimedSpeakerSegment> kept;
    for (auto& s : segments)
        if (s.endTimeSeconds - s.startTimeSeconds >= minimum) kept.push_back(std::move(s));
    if (config_.postProcessing.exclusiveSegments) return makeSegmentsExclusive(kept);
    return kept;
}

std::vector<TimedSpeakerSegment> OfflineReconstruction::makeSegmentsExclusive(
    const std::vector<TimedSpeakerSegment>& segments) const {
    const auto minimum = static_cast<float>(config_.embedding.minSegmentDurationSeconds);
    std::vector<TimedSpeakerSegment> out;
    for (const auto& s : segments) {
        const float h = out.empty() ? s.startTimeSeconds : std::max(s.startTimeSeconds, out.back().endTimeSeconds);
        if (s.endTimeSeconds <= h || s.endTimeSeconds - h < minimum) continue;
        const float full = s.endTimeSeconds - s.startTimeSeconds;
        const float ratio = full > 0 ? (s.endTimeSeconds - h) / full : 1.0f;
        const float quality = std::max(0.0f, std::min(ratio * s.qualityScore, 1.0f));
        out.emplace_back(s.speakerId, s.embedding, h, s.endTimeSeconds, quality);
    }
    return out;
}

std::map<std::string, std::vector<float>> OfflineReconstruction::buildSpeakerDatabase(
    const std::vector<TimedSpeakerSegment>& segments) {
    std::map<std::string, std::vector<float>> sums;
    std::map<std::string, int64_t> counts;
    for (const auto& s : segments) {
        auto [it, inserted] = sums.try_emplace(s.speakerId, s.embedding);
        if (!inserted)
            for (std::size_t i = 0; i < it->second.size() && i < s.embedding.size(); ++i) it->second[i] += s.embedding[i];
        ++counts[s.speakerId];
    }
    for (auto& [id, sum] : sums) {
        const float scale = 1.0f / static_cast<float>(counts[id]);
        for (float& v : sum) v *= scale;
    }
    return sums;
}

} // namespace brannowick
