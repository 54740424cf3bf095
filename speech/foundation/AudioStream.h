#pragma once
// Turns an irregular flow of audio blocks into fixed-length, possibly
// overlapping chunks, each with the stream time at which it starts. Bind a
// consumer to be called for every completed chunk, or poll with readChunk().
//
//   AudioStream stream(1.0, 0.5, 0.0, AudioStreamChunkingStrategy::useFixedSkip,
//                      AudioStreamStartupStrategy::waitForFullChunk, 16000);
//   stream.bind([](std::vector<float> chunk, double start) { detect(chunk, start); });
//   stream.write(samples);            // delivers every chunk that became ready
//
// Thread-safety: thread-safe. One reader-writer lock guards all state;
// consumers are called outside it (on the writing thread for synchronous
// consumers, on the stream's worker thread for asynchronous ones), so a
// consumer may call back into the stream. Competing readers get distinct
// chunks or nothing.

#include "speech/foundation/AudioConverter.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace brannowick {

enum class AudioStreamChunkingStrategy {
    useFixedSkip,   // chunks advance by exactly the skip; a backlog is worked off chunk by chunk
    useMostRecent,  // a chunk is the newest audio; a consumer that falls behind skips the backlog
};

enum class AudioStreamStartupStrategy {
    startSilent,       // starts with chunk - skip samples of silence
    rampUpChunkSize,   // first chunk after `skip` samples, growing by `skip` to full size
    waitForFullChunk,  // nothing until a full chunk is present
};

class AudioStreamError : public std::runtime_error {
public:
    enum class Kind { bufferTooSmall, invalidChunkSkip, invalidChunkDuration };
    explicit AudioStreamError(Kind kind);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// Scheduling hint for asynchronous consumers.
enum class TaskPriority { background, utility, medium, userInitiated, high };

class AudioStream {
public:
    using Consumer = std::function<void(std::vector<float> chunk, double startTime)>;

    // Durations in seconds, rate in Hz. chunkSkip defaults to chunkDuration;
    // bufferCapacity defaults to chunkDuration + chunkSkip. Throws
    // AudioStreamError (invalidChunkDuration, invalidChunkSkip, bufferTooSmall).
    AudioStream(double chunkDuration, std::optional<double> chunkSkip = std::nullopt, double streamStartTime = 0,
                AudioStreamChunkingStrategy chunkingStrategy = AudioStreamChunkingStrategy::useFixedSkip,
                AudioStreamStartupStrategy startupStrategy = AudioStreamStartupStrategy::waitForFullChunk,
                double sampleRate = 16000, std::optional<double> bufferCapacity = std::nullopt);
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // A synchronous consumer; its exceptions end the write that called it.
    void bind(Consumer consumer);
    // A synchronous consumer of another growable collection of floats.
    template <class Collection>
    void bindCollection(std::function<void(Collection, double)> consumer) {
        bind([c = std::move(consumer)](std::vector<float> chunk, double start) { c(Collection(chunk.begin(), chunk.end()), start); });
    }
    // An asynchronous consumer: each chunk is handed to the stream's worker
    // thread and the write returns without waiting. Its exceptions are dropped.
    void bindAsync(Consumer consumer, TaskPriority priority = TaskPriority::medium);
    template <class Collection>
    void bindAsyncCollection(std::function<void(Collection, double)> consumer, TaskPriority priority = TaskPriority::medium) {
        bindAsync([c = std::move(consumer)](std::vector<float> chunk, double start) { c(Collection(chunk.begin(), chunk.end()), start); },
                  priority);
    }
    void unbind();

    // Appends mono samples at sampleRate, then delivers ready chunks.
    // endTime: stream time (s) at which the block ends; a gap inserts silence,
    // an overlap overwrites the newest stored samples.
    void write(std::span<const float> samples, std::optional<double> endTime = std::nullopt);
    // Converted to mono at sampleRate first; conversion errors are thrown and
    // nothing is appended.
    void write(const AudioPCMBuffer& buffer, std::optional<double> endTime = std::nullopt);
    void write(const SampleBuffer& sampleBuffer, std::optional<double> endTime = std::nullopt);

    bool hasNewChunk() const;
    std::optional<std::pair<std::vector<float>, double>> readChunk();
    template <class Collection, class F>
    auto readChunk(F&& f) -> std::optional<decltype(f(std::declval<Collection>(), 0.0))> {
        auto chunk = readChunk();
        if (!chunk) return std::nullopt;
        return f(Collection(chunk->first.begin(), chunk->first.end()), chunk->second);
    }

    double sampleRate() const noexcept { return sampleRate_; }
    double chunkDuration() const noexcept { return chunkDuration_; }
    double chunkSkip() const noexcept { return chunkSkip_; }
    int64_t chunkSize() const noexcept { return chunkSize_; }
    int64_t skipSize() const noexcept { return skipSize_; }
    double overlapDuration() const noexcept { return chunkDuration_ - chunkSkip_; }
    int64_t overlapSize() const noexcept { return chunkSize_ - skipSize_; }

private:
    struct Bound {
        Consumer consumer;
        bool async = false;
    };
    void append(std::span<const float> samples, std::optional<double> endTime);
    // Makes room for `n` incoming samples; returns how many of them must be
    // skipped because they would not fit (guarded by mutex_, exclusive).
    int64_t makeRoom(int64_t n);
    std::optional<std::pair<std::vector<float>, double>> takeChunk();
    void deliver();
    void enqueue(Consumer consumer, std::vector<float> chunk, double start);
    void workerLoop();

    const double sampleRate_;
    const double chunkDuration_;
    const double chunkSkip_;
    int64_t chunkSize_ = 0;
    int64_t skipSize_ = 0;
    const AudioStreamChunkingStrategy chunkingStrategy_;
    AudioConverter converter_;

    mutable std::shared_mutex mutex_;
    std::vector<float> buffer_;      // guarded by mutex_; fixed capacity
    int64_t writeIndex_ = 0;         // guarded by mutex_
    int64_t temporaryChunkSize_ = 0; // guarded by mutex_
    double bufferStartTime_ = 0;     // guarded by mutex_
    std::optional<Bound> bound_;     // guarded by mutex_

    // Asynchronous delivery.
    std::mutex workMutex_;
    std::condition_variable workReady_;
    std::deque<std::function<void()>> work_;  // guarded by workMutex_
    bool stopping_ = false;                   // guarded by workMutex_
    std::thread worker_;                      // started on the first asynchronous bind
};

} // namespace brannowick
