#pragma once
// The process-wide cache of spare model-input arrays, so a recognition pass
// takes its 240000-sample input array from here instead of allocating one.
// Arrays are kept per (shape, data type) as a last-in first-out list; the
// keep-back and pre-warm rules share a bound of 100 arrays among the keys.
//
//   auto cache = MLArrayCache::shared();
//   auto audio = cache->getArray({1, 240000}, MultiArrayDataType::Float32);
//   ...                                  // fill and use it
//   cache->returnArray(audio);           // contents are not cleared
//
// Thread-safety: thread-safe (one mutex, held for map operations only;
// allocation happens outside it). Background work holds the shared pointer.

#include "speech/foundation/ml/MultiArray.h"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace brannowick {

class MLArrayCache {
public:
    struct CacheKey {
        std::vector<int64_t> shape;
        ml::MultiArrayDataType dataType = ml::MultiArrayDataType::Float32;
        auto operator<=>(const CacheKey&) const = default;
    };
    using ShapeAndType = std::pair<std::vector<int64_t>, ml::MultiArrayDataType>;

    static constexpr int maxCacheSize = 100;

    static const std::shared_ptr<MLArrayCache>& shared();

    // A spare array of that key (contents as its last user left them), or a
    // new zero-filled aligned one. Throws the allocator's error on a miss.
    ml::MultiArray getArray(const std::vector<int64_t>& shape, ml::MultiArrayDataType dataType);
    // Keeps the array when its key holds fewer than maxCacheSize / (number of
    // keys) spares (maxCacheSize for one key); drops it otherwise.
    void returnArray(const ml::MultiArray& array);
    // Stores min(5, maxCacheSize / pairs) new arrays (5 for one pair) under
    // each pair, replacing what was there; a pair whose allocation fails is
    // skipped. Never throws.
    void prewarm(const std::vector<ShapeAndType>& pairs);
    void clear();

    // Spare arrays held for a key (tests and diagnostics).
    std::size_t spareCount(const std::vector<int64_t>& shape, ml::MultiArrayDataType dataType) const;

private:
    mutable std::mutex mutex_;
    std::map<CacheKey, std::vector<ml::MultiArray>> cache_; // guarded by mutex_
};

} // namespace brannowick
