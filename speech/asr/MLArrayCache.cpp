#include "speech/asr/MLArrayCache.h"

#include "speech/foundation/ANEMemoryUtils.h"

#include <algorithm>

namespace brannowick {

const std::shared_ptr<MLArrayCache>& MLArrayCache::shared() {
    static const std::shared_ptr<MLArrayCache> cache = std::make_shared<MLArrayCache>();
    return cache;
}

ml::MultiArray MLArrayCache::getArray(const std::vector<int64_t>& shape, ml::MultiArrayDataType dataType) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = cache_.find(CacheKey{shape, dataType}); it != cache_.end() && !it->second.empty()) {
            ml::MultiArray array = std::move(it->second.back());
            it->second.pop_back();
            return array;
        }
    }
    return ANEMemoryUtils::createAlignedArray(shape, dataType, true);
}

void MLArrayCache::returnArray(const ml::MultiArray& array) {
    CacheKey key{array.shape(), array.dataType()};
    std::lock_guard lock(mutex_);
    const std::size_t keys = cache_.size();
    const std::size_t limit = keys >= 2 ? maxCacheSize / keys : maxCacheSize;
    auto& list = cache_[std::move(key)];
    if (list.size() < limit) list.push_back(array);
}

void MLArrayCache::prewarm(const std::vector<ShapeAndType>& pairs) {
    if (pairs.empty()) return;
    const std::size_t perKey = maxCacheSize / pairs.size();
    const std::size_t count = pairs.size() == 1 ? 5 : std::min<std::size_t>(perKey, 5);
    for (const auto& [shape, type] : pairs) {
        std::vector<ml::MultiArray> arrays;
        try {
            for (std::size_t k = 0; k < count; ++k) arrays.push_back(ANEMemoryUtils::createAlignedArray(shape, type, true));
        } catch (const std::exception&) {
            continue; // this shape simply gets no spares
        }
        std::lock_guard lock(mutex_);
        cache_[CacheKey{shape, type}] = std::move(arrays);
    }
}

void MLArrayCache::clear() {
    std::map<CacheKey, std::vector<ml::MultiArray>> old;
    std::lock_guard lock(mutex_);
    old.swap(cache_);
}

std::size_t MLArrayCache::spareCount(const std::vector<int64_t>& shape, ml::MultiArrayDataType dataType) const {
    std::lock_guard lock(mutex_);
    const auto it = cache_.find(CacheKey{shape, dataType});
    return it == cache_.end() ? 0 : it->second.size();
}

} // namespace brannowick
