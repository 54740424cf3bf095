#include "speech/diarization/lseend/StreamingChunkQueue.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace brannowick {

StreamingChunkQueue::StreamingChunkQueue(int64_t chunkLength, int64_t leftContextLength, int64_t rightContextLength,
                                         int64_t stride)
    : stride_(stride) {
    if (chunkLength < 1 || stride < 1 || leftContextLength < 0 || leftContextLength + rightContextLength < 0)
        throw std::invalid_argument("A chunk queue needs a chunk and a stride of at least 1 and no negative context "
                                    "(chunk " + std::to_string(chunkLength) + ", left " +
                                    std::to_string(leftContextLength) + ", right " + std::to_string(rightContextLength) +
                                    ", stride " + std::to_string(stride) + ")");
    contextFloats_ = (leftContextLength + rightContextLength) * stride;
    chunkFloats_ = chunkLength * stride;
    paddedChunkFloats_ = chunkFloats_ + contextFloats_;
    leftContextFloats_ = leftContextLength * stride;
    buffer_.reserve(static_cast<std::size_t>(2 * paddedChunkFloats_));
    buffer_.assign(static_cast<std::size_t>(leftContextFloats_), 0.0f);
}

void StreamingChunkQueue::makeRoom(std::size_t extra) {
    if (buffer_.capacity() < buffer_.size() + extra && head_ > 0) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + head_);
        head_ = 0;
    }
}

void StreamingChunkQueue::append(std::span<const float> values) {
    makeRoom(values.size());
    buffer_.insert(buffer_.end(), values.begin(), values.end());
}

void StreamingChunkQueue::appendRepeating(int64_t count, float value) {
    if (count <= 0) return;
    makeRoom(static_cast<std::size_t>(count));
    buffer_.insert(buffer_.end(), static_cast<std::size_t>(count), value);
}

std::optional<std::span<const float>> StreamingChunkQueue::popNextChunk() {
    if (!hasChunk()) return std::nullopt;
    const std::span<const float> window(buffer_.data() + head_, static_cast<std::size_t>(paddedChunkFloats_));
    head_ += chunkFloats_;
    return window;
}

std::optional<std::span<const float>> StreamingChunkQueue::popAllChunks() {
    if (!hasChunk()) return std::nullopt;
    const int64_t chunks = (unreadFloats() - contextFloats_) / chunkFloats_;
    const std::span<const float> window(buffer_.data() + head_,
                                        static_cast<std::size_t>(chunks * chunkFloats_ + contextFloats_));
    head_ += chunks * chunkFloats_;
    return window;
}

int64_t StreamingChunkQueue::readyChunks() const {
    return std::max<int64_t>(0, (unreadFloats() - contextFloats_) / chunkFloats_);
}

void StreamingChunkQueue::reset() {
    head_ = 0;
    buffer_.clear();
    buffer_.insert(buffer_.end(), static_cast<std::size_t>(leftContextFloats_), 0.0f);
}

} // namespace brannowick
