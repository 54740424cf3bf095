#pragma once
// The hand-over between the segmentation worker and the embedding worker: an
// unbounded first-in-first-out queue of analysis windows that the producer
// finishes normally or with an error, and the consumer may terminate.
//
//   producer: stream.yield(chunk); ... stream.finish();   // or finish(error)
//   consumer: while (auto chunk = stream.next(stop)) use(*chunk);
//
// Thread-safety: thread-safe; one producer and one consumer.

#include "speech/diarization/offline/OfflineDiarizerTypes.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <stop_token>

namespace brannowick {

class SegmentationChunkStream {
public:
    // Queues the chunk. True when the consumer has terminated the stream (the
    // chunk is dropped); false when it was queued or the stream is finished.
    bool yield(SegmentationChunk chunk);
    // Ends the stream after the queued chunks; with an error, next() throws it
    // once they are taken. Later calls change nothing.
    void finish(std::exception_ptr error = nullptr);
    // The next chunk, waiting for one; none at the normal end. Throws the
    // finishing error, or CancellationError when `stop` is requested.
    std::optional<SegmentationChunk> next(std::stop_token stop = {});
    // The consumer is gone: queued and later chunks are dropped.
    void terminate();

private:
    std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<SegmentationChunk> queue_;  // guarded by mutex_
    bool finished_ = false;                // guarded by mutex_
    bool terminated_ = false;              // guarded by mutex_
    std::exception_ptr error_;             // guarded by mutex_
};

} // namespace brannowick
