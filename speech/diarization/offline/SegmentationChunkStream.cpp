#include "speech/diarization/offline/SegmentationChunkStream.h"

#include "speech/foundation/Cancellation.h"

namespace brannowick {

bool SegmentationChunkStream::yield(SegmentationChunk chunk) {
    {
        std::lock_guard lock(mutex_);
        if (terminated_) return true;
        if (finished_) return false;
        queue_.push_back(std::move(chunk));
    }
    ready_.notify_one();
    return false;
}

void SegmentationChunkStream::finish(std::exception_ptr error) {
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        finished_ = true;
        error_ = std::move(error);
    }
    ready_.notify_all();
}

std::optional<SegmentationChunk> SegmentationChunkStream::next(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, stop, [&] { return !queue_.empty() || finished_; });
    if (stop.stop_requested()) throw CancellationError();
    if (!queue_.empty()) {
        auto chunk = std::move(queue_.front());
        queue_.pop_front();
        return chunk;
    }
    if (error_) std::rethrow_exception(error_);
    return std::nullopt;
}

void SegmentationChunkStream::terminate() {
    {
        std::lock_guard lock(mutex_);
        terminated_ = true;
        finished_ = true;
        queue_.clear();
    }
    ready_.notify_all();
}

} // namespace brannowick
