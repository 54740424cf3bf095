#include "speech/diarization/native/NativeLinkage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

std::vector<double> link(const std::vector<double>& data, uint64_t n, uint64_t d) {
    std::vector<double> out(4 * (n - 1), -7.0);
    EXPECT_EQ(native_linkage_cluster(data.data(), n, d, out.data(), out.size()), 0);
    return out;
}

// Plain centroid linkage: merge the closest pair of live clusters each step.
std::vector<double> bruteForce(const std::vector<double>& data, std::size_t n, std::size_t d) {
    std::vector<std::vector<double>> centroid;
    std::vector<double> size;
    std::vector<bool> live;
    for (std::size_t i = 0; i < n; ++i) {
        centroid.emplace_back(data.begin() + static_cast<long>(i * d), data.begin() + static_cast<long>((i + 1) * d));
        size.push_back(1);
        live.push_back(true);
    }
    std::vector<double> out;
    for (std::size_t step = 0; step + 1 < n; ++step) {
        double best = std::numeric_limits<double>::infinity();
        std::size_t a = 0, b = 0;
        for (std::size_t i = 0; i < centroid.size(); ++i)
            for (std::size_t j = i + 1; j < centroid.size(); ++j) {
                if (!live[i] || !live[j]) continue;
                double sum = 0;
                for (std::size_t k = 0; k < d; ++k) sum += (centroid[i][k] - centroid[j][k]) * (centroid[i][k] - centroid[j][k]);
                if (sum < best) {
                    best = sum;
                    a = i;
                    b = j;
                }
            }
        std::vector<double> merged(d);
        for (std::size_t k = 0; k < d; ++k)
            merged[k] = (size[a] * centroid[a][k] + size[b] * centroid[b][k]) / (size[a] + size[b]);
        live[a] = live[b] = false;
        centroid.push_back(merged);
        size.push_back(size[a] + size[b]);
        live.push_back(true);
        out.insert(out.end(), {double(a), double(b), std::sqrt(best), size.back()});
    }
    return out;
}

TEST(NativeLinkage, StatusChecksInOrder) {
    double data[4] = {0, 0, 3, 4};
    double out[8];
    EXPECT_EQ(native_linkage_cluster(nullptr, 0, 2, out, 8), 1);
    EXPECT_EQ(native_linkage_cluster(data, 2, 2, nullptr, 8), 1);
    EXPECT_EQ(native_linkage_cluster(data, 0, 0, out, 0), 0);
    EXPECT_EQ(native_linkage_cluster(data, 1, 0, out, 0), 1);
    EXPECT_EQ(native_linkage_cluster(data, uint64_t{1} << 31, 2, out, 8), 2);
    EXPECT_EQ(native_linkage_cluster(data, 2, uint64_t{1} << 31, out, 8), 2);
    EXPECT_EQ(native_linkage_cluster(data, 2, 2, out, 3), 3);
    out[0] = 42;
    EXPECT_EQ(native_linkage_cluster(data, 1, 2, out, 0), 0);
    EXPECT_EQ(out[0], 42);  // nothing written
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double withNaN[4] = {0, nan, 3, 4};
    EXPECT_EQ(native_linkage_cluster(withNaN, 2, 2, out, 4), 5);
    // A centroid table whose byte count cannot be represented is refused before allocating.
    EXPECT_EQ(native_linkage_cluster(data, (uint64_t{1} << 31) - 1, (uint64_t{1} << 31) - 1, out,
                                     std::numeric_limits<uint64_t>::max()), 4);
}

TEST(NativeLinkage, SmallExamples) {
    EXPECT_EQ(link({0, 0, 3, 4}, 2, 2), (std::vector<double>{0, 1, 5, 2}));
    EXPECT_EQ(link({0, 1, 10}, 3, 1), (std::vector<double>{0, 1, 1, 2, 2, 3, 9.5, 3}));
    const auto equal = link({0, 0, 5, 5}, 4, 1);
    EXPECT_EQ(equal[2], 0);
    EXPECT_EQ(equal[6], 0);
    EXPECT_EQ((std::vector<double>(equal.begin() + 8, equal.end())), (std::vector<double>{4, 5, 5, 4}));
}

TEST(NativeLinkage, MatchesBruteForceOnRandomInputs) {
    std::mt19937_64 random(7);
    std::normal_distribution<double> normal;
    for (int trial = 0; trial < 30; ++trial) {
        const std::size_t n = 2 + random() % 40, d = 1 + random() % 6;
        std::vector<double> data(n * d);
        for (double& x : data) x = normal(random);
        const auto fast = link(data, n, d);
        const auto slow = bruteForce(data, n, d);
        ASSERT_EQ(fast.size(), slow.size());
        for (std::size_t i = 0; i < fast.size(); ++i) EXPECT_NEAR(fast[i], slow[i], 1e-9) << "trial " << trial << " at " << i;
    }
}

} // namespace
