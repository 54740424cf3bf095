#include "speech/asr/ModelFamilyHelpers.h"

#include "speech/foundation/ModelHubCache.h"
#include "speech/foundation/ml/Float16.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace brannowick {

namespace fs = std::filesystem;

fs::path modelsCacheDirectory() {
    const auto base = ModelHub::applicationSupportDirectory();
    return (base ? *base : fs::temp_directory_path()) / "Brannowick" / "Models";
}

namespace {

// Index of the largest of `count` values; the first among equals. NaN
// never wins (all NaN: 0).
int argmaxOf(const float* values, int64_t count) {
    int64_t best = -1;
    for (int64_t k = 0; k < count; ++k)
        if (!std::isnan(values[k]) && (best < 0 || values[k] > values[best])) best = k;
    return best < 0 ? 0 : static_cast<int>(best);
}

} // namespace

std::vector<int> argmaxPerFrame(const ml::MultiArray& logits, int frameCount) {
    const auto& shape = logits.shape();
    const auto& strides = logits.strides();
    if (shape.size() < 3) throw std::invalid_argument("argmaxPerFrame needs an array of at least three axes");
    if (frameCount < 0 || frameCount > shape[1])
        throw std::invalid_argument("argmaxPerFrame: " + std::to_string(frameCount) + " frames asked of an array of " +
                                    std::to_string(shape[1]));
    if (frameCount == 0) return {};
    const int64_t classes = shape[2];
    if (classes < 1) throw std::invalid_argument("argmaxPerFrame needs at least one class");
    if (classes > 1 && strides[2] != 1) throw std::invalid_argument("argmaxPerFrame needs a contiguous class axis");
    const int64_t stride = strides[1];
    std::vector<int> result;
    result.reserve(static_cast<std::size_t>(frameCount));
    if (logits.dataType() == ml::MultiArrayDataType::Float32) {
        const float* data = logits.data<float>();
        for (int64_t i = 0; i < frameCount; ++i) result.push_back(argmaxOf(data + i * stride, classes));
        return result;
    }
    // Other data types are widened once into frames of the same layout.
    const int64_t span = (frameCount - 1) * stride + classes;
    std::vector<float> wide(static_cast<std::size_t>(span), 0.0f);
    if (logits.dataType() == ml::MultiArrayDataType::Float16) {
        const uint16_t* half = logits.data<uint16_t>();
        std::transform(half, half + span, wide.begin(), ml::halfToFloat);
    } else {
        std::vector<int64_t> index(shape.size(), 0);
        for (int64_t i = 0; i < frameCount; ++i)
            for (int64_t c = 0; c < classes; ++c) {
                index[1] = i;
                index[2] = c;
                wide[static_cast<std::size_t>(i * stride + c)] = static_cast<float>(logits.valueAt(index));
            }
    }
    for (int64_t i = 0; i < frameCount; ++i) result.push_back(argmaxOf(wide.data() + i * stride, classes));
    return result;
}

std::vector<int> mergeTokenSequences(const std::vector<int>& gathered, const std::vector<int>& next, int lookBack,
                                     int minimumOverlap) {
    if (gathered.empty()) return next;
    if (next.empty()) return gathered;
    const std::size_t window = static_cast<std::size_t>(std::max(lookBack, 0));
    const std::size_t aCount = std::min(window, gathered.size());
    const std::size_t bCount = std::min(window, next.size());
    const int* a = gathered.data() + (gathered.size() - aCount);
    const int* b = next.data();

    // Longest common contiguous run over one row of counters; only a strictly
    // longer run replaces the best, so the first longest one wins.
    std::vector<int> row(bCount + 1, 0);
    int bestLength = 0;
    std::size_t bestEnd = 0; // position in b just after the run
    for (std::size_t i = 0; i < aCount; ++i) {
        int diagonal = 0; // row[j] of the previous id of a
        for (std::size_t j = 0; j < bCount; ++j) {
            const int above = row[j + 1];
            row[j + 1] = a[i] == b[j] ? diagonal + 1 : 0;
            diagonal = above;
            if (row[j + 1] > bestLength) {
                bestLength = row[j + 1];
                bestEnd = j + 1;
            }
        }
    }
    std::vector<int> merged = gathered;
    const std::size_t skip = bestLength >= minimumOverlap && bestLength > 0 ? bestEnd : 0;
    merged.insert(merged.end(), next.begin() + static_cast<std::ptrdiff_t>(skip), next.end());
    return merged;
}

} // namespace brannowick
