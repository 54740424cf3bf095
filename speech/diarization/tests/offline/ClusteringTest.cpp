#include "speech/diarization/offline/AHCClustering.h"
#include "speech/diarization/offline/KMeansClustering.h"
#include "speech/diarization/offline/VBxClustering.h"
#include "speech/diarization/tests/offline/RecordingSignposter.h"
#include "speech/diarization/tests/records/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace brannowick {
namespace {

using Rows = std::vector<std::vector<double>>;

Rows randomRows(std::size_t n, std::size_t d, uint64_t seed, double spread = 1.0) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal(0, spread);
    Rows rows(n, std::vector<double>(d));
    for (auto& row : rows)
        for (double& x : row) x = normal(random);
    return rows;
}

TEST(AHCClustering, EarlyReturnsAndThresholds) {
    test::LogCapture capture;
    auto signposter = std::make_shared<test::RecordingSignposter>();
    AHCClustering ahc(AppLogger("OfflineAHC"), signposter);
    EXPECT_TRUE(ahc.cluster({}, 0.6).empty());
    EXPECT_EQ(ahc.cluster({{1.0, 0.0}}, 0.6), (std::vector<int64_t>{0}));
    EXPECT_EQ(ahc.cluster({{}, {}, {}}, 0.6), (std::vector<int64_t>{0, 0, 0}));
    EXPECT_TRUE(signposter->events.empty());

    const Rows distinct = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}};
    EXPECT_EQ(ahc.cluster(distinct, 2), (std::vector<int64_t>{0, 0, 0, 0}));
    EXPECT_EQ(ahc.cluster(distinct, std::numeric_limits<double>::quiet_NaN()), (std::vector<int64_t>{0, 1, 2, 3}));
    EXPECT_TRUE(capture.contains("Clustering threshold is NaN; disabling AHC merging"));
    EXPECT_EQ(ahc.cluster(distinct, 3), (std::vector<int64_t>{0, 0, 0, 0}));
    EXPECT_TRUE(capture.contains("Clustering threshold 3.0 outside [0, 2]; clamping"));
    EXPECT_EQ(ahc.cluster(distinct, -0.5), (std::vector<int64_t>{0, 1, 2, 3}));
    EXPECT_TRUE(capture.contains("Clustering threshold -0.5 outside [0, 2]; clamping"));
    ASSERT_EQ(signposter->events.size(), 8u);
    EXPECT_EQ(signposter->events.back(), "end Agglomerative Hierarchical Clustering");
}

TEST(AHCClustering, LabelsAreDenseInFirstAppearanceOrder) {
    AHCClustering ahc;
    // A, B, A': A and A' merge.
    EXPECT_EQ(ahc.cluster({{1, 0.01}, {0, 1}, {1, 0}}, 0.3), (std::vector<int64_t>{0, 1, 0}));
    // A zero row lies at distance 1 from every unit vector.
    EXPECT_EQ(ahc.cluster({{0, 0}, {2, 0}}, 0.99), (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(ahc.cluster({{0, 0}, {2, 0}}, 1.0), (std::vector<int64_t>{0, 0}));
}

TEST(AHCClustering, FailingLinkageGivesEveryEmbeddingItsOwnCluster) {
    test::LogCapture capture;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(AHCClustering().cluster({{1, 0}, {nan, 1}, {1, 0}}, 0.6), (std::vector<int64_t>{0, 1, 2}));
    EXPECT_TRUE(capture.contains("fastcluster failed with status 5"));
}

TEST(ConstrainedAssignment, ChunksGetDistinctClusters) {
    const Rows similarity = {{0.9, 0.8}, {0.95, 0.1}, {0.7, 0.6}, {0.9, 0.2}};
    const auto assigned = constrainedAssignment(similarity, {0, 0, 0, 1});
    // Chunk 0: three rows for two clusters; one is left at -2.
    EXPECT_EQ(assigned, (std::vector<int64_t>{1, 0, -2, 0}));
}

TEST(SpeakerCountConstraints, Resolve) {
    test::LogCapture capture;
    struct Case {
        int64_t m;
        std::optional<int64_t> num, min, max;
        SpeakerCountConstraints expected;
    };
    const std::vector<Case> cases = {
        {5, std::nullopt, std::nullopt, 3, {std::nullopt, 1, 3}},
        {5, 8, std::nullopt, std::nullopt, {5, 5, 5}},
        {5, 0, std::nullopt, std::nullopt, {1, 1, 1}},
        {10, std::nullopt, 4, 2, {2, 2, 2}},
        {1, std::nullopt, 3, 7, {1, 1, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(SpeakerCountConstraints::resolve(c.m, c.num, c.min, c.max), c.expected);
    EXPECT_TRUE(capture.contains("minSpeakers (4) > maxSpeakers (2); clamping minSpeakers to 2"));
    EXPECT_TRUE(capture.contains("Resolved constraints: numSpeakers=nil, min=1, max=3"));
}

TEST(KMeansClustering, EdgeCasesAndRepeatability) {
    const Rows three = {{1, 2}, {3, 4}, {5, 6}};
    auto all = KMeansClustering::cluster(three, 3, 100, 0);
    EXPECT_EQ(all.labels, (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(all.centroids, three);
    EXPECT_EQ(KMeansClustering::cluster(three, 0, 100, 0).labels, (std::vector<int64_t>{0, 0, 0}));
    EXPECT_TRUE(KMeansClustering::cluster({{}, {}}, 1, 100, 0).centroids.empty());

    const auto rows = randomRows(60, 8, 3);
    const auto a = KMeansClustering::cluster(rows, 4, 100, 5);
    const auto b = KMeansClustering::cluster(rows, 4, 100, 5);
    EXPECT_EQ(a.labels, b.labels);
    EXPECT_EQ(a.centroids, b.centroids);
    for (auto label : a.labels) EXPECT_TRUE(label >= 0 && label < 4);
    // Limit 0: the shuffled unit vectors as centroids and all-zero labels.
    const auto none = KMeansClustering::cluster(rows, 4, 0, 5);
    EXPECT_EQ(none.labels, std::vector<int64_t>(60, 0));
    EXPECT_EQ(none.centroids.size(), 4u);
}

TEST(KMeansClustering, SeparatesClearGroups) {
    Rows rows;
    for (int i = 0; i < 10; ++i) rows.push_back({10.0 + 0.01 * i, 0.0});
    for (int i = 0; i < 10; ++i) rows.push_back({0.0, 10.0 + 0.01 * i});
    const auto result = KMeansClustering::cluster(rows, 2, 100, 1);
    for (int i = 1; i < 10; ++i) EXPECT_EQ(result.labels[i], result.labels[0]);
    for (int i = 11; i < 20; ++i) EXPECT_EQ(result.labels[i], result.labels[10]);
    EXPECT_NE(result.labels[0], result.labels[10]);
}

TEST(KMeansGenerator, BoundedDrawsStayInRange) {
    KMeansClustering::Generator generator(0);
    EXPECT_EQ(generator.next(), 1442695040888963407ULL);
    for (uint64_t bound : {1ULL, 2ULL, 3ULL, 1000003ULL, (1ULL << 63) + 5}) {
        for (int i = 0; i < 100; ++i) EXPECT_LT(generator.bounded(bound), bound);
    }
}

// The VB loop written plainly, as the reference for the BLAS version.
VBxClustering::Iterations referenceIterations(const Rows& x, const std::vector<double>& psi, Rows gamma, int64_t iterations,
                                              double tolerance, double fa, double fb) {
    const std::size_t T = x.size(), D = x[0].size(), S = gamma[0].size();
    for (auto& row : gamma) {
        double m = -INFINITY, sum = 0;
        for (double v : row) m = std::max(m, 7.0 * v);
        for (double& v : row) sum += (v = std::exp(7.0 * v - m));
        for (double& v : row) v /= sum;
    }
    std::vector<double> pi(S, 1.0 / S), phi(D);
    for (std::size_t d = 0; d < D; ++d) phi[d] = std::max(psi[d], 1e-12);
    VBxClustering::Iterations out;
    for (int64_t it = 0; it < iterations; ++it) {
        std::vector<double> n(S, 0);
        for (std::size_t t = 0; t < T; ++t)
            for (std::size_t s = 0; s < S; ++s) n[s] += gamma[t][s];
        Rows invL(S, std::vector<double>(D)), alpha(S, std::vector<double>(D));
        std::vector<double> p(S, 0);
        double sumLog = 0, sumInv = 0, sumA2 = 0;
        for (std::size_t s = 0; s < S; ++s)
            for (std::size_t d = 0; d < D; ++d) {
                invL[s][d] = 1.0 / (1.0 + fa / fb * n[s] * phi[d]);
                double a = 0;
                for (std::size_t t = 0; t < T; ++t) a += gamma[t][s] * x[t][d] * std::sqrt(phi[d]);
                alpha[s][d] = fa / fb * invL[s][d] * a;
                p[s] += (alpha[s][d] * alpha[s][d] + invL[s][d]) * phi[d];
                sumLog += std::log(invL[s][d]);
                sumInv += invL[s][d];
                sumA2 += alpha[s][d] * alpha[s][d];
            }
        double sumEll = 0;
        std::vector<double> newPi(S, 0);
        for (std::size_t t = 0; t < T; ++t) {
            double g = 0;
            for (double v : x[t]) g += v * v;
            g = -0.5 * (g + D * 1.8378770664093453);
            std::vector<double> r(S);
            double m = -INFINITY;
            for (std::size_t s = 0; s < S; ++s) {
                double l = 0;
                for (std::size_t d = 0; d < D; ++d) l += x[t][d] * std::sqrt(phi[d]) * alpha[s][d];
                r[s] = fa * (l - 0.5 * p[s] + g) + std::log(std::max(pi[s], 1e-8));
                m = std::max(m, r[s]);
            }
            double z = 0;
            for (double& v : r) z += (v = std::exp(v - m));
            for (std::size_t s = 0; s < S; ++s) newPi[s] += (gamma[t][s] = r[s] / z);
            sumEll += m + std::log(z);
        }
        double total = 0;
        for (double v : newPi) total += v;
        for (std::size_t s = 0; s < S; ++s) pi[s] = newPi[s] / total;
        out.elbos.push_back(sumEll + fb / 2 * (sumLog - sumInv - sumA2 + double(S * D)));
        if (it > 0 && std::abs(out.elbos.back() - out.elbos[out.elbos.size() - 2]) < tolerance) break;
    }
    for (const auto& row : gamma) out.gamma.insert(out.gamma.end(), row.begin(), row.end());
    out.pi = pi;
    return out;
}

TEST(VBxClustering, MatchesThePlainLoop) {
    const auto x = randomRows(40, 6, 11, 2.0);
    std::vector<double> psi = {3, 2, 1.5, 1, 0.5, 0.25};
    Rows gamma(40, std::vector<double>(3, 0.0));
    std::vector<double> flatX, flatGamma;
    for (std::size_t t = 0; t < 40; ++t) {
        gamma[t][t % 3] = 1;
        flatX.insert(flatX.end(), x[t].begin(), x[t].end());
        flatGamma.insert(flatGamma.end(), gamma[t].begin(), gamma[t].end());
    }
    const auto fast = VBxClustering::runIterations(flatX, 40, 6, psi, flatGamma, 3, 20, 0, 0.07, 0.8, 7.0);
    const auto plain = referenceIterations(x, psi, gamma, 20, 0, 0.07, 0.8);
    ASSERT_EQ(fast.elbos.size(), 20u);
    ASSERT_EQ(plain.elbos.size(), 20u);
    for (std::size_t i = 0; i < fast.elbos.size(); ++i) EXPECT_NEAR(fast.elbos[i], plain.elbos[i], 1e-9 * std::abs(plain.elbos[i]));
    for (std::size_t i = 0; i < fast.gamma.size(); ++i) EXPECT_NEAR(fast.gamma[i], plain.gamma[i], 1e-9);
    for (std::size_t i = 0; i < fast.pi.size(); ++i) EXPECT_NEAR(fast.pi[i], plain.pi[i], 1e-9);
}

TEST(VBxClustering, SmoothingToleranceAndIterationLimit) {
    const std::vector<double> x = {1, 0, 0, 1, 1, 1};
    // Limit 0: only the smoothing is applied.
    const auto smoothed = VBxClustering::runIterations(x, 3, 2, {1, 1}, {1, 0, 1, 0, 0, 1}, 2, 0, 1e-4, 0.07, 0.8, 7.0);
    EXPECT_NEAR(smoothed.gamma[0], 0.99909, 1e-5);
    EXPECT_NEAR(smoothed.gamma[1], 0.00091, 1e-5);
    EXPECT_TRUE(smoothed.elbos.empty());
    EXPECT_EQ(smoothed.pi, (std::vector<double>{0.5, 0.5}));

    const auto rows = randomRows(30, 4, 2);
    std::vector<double> flat;
    for (const auto& r : rows) flat.insert(flat.end(), r.begin(), r.end());
    std::vector<double> warm(60, 0.0);
    for (int t = 0; t < 30; ++t) warm[t * 2 + t % 2] = 1;
    const auto exact = VBxClustering::runIterations(flat, 30, 4, {1, 1, 1, 1}, warm, 2, 7, 0, 0.07, 0.8, 7.0);
    EXPECT_EQ(exact.elbos.size(), 7u);
    const auto loose = VBxClustering::runIterations(flat, 30, 4, {1, 1, 1, 1}, warm, 2, 50, 1e-4, 0.07, 0.8, 7.0);
    ASSERT_GE(loose.elbos.size(), 2u);
    const auto k = loose.elbos.size();
    if (k < 50) {
        EXPECT_LT(std::abs(loose.elbos[k - 1] - loose.elbos[k - 2]), 1e-4);
    }
    for (std::size_t i = 1; i + 1 < k; ++i) EXPECT_GE(std::abs(loose.elbos[i] - loose.elbos[i - 1]), 1e-4);
}

TEST(VBxClustering, ClusterFillsTheOutputAndFallsBackOnBadPsi) {
    test::LogCapture capture;
    auto signposter = std::make_shared<test::RecordingSignposter>();
    VBxClustering vbx(OfflineDiarizerConfig::defaultConfig(), std::vector<double>(256, 1.0), AppLogger("OfflineVBx"),
                      signposter);
    EXPECT_EQ(vbx.cluster({}, {}).numClusters, 0);
    EXPECT_FALSE(capture.contains("VBx received empty feature vectors"));
    EXPECT_TRUE(vbx.cluster({{}, {}}, {0, 0}).gamma.empty());
    EXPECT_TRUE(capture.contains("VBx received empty feature vectors"));

    const Rows same = {{1, 2}, {1, 2.1}, {0.9, 2}};
    const auto one = vbx.cluster(same, {0, 0, 0});
    EXPECT_TRUE(capture.contains("PLDA psi dimension (256) mismatches rho dimension (2); falling back to identity"));
    EXPECT_EQ(one.numClusters, 1);
    EXPECT_EQ(one.pi, (std::vector<double>{1.0}));
    EXPECT_EQ(one.hardClusters, (std::vector<std::vector<int64_t>>{{0, 0, 0}}));
    for (const auto& row : one.gamma) EXPECT_EQ(row, (std::vector<double>{1.0}));
    EXPECT_FALSE(one.elbos.empty());
    EXPECT_FALSE(one.wasAdjusted);
    EXPECT_TRUE(capture.contains("VBx warm start clusters: 1 histogram: [0: 3]"));
    EXPECT_EQ(signposter->events, (std::vector<std::string>{"begin VBx Clustering Algorithm", "end VBx Clustering Algorithm"}));
}

VBxOutput outputWith(Rows gamma, std::vector<double> pi) {
    VBxOutput out;
    out.numClusters = static_cast<int64_t>(pi.size());
    out.gamma = std::move(gamma);
    out.pi = std::move(pi);
    return out;
}

TEST(VBxClustering, EnforceSpeakerCount) {
    test::LogCapture capture;
    Rows embeddings;
    for (int i = 0; i < 8; ++i) embeddings.push_back({std::cos(i * 0.8), std::sin(i * 0.8), 0.1 * i});
    const SpeakerCountConstraints bounds{std::nullopt, 2, 3};
    const auto four = outputWith({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, {0.25, 0.25, 0.25, 0.25});
    EXPECT_FALSE(VBxClustering::enforceSpeakerCount(four, embeddings, std::nullopt).wasAdjusted);
    const auto down = VBxClustering::enforceSpeakerCount(four, embeddings, bounds);
    EXPECT_TRUE(down.wasAdjusted);
    EXPECT_EQ(down.numClusters, 3);
    EXPECT_EQ(down.originalClusterCount, 4);
    EXPECT_EQ(down.centroids.size(), 3u);
    EXPECT_EQ(down.hardClusters[0].size(), 8u);
    EXPECT_TRUE(capture.contains("Speaker count 4 outside bounds [2, 3]; re-clustering to 3"));

    const auto lowActive = outputWith({{1, 0}, {0, 1}}, {0.999999999, 1e-9});
    const auto up = VBxClustering::enforceSpeakerCount(lowActive, embeddings, bounds);
    EXPECT_EQ(up.numClusters, 2);
    EXPECT_EQ(up.originalClusterCount, 1);

    const auto fine = outputWith({{1, 0}, {0, 1}}, {0.5, 0.5});
    EXPECT_FALSE(VBxClustering::enforceSpeakerCount(fine, embeddings, bounds).wasAdjusted);

    const auto all = VBxClustering::enforceSpeakerCount(four, {{1, 0}, {0, 1}}, bounds);
    EXPECT_EQ(all.hardClusters[0], (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(all.centroids, (Rows{{1, 0}, {0, 1}}));
}

} // namespace
} // namespace brannowick
