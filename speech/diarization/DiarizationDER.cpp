#include "speech/diarization/DiarizationDER.h"

#include "speech/diarization/AssignmentSolver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace brannowick::DiarizationDER {

namespace {

constexpr double kMaxFrames = 2147483648.0;  // 2^31

struct Labels {
    std::vector<std::string> names;
    std::unordered_map<std::string, int> index;
    int add(const std::string& label) {
        auto [it, inserted] = index.emplace(label, static_cast<int>(names.size()));
        if (inserted) names.push_back(label);
        return it->second;
    }
};

// Per speaker, one byte per frame.
std::vector<std::vector<unsigned char>> activity(const std::vector<DERSpeakerSegment>& segments, Labels& labels,
                                                 int64_t frames, double step) {
    std::vector<int> owners;
    owners.reserve(segments.size());
    for (const auto& s : segments) owners.push_back(labels.add(s.speaker));
    std::vector<std::vector<unsigned char>> active(labels.names.size(),
                                                   std::vector<unsigned char>(static_cast<std::size_t>(frames), 0));
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const auto& s = segments[k];
        if (!(s.start < s.end)) continue;
        const auto first = static_cast<int64_t>(std::ceil(s.start / step - 0.5));
        const auto last = static_cast<int64_t>(std::ceil(s.end / step - 0.5));
        const int64_t from = std::clamp<int64_t>(first, 0, frames);
        const int64_t to = std::clamp<int64_t>(last, 0, frames);
        auto& row = active[static_cast<std::size_t>(owners[k])];
        for (int64_t f = from; f < to; ++f) row[static_cast<std::size_t>(f)] = 1;
    }
    return active;
}

} // namespace

std::vector<unsigned char> scoringMask(const std::vector<DERSpeakerSegment>& ref, long long frames, double step,
                                       double collar) {
    std::vector<unsigned char> mask(static_cast<std::size_t>(frames), 1);
    if (collar == 0) return mask;
    const double half = collar / 2;
    for (const auto& s : ref) {
        if (!(s.start < s.end)) continue;
        for (double t : {s.start, s.end}) {
            const auto from = std::max<long long>(0, static_cast<long long>(std::floor((t - half) / step)));
            const auto to = std::min<long long>(frames, static_cast<long long>(std::ceil((t + half) / step)));
            for (long long f = from; f < to; ++f) mask[static_cast<std::size_t>(f)] = 0;
        }
    }
    return mask;
}

std::variant<DERResult, DERFailure> compute(const std::vector<DERSpeakerSegment>& ref,
                                            const std::vector<DERSpeakerSegment>& hyp, double step, double collar) {
    if (!std::isfinite(step) || !(step > 0)) return DERFailure{"The frame step must be a positive number of seconds"};
    if (!std::isfinite(collar) || collar < 0) return DERFailure{"The collar must be zero or a positive number of seconds"};
    double horizon = 0;
    for (const auto* list : {&ref, &hyp})
        for (const auto& s : *list) {
            if (!std::isfinite(s.start) || !std::isfinite(s.end))
                return DERFailure{"Segment times must be finite (speaker " + s.speaker + ")"};
            horizon = std::max(horizon, s.end);
        }
    const double frameCount = std::ceil(horizon / step) + 1;
    if (!(frameCount <= kMaxFrames)) return DERFailure{"The recording spans more than 2^31 frames at this frame step"};
    const auto N = static_cast<int64_t>(frameCount);

    Labels refLabels, hypLabels;
    const auto refActive = activity(ref, refLabels, N, step);
    const auto hypActive = activity(hyp, hypLabels, N, step);
    const int R = static_cast<int>(refLabels.names.size());
    const int H = static_cast<int>(hypLabels.names.size());
    DERResult result;
    if (R == 0 && H == 0) return result;

    std::vector<int64_t> overlap(static_cast<std::size_t>(H) * R, 0);
    int64_t largest = 0;
    for (int h = 0; h < H; ++h)
        for (int r = 0; r < R; ++r) {
            int64_t count = 0;
            const auto& a = hypActive[static_cast<std::size_t>(h)];
            const auto& b = refActive[static_cast<std::size_t>(r)];
            for (int64_t f = 0; f < N; ++f) count += a[static_cast<std::size_t>(f)] & b[static_cast<std::size_t>(f)];
            overlap[static_cast<std::size_t>(h) * R + r] = count;
            largest = std::max(largest, count);
        }
    const int n = std::max(H, R);
    std::vector<int64_t> costs(static_cast<std::size_t>(n) * n, largest);
    for (int h = 0; h < H; ++h)
        for (int r = 0; r < R; ++r)
            costs[static_cast<std::size_t>(h) * n + r] = largest - overlap[static_cast<std::size_t>(h) * R + r];
    const auto assignment = AssignmentSolver::minimizeCost(costs, n);
    std::vector<int> mapped(static_cast<std::size_t>(H), -1);
    for (int h = 0; h < H; ++h) {
        const int r = assignment[static_cast<std::size_t>(h)];
        if (r >= 0 && r < R && overlap[static_cast<std::size_t>(h) * R + r] > 0) {
            mapped[static_cast<std::size_t>(h)] = r;
            result.mapping[hypLabels.names[static_cast<std::size_t>(h)]] = refLabels.names[static_cast<std::size_t>(r)];
        }
    }

    const auto mask = scoringMask(ref, N, step, collar);
    int64_t miss = 0, falseAlarm = 0, confusion = 0, total = 0;
    for (int64_t f = 0; f < N; ++f) {
        const auto frame = static_cast<std::size_t>(f);
        if (!mask[frame]) continue;
        int64_t nRef = 0, nHyp = 0, nCorrect = 0;
        for (int r = 0; r < R; ++r) nRef += refActive[static_cast<std::size_t>(r)][frame];
        for (int h = 0; h < H; ++h) {
            if (!hypActive[static_cast<std::size_t>(h)][frame]) continue;
            ++nHyp;
            const int r = mapped[static_cast<std::size_t>(h)];
            if (r >= 0 && refActive[static_cast<std::size_t>(r)][frame]) ++nCorrect;
        }
        miss += std::max<int64_t>(nRef - nHyp, 0);
        falseAlarm += std::max<int64_t>(nHyp - nRef, 0);
        confusion += std::min(nRef, nHyp) - nCorrect;
        total += nRef;
    }
    result.miss = static_cast<double>(miss) * step;
    result.falseAlarm = static_cast<double>(falseAlarm) * step;
    result.confusion = static_cast<double>(confusion) * step;
    result.totalRefSpeech = static_cast<double>(total) * step;
    result.der = result.totalRefSpeech > 0 ? (result.confusion + result.falseAlarm + result.miss) / result.totalRefSpeech : 0;
    return result;
}

} // namespace brannowick::DiarizationDER
