#pragma once
// A keyed pool of aligned multi-arrays for model loops, plus allocation, copy
// and view helpers whose failures are diarizer errors.
//
//   ANEMemoryOptimizer memory;
//   auto chunk = memory.getPooledBuffer("segmentation.waveform", {1, 1, 160000}, MultiArrayDataType::Float32);
//   memory.copyToArray(samples, chunk, 0, true);
//
// Thread-safety: thread-safe pool (bufferLock_ guards bufferPool_, never held
// while a caller uses an array). A pooled array is shared by every caller of
// its key: callers must use keys of their own.

#include "speech/diarization/DiarizerError.h"
#include "speech/foundation/ZeroCopyDiarizerFeatureProvider.h"
#include "speech/foundation/ml/MultiArray.h"

#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace brannowick {

class ANEMemoryOptimizer {
public:
    static constexpr int aneAlignment = 64;  // bytes
    static constexpr int aneTileSize = 16;   // elements

    // Zero-filled aligned array; any failure is DiarizerError::memoryAllocationFailed.
    ml::MultiArray createAlignedArray(const std::vector<int64_t>& shape, ml::MultiArrayDataType type) const;
    // The pooled array for `key` when its shape and type match, else a new
    // zero-filled one that replaces it. Contents are whatever the last user left.
    ml::MultiArray getPooledBuffer(const std::string& key, const std::vector<int64_t>& shape, ml::MultiArrayDataType type);
    void preallocateBuffer(const std::string& key, const std::vector<int64_t>& shape, ml::MultiArrayDataType type);
    void clearBufferPool();
    std::size_t pooledBufferCount() const;
    // Touches the first and last element so their pages are resident.
    void prefetch(const ml::MultiArray& array) const;
    // Copies `source` into storage positions offset.. of a Float32 array
    // (other types: nothing). Positions past the element count or the storage
    // are never written; an offset past the end copies nothing.
    void copyToArray(std::span<const float> source, const ml::MultiArray& destination, int64_t offset, bool zeroFillRest) const;
    // A view with the optimal strides; DiarizerError::invalidArrayBounds when
    // it does not fit the source.
    ml::MultiArray makeArrayView(const ml::MultiArray& source, const std::vector<int64_t>& shape, int64_t offset) const;
    // One provider per (waveform, mask) pair with the features "waveform" and
    // "mask"; the longer list's surplus is ignored.
    std::vector<std::shared_ptr<ZeroCopyDiarizerFeatureProvider>> makeBatchProviders(
        const std::vector<ml::MultiArray>& waveforms, const std::vector<ml::MultiArray>& masks) const;

private:
    mutable std::mutex bufferLock_;
    std::map<std::string, ml::MultiArray> bufferPool_;  // guarded by bufferLock_
};

} // namespace brannowick
