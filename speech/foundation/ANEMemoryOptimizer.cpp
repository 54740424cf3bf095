#include "speech/foundation/ANEMemoryOptimizer.h"

#include "speech/foundation/ANEMemoryUtils.h"

#include <algorithm>
#include <cstring>

namespace brannowick {

ml::MultiArray ANEMemoryOptimizer::createAlignedArray(const std::vector<int64_t>& shape, ml::MultiArrayDataType type) const {
    try {
        return ANEMemoryUtils::createAlignedArray(shape, type, true);
    } catch (const std::exception&) {
        throw DiarizerError::memoryAllocationFailed();
    }
}

ml::MultiArray ANEMemoryOptimizer::getPooledBuffer(const std::string& key, const std::vector<int64_t>& shape,
                                                   ml::MultiArrayDataType type) {
    std::lock_guard lock(bufferLock_);
    auto it = bufferPool_.find(key);
    if (it != bufferPool_.end() && it->second.shape() == shape && it->second.dataType() == type) return it->second;
    auto array = createAlignedArray(shape, type);
    bufferPool_[key] = array;
    return array;
}

void ANEMemoryOptimizer::preallocateBuffer(const std::string& key, const std::vector<int64_t>& shape, ml::MultiArrayDataType type) {
    auto array = createAlignedArray(shape, type);
    std::lock_guard lock(bufferLock_);
    bufferPool_[key] = std::move(array);
}

void ANEMemoryOptimizer::clearBufferPool() {
    std::lock_guard lock(bufferLock_);
    bufferPool_.clear();
}

std::size_t ANEMemoryOptimizer::pooledBufferCount() const {
    std::lock_guard lock(bufferLock_);
    return bufferPool_.size();
}

void ANEMemoryOptimizer::prefetch(const ml::MultiArray& array) const {
    if (array.count() == 0) return;
    volatile double sink = array.value(0) + array.value(array.count() - 1);
    (void)sink;
}

void ANEMemoryOptimizer::copyToArray(std::span<const float> source, const ml::MultiArray& destination, int64_t offset,
                                     bool zeroFillRest) const {
    if (destination.isNull() || destination.dataType() != ml::MultiArrayDataType::Float32) return;
    if (offset < 0) return;
    // Storage positions, bounded by both the element count and the storage.
    const int64_t storageFloats = static_cast<int64_t>((destination.storage().size - destination.storageOffset()) / sizeof(float));
    const int64_t limit = std::min(destination.count(), storageFloats);
    if (offset > limit) return;
    const int64_t n = std::min<int64_t>(limit - offset, static_cast<int64_t>(source.size()));
    float* dst = destination.data<float>();
    if (n > 0) std::memcpy(dst + offset, source.data(), static_cast<std::size_t>(n) * sizeof(float));
    if (zeroFillRest && offset + n < limit) std::fill(dst + offset + n, dst + limit, 0.0f);
}

ml::MultiArray ANEMemoryOptimizer::makeArrayView(const ml::MultiArray& source, const std::vector<int64_t>& shape,
                                                 int64_t offset) const {
    try {
        return ANEMemoryUtils::makeView(source, offset, shape);
    } catch (const ANEMemoryUtils::ANEMemoryError&) {
        throw DiarizerError::invalidArrayBounds();
    }
}

std::vector<std::shared_ptr<ZeroCopyDiarizerFeatureProvider>> ANEMemoryOptimizer::makeBatchProviders(
    const std::vector<ml::MultiArray>& waveforms, const std::vector<ml::MultiArray>& masks) const {
    std::vector<std::shared_ptr<ZeroCopyDiarizerFeatureProvider>> out;
    const std::size_t n = std::min(waveforms.size(), masks.size());
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(std::make_shared<ZeroCopyDiarizerFeatureProvider>(std::map<std::string, ml::FeatureValue>{
            {"waveform", ml::FeatureValue::fromMultiArray(waveforms[i])}, {"mask", ml::FeatureValue::fromMultiArray(masks[i])}}));
    return out;
}

} // namespace brannowick
