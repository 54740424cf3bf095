#include "speech/foundation/AudioStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brannowick {

namespace {
const char* streamErrorText(AudioStreamError::Kind kind) {
    switch (kind) {
    case AudioStreamError::Kind::bufferTooSmall: return "The audio stream buffer is smaller than one chunk";
    case AudioStreamError::Kind::invalidChunkSkip: return "The audio stream chunk skip is invalid";
    case AudioStreamError::Kind::invalidChunkDuration: return "The audio stream chunk duration is invalid";
    }
    return "Audio stream error";
}

// Nearest integer, halves away from zero; out-of-range products give none.
std::optional<int64_t> roundCount(double value) {
    if (!std::isfinite(value) || std::fabs(value) > 9.0e18) return std::nullopt;
    return static_cast<int64_t>(std::llround(value));
}
} // namespace

AudioStreamError::AudioStreamError(Kind kind) : std::runtime_error(streamErrorText(kind)), kind_(kind) {}

AudioStream::AudioStream(double chunkDuration, std::optional<double> chunkSkip, double streamStartTime,
                         AudioStreamChunkingStrategy chunkingStrategy, AudioStreamStartupStrategy startupStrategy,
                         double sampleRate, std::optional<double> bufferCapacity)
    : sampleRate_(sampleRate), chunkDuration_(chunkDuration), chunkSkip_(chunkSkip.value_or(chunkDuration)),
      chunkingStrategy_(chunkingStrategy),
      converter_(AudioFormat{std::isfinite(sampleRate) && sampleRate > 0 ? sampleRate : 16000, 1, CommonFormat::float32, false}) {
    if (!(sampleRate > 0) || !std::isfinite(sampleRate)) throw AudioStreamError(AudioStreamError::Kind::invalidChunkDuration);
    const auto chunk = roundCount(chunkDuration_ * sampleRate_);
    const auto skip = roundCount(chunkSkip_ * sampleRate_);
    if (!chunk || *chunk < 1) throw AudioStreamError(AudioStreamError::Kind::invalidChunkDuration);
    if (!skip || *skip < 1 || *skip > *chunk) throw AudioStreamError(AudioStreamError::Kind::invalidChunkSkip);
    chunkSize_ = *chunk;
    skipSize_ = *skip;
    const auto capacity = roundCount(sampleRate_ * bufferCapacity.value_or(chunkDuration_ + chunkSkip_));
    if (!capacity || *capacity < chunkSize_) throw AudioStreamError(AudioStreamError::Kind::bufferTooSmall);
    buffer_.assign(static_cast<std::size_t>(*capacity), 0.0f);
    switch (startupStrategy) {
    case AudioStreamStartupStrategy::startSilent:
        writeIndex_ = chunkSize_ - skipSize_;
        temporaryChunkSize_ = chunkSize_;
        bufferStartTime_ = streamStartTime - (chunkDuration_ - chunkSkip_);
        break;
    case AudioStreamStartupStrategy::rampUpChunkSize:
        writeIndex_ = 0;
        temporaryChunkSize_ = skipSize_;
        bufferStartTime_ = streamStartTime;
        break;
    case AudioStreamStartupStrategy::waitForFullChunk:
        writeIndex_ = 0;
        temporaryChunkSize_ = chunkSize_;
        bufferStartTime_ = streamStartTime;
        break;
    }
}

AudioStream::~AudioStream() {
    {
        std::lock_guard lock(workMutex_);
        stopping_ = true;
    }
    workReady_.notify_all();
    // Chunks already handed over are still delivered before the stream goes.
    if (worker_.joinable()) worker_.join();
}

void AudioStream::bind(Consumer consumer) {
    std::unique_lock lock(mutex_);
    bound_ = Bound{std::move(consumer), false};
}

void AudioStream::bindAsync(Consumer consumer, TaskPriority) {
    {
        std::lock_guard lock(workMutex_);
        if (!worker_.joinable()) worker_ = std::thread([this] { workerLoop(); });
    }
    std::unique_lock lock(mutex_);
    bound_ = Bound{std::move(consumer), true};
}

void AudioStream::unbind() {
    std::unique_lock lock(mutex_);
    bound_.reset();
}

int64_t AudioStream::makeRoom(int64_t n) {
    const auto capacity = static_cast<int64_t>(buffer_.size());
    if (writeIndex_ + n <= capacity) return 0;
    const int64_t keep = chunkingStrategy_ == AudioStreamChunkingStrategy::useFixedSkip ? capacity : temporaryChunkSize_;
    const int64_t drop = writeIndex_ + n - keep;
    bufferStartTime_ += static_cast<double>(drop) / sampleRate_;
    if (drop <= writeIndex_) {
        std::memmove(buffer_.data(), buffer_.data() + drop, static_cast<std::size_t>(writeIndex_ - drop) * sizeof(float));
        writeIndex_ -= drop;
        return 0;
    }
    // Everything stored goes, and the oldest part of the incoming block too.
    const int64_t skipped = drop - writeIndex_;
    writeIndex_ = 0;
    return skipped;
}

void AudioStream::append(std::span<const float> samples, std::optional<double> endTime) {
    const auto n = static_cast<int64_t>(samples.size());
    if (n == 0) return;
    std::unique_lock lock(mutex_);
    int64_t zeros = 0;
    if (endTime) {
        const auto expected = roundCount(bufferStartTime_ * sampleRate_);
        const auto given = roundCount(*endTime * sampleRate_);
        if (expected && given) {
            const int64_t difference = *given - (*expected + writeIndex_ + n);
            if (difference > 0) {
                zeros = difference;
            } else if (difference < 0) {
                writeIndex_ += difference;
                if (writeIndex_ < 0) {
                    bufferStartTime_ -= static_cast<double>(-writeIndex_) / sampleRate_;
                    writeIndex_ = 0;
                }
            }
        }
    }
    // Silence and samples are placed as one block so that both fit together.
    const int64_t skipped = makeRoom(zeros + n);
    const int64_t zerosKept = std::max<int64_t>(0, zeros - skipped);
    std::fill_n(buffer_.begin() + writeIndex_, zerosKept, 0.0f);
    writeIndex_ += zerosKept;
    const int64_t samplesSkipped = std::max<int64_t>(0, skipped - zeros);
    std::copy(samples.begin() + samplesSkipped, samples.end(), buffer_.begin() + writeIndex_);
    writeIndex_ += n - samplesSkipped;
}

std::optional<std::pair<std::vector<float>, double>> AudioStream::takeChunk() {
    std::unique_lock lock(mutex_);
    if (writeIndex_ < temporaryChunkSize_) return std::nullopt;
    std::pair<std::vector<float>, double> out;
    const bool full = temporaryChunkSize_ == chunkSize_;
    switch (chunkingStrategy_) {
    case AudioStreamChunkingStrategy::useFixedSkip: {
        out.first.assign(buffer_.begin(), buffer_.begin() + temporaryChunkSize_);
        out.second = bufferStartTime_;
        if (full) {
            std::memmove(buffer_.data(), buffer_.data() + skipSize_, static_cast<std::size_t>(writeIndex_ - skipSize_) * sizeof(float));
            writeIndex_ -= skipSize_;
            bufferStartTime_ += static_cast<double>(skipSize_) / sampleRate_;
        }
        break;
    }
    case AudioStreamChunkingStrategy::useMostRecent: {
        const int64_t s = writeIndex_ - temporaryChunkSize_;
        out.first.assign(buffer_.begin() + s, buffer_.begin() + writeIndex_);
        out.second = bufferStartTime_ + static_cast<double>(s) / sampleRate_;
        if (full) {
            const int64_t drop = writeIndex_ - (chunkSize_ - skipSize_);
            std::memmove(buffer_.data(), buffer_.data() + drop, static_cast<std::size_t>(writeIndex_ - drop) * sizeof(float));
            writeIndex_ -= drop;
            bufferStartTime_ += static_cast<double>(drop) / sampleRate_;
        }
        break;
    }
    }
    if (!full) temporaryChunkSize_ = std::min(chunkSize_, temporaryChunkSize_ + skipSize_);
    return out;
}

void AudioStream::deliver() {
    for (;;) {
        std::optional<Bound> bound;
        {
            std::shared_lock lock(mutex_);
            bound = bound_;
        }
        if (!bound) return;
        auto chunk = takeChunk();
        if (!chunk) return;
        if (bound->async) enqueue(bound->consumer, std::move(chunk->first), chunk->second);
        else bound->consumer(std::move(chunk->first), chunk->second);
    }
}

void AudioStream::enqueue(Consumer consumer, std::vector<float> chunk, double start) {
    {
        std::lock_guard lock(workMutex_);
        work_.push_back([c = std::move(consumer), chunk = std::move(chunk), start]() mutable { c(std::move(chunk), start); });
    }
    workReady_.notify_one();
}

void AudioStream::workerLoop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(workMutex_);
            workReady_.wait(lock, [&] { return stopping_ || !work_.empty(); });
            if (work_.empty()) return;
            job = std::move(work_.front());
            work_.pop_front();
        }
        try {
            job();
        } catch (...) {
            // An asynchronous consumer's failure has no writer to reach.
        }
    }
}

void AudioStream::write(std::span<const float> samples, std::optional<double> endTime) {
    append(samples, endTime);
    deliver();
}

void AudioStream::write(const AudioPCMBuffer& buffer, std::optional<double> endTime) {
    std::vector<float> samples = converter_.matchesTargetFormat(buffer.format())
                                     ? AudioConverter::extractFloatSamples(buffer)
                                     : converter_.convertBuffer(buffer, converter_.targetFormat());
    write(samples, endTime);
}

void AudioStream::write(const SampleBuffer& sampleBuffer, std::optional<double> endTime) {
    auto samples = converter_.convertBuffer(converter_.pcmBufferFromSampleBuffer(sampleBuffer), converter_.targetFormat());
    write(samples, endTime);
}

bool AudioStream::hasNewChunk() const {
    std::shared_lock lock(mutex_);
    return writeIndex_ >= temporaryChunkSize_;
}

std::optional<std::pair<std::vector<float>, double>> AudioStream::readChunk() { return takeChunk(); }

} // namespace brannowick
