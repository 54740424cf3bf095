#pragma once
// The last offline stage: window-local speaker activity plus the global
// cluster of every window speaker become the recording's speaker segments.
// Overlapping windows are aggregated on one global frame grid, the number of
// speakers per frame is estimated and that many clusters are picked per
// frame; stretches with speech but no cluster may be re-embedded; segments
// are then merged, filtered and optionally made exclusive.
//
//   OfflineReconstruction reconstruction(config);
//   auto segments = reconstruction.reconstruct(segmentation, table, centroids, std::nullopt);
//   auto database = OfflineReconstruction::buildSpeakerDatabase(segments);
//
// Thread-safety: thread-compatible value; calls share nothing.

#include "speech/diarization/DiarizerTypes.h"
#include "speech/diarization/offline/OfflineDiarizerConfig.h"
#include "speech/diarization/offline/OfflineDiarizerTypes.h"
#include "speech/foundation/AppLogger.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brannowick {

class OfflineReconstruction {
public:
    // (start seconds, end seconds) -> the span's embedding, or none.
    using SpanEmbedder = std::function<std::optional<std::vector<float>>(double, double)>;

    explicit OfflineReconstruction(OfflineDiarizerConfig config, AppLogger logger = AppLogger("OfflineReconstruction"))
        : config_(std::move(config)), logger_(std::move(logger)) {}

    // assignments: per window, per local speaker, a cluster index (anything
    // outside [0, centroids) means none). Never fails: degenerate input (no
    // windows, no frames, a frame duration that is not a positive finite
    // number or so small that the frame grid cannot be sized) gives no segments.
    std::vector<TimedSpeakerSegment> reconstruct(const SegmentationOutput& segmentation,
                                                 const std::vector<std::vector<int64_t>>& assignments,
                                                 const std::vector<std::vector<double>>& centroids,
                                                 const std::optional<SpanEmbedder>& spanEmbedder) const;

    // Speaker id -> the mean of its segments' embeddings.
    static std::map<std::string, std::vector<float>> buildSpeakerDatabase(const std::vector<TimedSpeakerSegment>& segments);

    std::vector<TimedSpeakerSegment> mergeAdjacentSegments(std::vector<TimedSpeakerSegment> segments, double maxGap) const;
    std::vector<TimedSpeakerSegment> filterShortSegments(std::vector<TimedSpeakerSegment> segments) const;
    std::vector<TimedSpeakerSegment> makeSegmentsExclusive(const std::vector<TimedSpeakerSegment>& segments) const;

    // Frames a grid may hold (frames x clusters cells) before the input is refused.
    static constexpr double maxGridCells = 1 << 28;

private:
    OfflineDiarizerConfig config_;
    AppLogger logger_;
};

} // namespace brannowick
