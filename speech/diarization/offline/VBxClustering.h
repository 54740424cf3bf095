#pragma once
// VBx: variational Bayes refinement of a warm-start clustering over PLDA
// features. Each speaker is a Gaussian whose mean has a prior with the PLDA
// between-speaker variances (psi); the result holds per-row responsibilities,
// mixture weights, a hard assignment and the ELBO of every iteration. A second
// step re-clusters with k-means when the speaker count falls outside bounds.
//
//   VBxClustering vbx(config, psi);
//   auto out = vbx.cluster(rho, ahcLabels);
//   out = VBxClustering::enforceSpeakerCount(out, embeddings, bounds);
//
// All matrix work is double precision through BLAS on row-major buffers
// allocated once per run. Thread-safety: thread-compatible value.

#include "speech/diarization/offline/KMeansClustering.h"
#include "speech/diarization/offline/OfflineDiarizerConfig.h"
#include "speech/diarization/offline/OfflineDiarizerTypes.h"
#include "speech/diarization/offline/Signposter.h"
#include "speech/foundation/AppLogger.h"

#include <memory>
#include <optional>
#include <vector>

namespace brannowick {

class VBxClustering {
public:
    VBxClustering(OfflineDiarizerConfig config, std::vector<double> psi,
                  AppLogger logger = AppLogger("com.brannowick.diarization", "OfflineVBx"),
                  std::shared_ptr<Signposter> signposter = Signposter::diarization())
        : config_(std::move(config)), psi_(std::move(psi)), logger_(std::move(logger)),
          signposter_(std::move(signposter)) {}

    // features: T rows of D values; labels: the warm start, one per row.
    // Never throws: a failure inside the iterations keeps the warm start.
    VBxOutput cluster(const std::vector<std::vector<double>>& features, const std::vector<int64_t>& labels) const;

    struct Iterations {
        std::vector<double> gamma;  // T x S, row-major
        std::vector<double> pi;
        std::vector<double> elbos;
    };
    // The VB loop. Throws ASRError(processingFailed) when T, S or D do not fit 32 bits.
    static Iterations runIterations(const std::vector<double>& x, int64_t t, int64_t d, const std::vector<double>& psi,
                                    std::vector<double> gamma, int64_t s, int64_t maxIterations, double tolerance,
                                    double fa, double fb, double smoothing);

    // Re-clusters `embeddings` (the rows agglomerative clustering saw) with
    // k-means when the count lies outside the bounds; no bounds: unchanged.
    static VBxOutput enforceSpeakerCount(const VBxOutput& output, const std::vector<std::vector<double>>& embeddings,
                                         const std::optional<SpeakerCountConstraints>& constraints);

    static constexpr double initialSmoothing = 7.0;

private:
    OfflineDiarizerConfig config_;
    std::vector<double> psi_;
    AppLogger logger_;
    std::shared_ptr<Signposter> signposter_;
};

} // namespace brannowick
