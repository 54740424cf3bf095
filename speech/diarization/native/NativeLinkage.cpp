#include "speech/diarization/native/NativeLinkage.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <new>
#include <vector>

// Merge order on equal distances follows from the exact sequence of
// floating-point operations below, so this file is built without
// contraction (-ffp-contract=off) and uses std::fma exactly where intended.

namespace {

struct NanDistance {};

// The hot loop: one fused multiply-add per component. Processors with FMA
// instructions get a clone that inlines them; the default clone calls the
// library's exact fma, so both give the same bits.
__attribute__((target_clones("fma", "default"))) double squaredDistance(const double* x, const double* y, std::size_t d) {
    double sum = 0;
    for (std::size_t i = 0; i < d; ++i) {
        const double diff = x[i] - y[i];
        sum = std::fma(diff, diff, sum);
    }
    return sum;
}

// Four distances from x at once: four independent chains keep the FMA
// units busy, and each chain sums in the same order as squaredDistance.
__attribute__((target_clones("fma", "default"))) void squaredDistances4(const double* x, const double* const* y,
                                                                        std::size_t d, double* out) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (std::size_t i = 0; i < d; ++i) {
        const double a = x[i] - y[0][i], b = x[i] - y[1][i], c = x[i] - y[2][i], e = x[i] - y[3][i];
        s0 = std::fma(a, a, s0);
        s1 = std::fma(b, b, s1);
        s2 = std::fma(c, c, s2);
        s3 = std::fma(e, e, s3);
    }
    out[0] = s0;
    out[1] = s1;
    out[2] = s2;
    out[3] = s3;
}

class Linkage {
public:
    Linkage(const double* data, std::size_t n, std::size_t d)
        : data_(data), n_(n), d_(d), centroids_((n - 1) * d), size_(2 * n - 1, 1.0), nn_(2 * n - 1, 0),
          md_(2 * n - 1, 0.0), next_(2 * n), prev_(2 * n), inactive_(2 * n - 1, false), heapNode_(n - 1),
          heapPos_(2 * n - 1, 0) {}

    void run(double* out) {
        const std::size_t n = n_;
        // Initial neighbours: the nearest lower node of every node.
        for (std::size_t i = 1; i < n; ++i) {
            candidates_.clear();
            for (std::size_t j = 0; j < i; ++j) candidates_.push_back(j);
            computeDistances(i);
            double best = std::numeric_limits<double>::infinity();
            std::size_t index = 0;
            for (std::size_t c = 0; c < candidates_.size(); ++c)
                if (distances_[c] < best) {
                    best = distances_[c];
                    index = candidates_[c];
                }
            md_[i] = best;
            nn_[i] = index;
        }
        // Active list over every node number, in increasing order.
        for (std::size_t i = 0; i < 2 * n - 1; ++i) {
            next_[i] = i + 1;
            prev_[i] = i == 0 ? 0 : i - 1;
        }
        start_ = 0;
        // Heap over nodes 1 ... n - 1.
        heapSize_ = n - 1;
        for (std::size_t p = 0; p < heapSize_; ++p) {
            heapNode_[p] = p + 1;
            heapPos_[p + 1] = p;
        }
        for (std::size_t p = heapSize_ / 2; p > 0;) siftDown(--p);

        std::vector<std::size_t> mergeA(n - 1), mergeB(n - 1);
        std::vector<double> mergeDistance(n - 1);
        for (std::size_t k = n; k < 2 * n - 1; ++k) {
            std::size_t a = heapNode_[0];
            while (inactive_[nn_[a]]) {
                const double best = nearestInList(a);
                md_[a] = best;
                siftDown(heapPos_[a]);
                a = heapNode_[0];
            }
            const std::size_t b = nn_[a];
            remove(a);
            remove(b);
            mergeA[k - n] = a;
            mergeB[k - n] = b;
            mergeDistance[k - n] = md_[a];
            if (k < 2 * n - 2) {
                mergeCentroid(a, b, k);
                const double best = nearestInList(k);
                heapRemove(b < start_ ? start_ : b);
                heapReplace(a, k, best);
            }
        }
        for (std::size_t s = 0; s + 1 < n; ++s) {
            const std::size_t lo = mergeA[s] < mergeB[s] ? mergeA[s] : mergeB[s];
            const std::size_t hi = mergeA[s] < mergeB[s] ? mergeB[s] : mergeA[s];
            double* row = out + 4 * s;
            row[0] = static_cast<double>(lo);
            row[1] = static_cast<double>(hi);
            row[2] = std::sqrt(mergeDistance[s]);
            row[3] = sizeOf(lo, out) + sizeOf(hi, out);
        }
    }

private:
    const double* vectorOf(std::size_t node) const {
        return node < n_ ? data_ + node * d_ : centroids_.data() + (node - n_) * d_;
    }

    // Distances from `node` to every node in candidates_, into distances_.
    void computeDistances(std::size_t node) {
        const double* x = vectorOf(node);
        distances_.resize(candidates_.size());
        std::size_t c = 0;
        for (; c + 4 <= candidates_.size(); c += 4) {
            const double* y[4] = {vectorOf(candidates_[c]), vectorOf(candidates_[c + 1]), vectorOf(candidates_[c + 2]),
                                  vectorOf(candidates_[c + 3])};
            squaredDistances4(x, y, d_, distances_.data() + c);
        }
        for (; c < candidates_.size(); ++c) distances_[c] = squaredDistance(x, vectorOf(candidates_[c]), d_);
        for (double v : distances_)
            if (std::isnan(v)) throw NanDistance{};
    }

    // The nearest active node below `node`, walking the list from its start
    // (the first of equal distances wins); sets nn_[node], returns the distance.
    double nearestInList(std::size_t node) {
        candidates_.clear();
        for (std::size_t j = start_; j < node; j = next_[j]) candidates_.push_back(j);
        if (candidates_.empty()) candidates_.push_back(start_);
        computeDistances(node);
        std::size_t best = 0;
        for (std::size_t c = 1; c < candidates_.size(); ++c)
            if (distances_[c] < distances_[best]) best = c;
        nn_[node] = candidates_[best];
        return distances_[best];
    }

    void mergeCentroid(std::size_t a, std::size_t b, std::size_t k) {
        const double* x = vectorOf(a);
        const double* y = vectorOf(b);
        double* z = centroids_.data() + (k - n_) * d_;
        const double sa = size_[a];
        const double sb = size_[b];
        const double total = sa + sb;
        for (std::size_t i = 0; i < d_; ++i) z[i] = std::fma(sa, x[i], sb * y[i]) / total;
        size_[k] = total;
    }

    double sizeOf(std::size_t node, const double* out) const {
        return node < n_ ? 1.0 : out[4 * (node - n_) + 3];
    }

    void remove(std::size_t node) {
        inactive_[node] = true;
        if (node == start_) {
            start_ = next_[node];
        } else {
            const std::size_t before = prev_[node];
            const std::size_t after = next_[node];
            next_[before] = after;
            prev_[after] = before;
        }
    }

    double key(std::size_t position) const { return md_[heapNode_[position]]; }

    void swapPositions(std::size_t i, std::size_t j) {
        std::swap(heapNode_[i], heapNode_[j]);
        heapPos_[heapNode_[i]] = i;
        heapPos_[heapNode_[j]] = j;
    }

    void siftUp(std::size_t i) {
        while (i > 0) {
            const std::size_t parent = (i - 1) / 2;
            if (!(key(i) < key(parent))) break;
            swapPositions(i, parent);
            i = parent;
        }
    }

    void siftDown(std::size_t i) {
        for (std::size_t j; (j = 2 * i + 1) < heapSize_; i = j) {
            if (key(j) >= key(i)) {
                ++j;
                if (j >= heapSize_ || key(j) >= key(i)) break;
            } else if (j + 1 < heapSize_ && key(j + 1) < key(j)) {
                ++j;
            }
            swapPositions(i, j);
        }
    }

    void heapRemove(std::size_t node) {
        --heapSize_;
        const std::size_t position = heapPos_[node];
        const std::size_t last = heapNode_[heapSize_];
        heapNode_[position] = last;
        heapPos_[last] = position;
        if (md_[last] <= md_[node]) siftUp(position);
        else siftDown(position);
    }

    void heapReplace(std::size_t oldNode, std::size_t newNode, double value) {
        const std::size_t position = heapPos_[oldNode];
        heapPos_[newNode] = position;
        heapNode_[position] = newNode;
        const double old = md_[oldNode];
        md_[newNode] = value;
        if (value <= old) siftUp(position);
        else siftDown(position);
    }

    const double* data_;
    std::size_t n_, d_;
    std::vector<double> centroids_;
    std::vector<double> size_;
    std::vector<std::size_t> nn_;
    std::vector<double> md_;
    std::vector<std::size_t> next_, prev_;
    std::vector<bool> inactive_;
    std::size_t start_ = 0;
    std::vector<std::size_t> heapNode_, heapPos_;
    std::size_t heapSize_ = 0;
    std::vector<std::size_t> candidates_;  // scan scratch
    std::vector<double> distances_;
};

} // namespace

extern "C" int32_t native_linkage_cluster(const double* data, uint64_t n, uint64_t d, double* out,
                                          uint64_t outCount) {
    try {
        if (data == nullptr || out == nullptr) return 1;
        if (n == 0) return 0;
        if (d == 0) return 1;
        constexpr uint64_t limit = uint64_t{1} << 31;
        if (n >= limit || d >= limit) return 2;
        if (outCount < 4 * (n - 1)) return 3;
        if (n == 1) return 0;
        // The centroid table holds (n - 1) x d doubles: refuse sizes whose
        // byte count does not fit before asking for memory.
        const uint64_t maxElements = std::numeric_limits<std::size_t>::max() / sizeof(double);
        if (n - 1 > maxElements / d) return 4;
        Linkage linkage(data, static_cast<std::size_t>(n), static_cast<std::size_t>(d));
        linkage.run(out);
        return 0;
    } catch (const NanDistance&) {
        return 5;
    } catch (const std::bad_alloc&) {
        return 4;
    } catch (const std::exception&) {
        return 5;
    } catch (...) {
        return 255;
    }
}
