#include "speech/diarization/offline/VBxClustering.h"

#include "speech/asr/ASRError.h"
#include "speech/foundation/internal/DoubleText.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <map>

namespace brannowick {

namespace {
constexpr double kLog2Pi = 1.8378770664093453;

const AppLogger& staticLogger() {
    static const AppLogger logger("com.brannowick.diarization", "OfflineVBx");
    return logger;
}

void uniformRow(double* row, int64_t s) {
    std::fill(row, row + s, 1.0 / static_cast<double>(s));
}

bool positiveFinite(double v) { return v > 0 && std::isfinite(v); }

std::vector<double> unitVector(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x * x;
    const double norm = std::sqrt(sum);
    if (!(norm > 1e-10)) return v;
    std::vector<double> out(v);
    for (double& x : out) x /= norm;
    return out;
}
} // namespace

VBxClustering::Iterations VBxClustering::runIterations(const std::vector<double>& x, int64_t t, int64_t d,
                                                       const std::vector<double>& psi, std::vector<double> gamma,
                                                       int64_t s, int64_t maxIterations, double tolerance, double fa,
                                                       double fb, double smoothing) {
    constexpr int64_t int32Max = std::numeric_limits<int32_t>::max();
    if (t > int32Max) throw ASRError::processingFailed("VBx frame count exceeds supported range");
    if (s > int32Max) throw ASRError::processingFailed("VBx speaker count exceeds supported range");
    if (d > int32Max) throw ASRError::processingFailed("VBx feature dimension exceeds supported range");
    const auto T = static_cast<std::size_t>(t), S = static_cast<std::size_t>(s), D = static_cast<std::size_t>(d);

    if (smoothing >= 0) {
        for (std::size_t r = 0; r < T; ++r) {
            double* row = gamma.data() + r * S;
            double m = -std::numeric_limits<double>::infinity();
            for (std::size_t k = 0; k < S; ++k) m = std::max(m, row[k] * smoothing);
            double sum = 0;
            for (std::size_t k = 0; k < S; ++k) sum += (row[k] = std::exp(row[k] * smoothing - m));
            if (positiveFinite(sum)) {
                for (std::size_t k = 0; k < S; ++k) row[k] /= sum;
            } else {
                uniformRow(row, s);
            }
        }
    }
    std::vector<double> pi(S, 1.0 / static_cast<double>(S));

    std::vector<double> phi(D), rho(T * D), g(T);
    for (std::size_t j = 0; j < D; ++j) phi[j] = std::max(psi[j], 1e-12);
    for (std::size_t r = 0; r < T; ++r) {
        double squares = 0;
        for (std::size_t j = 0; j < D; ++j) {
            const double v = x[r * D + j];
            rho[r * D + j] = v * std::sqrt(phi[j]);
            squares += v * v;
        }
        g[r] = -0.5 * (squares + static_cast<double>(D) * kLog2Pi);
    }
    Iterations result;
    if (maxIterations <= 0) {
        result.gamma = std::move(gamma);
        result.pi = std::move(pi);
        return result;
    }
    result.elbos.reserve(static_cast<std::size_t>(std::max<int64_t>(maxIterations, 1)));

    const double ratio = fa / fb;
    const std::vector<double> ones(T, 1.0);
    std::vector<double> counts(S), invL(S * D), a(S * D), alpha(S * D), p(S), l(T * S), ell(T), logPi(S), r(S);
    const int ti = static_cast<int>(t), si = static_cast<int>(s), di = static_cast<int>(d);
    for (int64_t iteration = 0;; ++iteration) {
        cblas_dgemv(CblasRowMajor, CblasTrans, ti, si, 1.0, gamma.data(), si, ones.data(), 1, 0.0, counts.data(), 1);
        for (std::size_t k = 0; k < S; ++k)
            for (std::size_t j = 0; j < D; ++j) {
                const double denominator = 1.0 + ratio * counts[k] * phi[j];
                invL[k * D + j] = denominator > 1e-12 ? 1.0 / denominator : 1e12;
            }
        cblas_dgemm(CblasRowMajor, CblasTrans, CblasNoTrans, si, di, ti, 1.0, gamma.data(), si, rho.data(), di, 0.0,
                    a.data(), di);
        for (std::size_t i = 0; i < S * D; ++i) alpha[i] = ratio * invL[i] * a[i];
        for (std::size_t k = 0; k < S; ++k) {
            double sum = 0;
            for (std::size_t j = 0; j < D; ++j) {
                const double al = alpha[k * D + j];
                sum += (al * al + invL[k * D + j]) * phi[j];
            }
            p[k] = sum;
        }
        cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasTrans, ti, si, di, 1.0, rho.data(), di, alpha.data(), di, 0.0,
                    l.data(), si);
        for (std::size_t k = 0; k < S; ++k) logPi[k] = std::log(std::max(pi[k], 1e-8));
        for (std::size_t row = 0; row < T; ++row) {
            double m = -std::numeric_limits<double>::infinity();
            for (std::size_t k = 0; k < S; ++k) {
                r[k] = fa * (l[row * S + k] - 0.5 * p[k] + g[row]) + logPi[k];
                m = std::max(m, r[k]);
            }
            double z = 0;
            for (std::size_t k = 0; k < S; ++k) z += (r[k] = std::exp(r[k] - m));
            double* gammaRow = gamma.data() + row * S;
            if (positiveFinite(z)) {
                for (std::size_t k = 0; k < S; ++k) gammaRow[k] = r[k] / z;
                ell[row] = m + std::log(z);
            } else {
                uniformRow(gammaRow, s);
                ell[row] = m;
            }
        }
        double total = 0;
        for (std::size_t k = 0; k < S; ++k) {
            double sum = 0;
            for (std::size_t row = 0; row < T; ++row) sum += gamma[row * S + k];
            pi[k] = sum;
            total += sum;
        }
        if (positiveFinite(total)) {
            for (double& v : pi) v /= total;
        } else {
            std::fill(pi.begin(), pi.end(), 1.0 / static_cast<double>(S));
        }
        double sumEll = 0, sumLogInvL = 0, sumInvL = 0, sumAlpha2 = 0;
        for (double v : ell) sumEll += v;
        for (std::size_t i = 0; i < S * D; ++i) {
            sumLogInvL += std::log(invL[i]);
            sumInvL += invL[i];
            sumAlpha2 += alpha[i] * alpha[i];
        }
        const double elbo =
            sumEll + (fb / 2.0) * (sumLogInvL - sumInvL - sumAlpha2 + static_cast<double>(S) * static_cast<double>(D));
        result.elbos.push_back(elbo);
        if (iteration > 0 && std::abs(elbo - result.elbos[result.elbos.size() - 2]) < tolerance) break;
        if (iteration + 1 == maxIterations) break;
    }
    result.gamma = std::move(gamma);
    result.pi = std::move(pi);
    return result;
}

VBxOutput VBxClustering::cluster(const std::vector<std::vector<double>>& features,
                                 const std::vector<int64_t>& labels) const {
    VBxOutput empty;
    const std::size_t T = features.size();
    if (T == 0) return empty;
    const std::size_t D = features[0].size();
    if (D == 0) {
        logger_.error("VBx received empty feature vectors");
        return empty;
    }
    SignpostInterval interval(signposter_, "VBx Clustering Algorithm");

    std::vector<double> psi = psi_;
    if (psi.size() != D) {
        logger_.warning("PLDA psi dimension (" + std::to_string(psi.size()) + ") mismatches rho dimension (" +
                        std::to_string(D) + "); falling back to identity");
        psi.assign(D, 1.0);
    }
    std::map<int64_t, int64_t> histogram;
    for (int64_t label : labels) ++histogram[label];
    const std::size_t S = std::max<std::size_t>(1, histogram.size());
    std::string table;
    for (const auto& [label, count] : histogram)
        table += (table.empty() ? "" : ", ") + std::to_string(label) + ": " + std::to_string(count);
    logger_.debug("VBx warm start clusters: " + std::to_string(S) + " histogram: [" + (table.empty() ? ":" : table) + "]");

    std::vector<double> x(T * D, 0.0);
    for (std::size_t r = 0; r < T; ++r)
        std::copy_n(features[r].begin(), std::min(D, features[r].size()), x.begin() + static_cast<std::ptrdiff_t>(r * D));

    std::vector<double> initial(T * S, 0.0);
    if (labels.empty()) {
        std::fill(initial.begin(), initial.end(), 1.0 / static_cast<double>(S));
    } else {
        for (std::size_t r = 0; r < labels.size() && r < T; ++r) {
            const auto k = std::clamp<int64_t>(labels[r], 0, static_cast<int64_t>(S) - 1);
            initial[r * S + static_cast<std::size_t>(k)] = 1.0;
        }
    }

    Iterations iterations;
    try {
        iterations = runIterations(x, static_cast<int64_t>(T), static_cast<int64_t>(D), psi, initial,
                                   static_cast<int64_t>(S), config_.vbx.maxIterations, config_.vbx.convergenceTolerance,
                                   config_.clustering.warmStartFa, config_.clustering.warmStartFb, initialSmoothing);
    } catch (const std::exception& error) {
        logger_.error(std::string("VBx failed to prepare BLAS arguments: ") + error.what());
        iterations.gamma = initial;
        iterations.pi.assign(S, 1.0 / static_cast<double>(S));
        iterations.elbos.clear();
    }

    VBxOutput out;
    out.gamma.reserve(T);
    std::vector<int64_t> hard;
    hard.reserve(T);
    for (std::size_t r = 0; r < T; ++r) {
        std::vector<double> row(iterations.gamma.begin() + static_cast<std::ptrdiff_t>(r * S),
                                iterations.gamma.begin() + static_cast<std::ptrdiff_t>((r + 1) * S));
        hard.push_back(row.size() < 2 ? 0 : static_cast<int64_t>(argmaxIndex(row).value_or(0)));
        out.gamma.push_back(std::move(row));
    }
    out.pi = iterations.pi;
    out.hardClusters = {hard};
    out.numClusters = static_cast<int64_t>(S);
    out.elbos = iterations.elbos;
    if (out.pi.empty()) {
        logger_.debug("VBx mixture weights unavailable");
    } else {
        const auto [lo, hi] = std::minmax_element(out.pi.begin(), out.pi.end());
        logger_.debug("VBx mixture weights – min: " + internal::doubleText(*lo) + ", max: " + internal::doubleText(*hi) +
                      ", count: " + std::to_string(S));
    }
    return out;
}

VBxOutput VBxClustering::enforceSpeakerCount(const VBxOutput& output, const std::vector<std::vector<double>>& embeddings,
                                             const std::optional<SpeakerCountConstraints>& constraints) {
    if (!constraints) return output;
    const int64_t assigned = output.assignedClusterCount();
    const int64_t active = output.activeClusterCount();
    const bool assignedOutside = assigned < constraints->minSpeakers || assigned > constraints->maxSpeakers;
    const int64_t count = assignedOutside ? assigned : active;
    if (count >= constraints->minSpeakers && count <= constraints->maxSpeakers) return output;
    const int64_t target = count < constraints->minSpeakers ? constraints->minSpeakers : constraints->maxSpeakers;
    staticLogger().info("Speaker count " + std::to_string(count) + " outside bounds [" +
                        std::to_string(constraints->minSpeakers) + ", " + std::to_string(constraints->maxSpeakers) +
                        "]; re-clustering to " + std::to_string(target));

    const auto n = static_cast<int64_t>(embeddings.size());
    KMeansClustering::Result best;
    if (target < n) {
        std::vector<std::vector<double>> unit;
        unit.reserve(embeddings.size());
        for (const auto& e : embeddings) unit.push_back(unitVector(e));
        double bestInertia = std::numeric_limits<double>::max();
        bool found = false;
        for (uint64_t seed = 0; seed < 10; ++seed) {
            auto run = KMeansClustering::cluster(embeddings, target, 100, seed);
            double inertia = 0;
            for (std::size_t i = 0; i < run.labels.size() && i < unit.size(); ++i) {
                const auto label = run.labels[i];
                if (label < 0 || label >= static_cast<int64_t>(run.centroids.size())) continue;
                const auto& c = run.centroids[static_cast<std::size_t>(label)];
                if (c.size() != unit[i].size()) {
                    inertia += std::numeric_limits<double>::max();
                    continue;
                }
                for (std::size_t j = 0; j < c.size(); ++j) {
                    const double diff = unit[i][j] - c[j];
                    inertia += diff * diff;
                }
            }
            if (inertia < bestInertia) {
                bestInertia = inertia;
                best = std::move(run);
                found = true;
            }
        }
        if (!found) best = KMeansClustering::cluster(embeddings, target, 100, 0);
    } else {
        best = KMeansClustering::cluster(embeddings, target, 100, 0);
    }
    VBxOutput adjusted = output;
    adjusted.hardClusters = {best.labels};
    adjusted.centroids = best.centroids;
    adjusted.numClusters = target;
    adjusted.wasAdjusted = true;
    adjusted.originalClusterCount = count;
    return adjusted;
}

} // namespace brannowick
