#pragma once
// A queue of frames (stride floats each) handed out as overlapping padded
// windows: each window is one chunk plus left and right context, and
// consecutive windows advance by one chunk. The queue starts with the left
// context as zeros. Consumed floats are dropped only when the buffer would
// otherwise have to grow, so steady streaming appends without reallocating.
//
//   StreamingChunkQueue audio(16000, 256, 96, 1);  // chunk, left, right context, stride
//   audio.append(samples);
//   while (auto window = audio.popNextChunk()) use(*window);  // 16352 floats each
//
// A window is a view into the queue, valid until the next append or reset.
// Thread-safety: a value without a lock; its owner serialises access.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brannowick {

class StreamingChunkQueue {
public:
    // Throws std::invalid_argument for a chunk or stride below 1, a negative
    // left context, or left + right context below 0.
    StreamingChunkQueue(int64_t chunkLength, int64_t leftContextLength, int64_t rightContextLength, int64_t stride);

    int64_t stride() const { return stride_; }
    int64_t contextFloats() const { return contextFloats_; }
    int64_t chunkFloats() const { return chunkFloats_; }
    int64_t paddedChunkFloats() const { return paddedChunkFloats_; }
    int64_t leftContextFloats() const { return leftContextFloats_; }

    void append(std::span<const float> values);
    void appendRepeating(int64_t count, float value);
    // The next window, advancing by one chunk; none when a whole window is not there.
    std::optional<std::span<const float>> popNextChunk();
    // Every whole chunk at once (k chunks plus the context), advancing by k chunks.
    std::optional<std::span<const float>> popAllChunks();
    int64_t readyChunks() const;
    int64_t unreadFloats() const { return static_cast<int64_t>(buffer_.size()) - head_; }
    bool hasChunk() const { return unreadFloats() >= paddedChunkFloats_; }
    bool isEmpty() const { return buffer_.empty(); }
    // Back to the left-context zeros, keeping the buffer's capacity.
    void reset();

private:
    void makeRoom(std::size_t extra);

    int64_t stride_;
    int64_t contextFloats_;
    int64_t chunkFloats_;
    int64_t paddedChunkFloats_;
    int64_t leftContextFloats_;
    int64_t head_ = 0;
    std::vector<float> buffer_;
};

} // namespace brannowick
