#pragma once
// Turns a stream of audio into LS-EEND model inputs: resamples to the model
// rate, computes log-mel frames incrementally (exactly the frames of one
// analysis of the whole stream, whatever the block sizes pushed), normalises
// them with a running per-band mean, and cuts them into padded windows, each
// with the validity mask and warm-up count that hide the model's start-up
// delay. It pads the end of a stream and can snapshot and restore everything
// it holds, model state included.
//
//   LSEENDFeatureProvider session(model->metadata());
//   session.enqueueAudio(block, 48000.0, true);
//   while (auto* input = session.emitNextChunk()) append(model->predict(*input));
//
// Thread-safety: thread-safe; one mutex guards the queues, statistics and the
// input. emitNextChunk hands out the shared input, which the caller uses for
// one prediction before asking for the next chunk.

#include "speech/diarization/lseend/LSEENDModel.h"
#include "speech/diarization/lseend/StreamingChunkQueue.h"
#include "speech/foundation/AudioConverter.h"
#include "speech/foundation/AudioMelSpectrogram.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace brannowick {

class LSEENDFeatureProvider {
public:
    struct Snapshot {
        LSEENDState state;
        StreamingChunkQueue melQueue;
        StreamingChunkQueue audioQueue;
        std::vector<float> cmnMean;
        int64_t cmnCount;
        int64_t decoderMaskEnd;
    };

    // Throws std::invalid_argument for sizes the queues cannot work with, or
    // the tensors' allocation error.
    explicit LSEENDFeatureProvider(const LSEENDMetadata& metadata, std::optional<Snapshot> restoringFrom = std::nullopt);

    int64_t readyChunks() const;
    // sourceSampleRate: none means the samples are at the model rate.
    void enqueueAudio(std::span<const float> samples, std::optional<double> sourceSampleRate, bool eagerPreprocessing);
    // Reads and converts a whole file (before taking the lock); returns the samples appended.
    int64_t enqueueAudioFile(const std::filesystem::path& file);
    // Ends the stream's audio with silence: enough for the right context and
    // the model's delay, then whole chunks.
    void drainRightContextWithSilence(bool flush);
    // The next model input, or none. Throws LSEENDError::invalidInputSize.
    LSEENDInput* emitNextChunk();
    Snapshot takeSnapshot() const;
    // A snapshot is good for one restore: its state tensors become the live ones.
    void rollback(Snapshot to, bool keepingState);
    void reset();
    // Whole audio chunks to mel frames; the caller holds lock().
    void processPendingAudio();
    std::mutex& lock() const { return lock_; }
    // The mel queue's whole chunks waiting; the caller holds lock().
    int64_t readyChunksLocked() const { return melQueue_.readyChunks(); }
    const LSEENDMetadata& metadata() const { return metadata_; }

private:
    void normalizeFrames(std::vector<float>& frames, int64_t frameCount);

    LSEENDMetadata metadata_;
    mutable std::mutex lock_;
    AudioMelSpectrogram melSpectrogram_;   // guarded by lock_
    AudioConverter converter_;
    LSEENDInput input_;                    // guarded by lock_
    StreamingChunkQueue melQueue_;         // guarded by lock_
    StreamingChunkQueue audioQueue_;       // guarded by lock_
    std::vector<float> cmnMean_;           // guarded by lock_
    int64_t cmnCount_ = 0;                 // guarded by lock_
    int64_t decoderMaskEnd_ = 0;           // guarded by lock_
    const float log10Scale_ = 0.43429446f;
    std::vector<float> decoderMask_;
    int64_t flushSampleCount_;
    int64_t chunkFrames_;
    int64_t nMels_;
};

} // namespace brannowick
