#pragma once
// Live recognition with the 120M cache-aware streaming transducer whose
// vocabulary has an end-of-utterance token: 16 kHz audio is cut into
// overlapping fixed-size chunks, each chunk's log-mel features run through
// the streaming encoder with its carried caches, and the new encoder frames
// are decoded by the RNN-T decoder. The running transcript goes to a partial
// callback; an end of utterance is confirmed once the model has signalled
// one and `eouDebounceMs` of token-free audio followed.
//
// The application's live dictation drives it like this:
//
//   StreamingEouAsrManager asr(configuration, StreamingChunkSize::ms160, 1280, false);
//   asr.loadModels(folder);            // compiled models + vocab.json
//   asr.reset();
//   for (auto& buffer : captured) asr.process(buffer);
//   std::string text = asr.finish();   // trimmed, markers turned into spaces
//
// Model folder: "streaming_encoder.mlmodelc", "decoder.mlmodelc",
// "joint_decision.mlmodelc", "vocab.json", and optionally
// "decoder_joint_decision_fused.mlmodelc" (used when MORVEL_EOU_FUSED=1).
//
// Thread-safety: thread-safe. One mutex is held for a whole operation, so
// calls never interleave mid-chunk. Callbacks run under it on the calling
// thread and must not call back into the recognizer (asserted in debug).
// Cancellation: a stop request is honoured between chunks.

#include "speech/asr/streaming/EncoderCacheManager.h"
#include "speech/asr/streaming/RnntDecoder.h"
#include "speech/asr/streaming/StreamingAsrManager.h"
#include "speech/asr/streaming/StreamingChunkSize.h"
#include "speech/asr/streaming/Tokenizer.h"
#include "speech/asr/streaming/internal/OperationMutex.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/AudioConverter.h"
#include "speech/foundation/AudioMelSpectrogram.h"
#include "speech/foundation/DownloadProgress.h"
#include "speech/foundation/Repo.h"
#include "speech/foundation/ml/Model.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace brannowick {

class StreamingEouAsrManager final : public StreamingAsrManager,
                                     public StreamingAsrTokenTimestampProvider,
                                     public StreamingAsrRawTokenProvider,
                                     public StreamingAsrEouProvider {
public:
    static constexpr const char* kFusedEnvironmentVariable = "MORVEL_EOU_FUSED";
    static constexpr const char* kFusedModelFile = "decoder_joint_decision_fused.mlmodelc";
    // Longest silence injectSilence accepts, in seconds (an hour of samples).
    static constexpr double kMaxInjectedSilenceSeconds = 3600.0;

    explicit StreamingEouAsrManager(ml::ModelConfiguration configuration = {},
                                    StreamingChunkSize chunkSize = StreamingChunkSize::ms160, int eouDebounceMs = 1280,
                                    bool debugFeatures = false);

    void setEouCallback(StreamingTextCallback callback);
    void setPartialCallback(StreamingTextCallback callback);
    std::vector<int> getTokenTimestampsMs() const override;
    std::vector<std::string> getRawTokenStrings() const override;
    std::vector<int> getEouTimestampsMs() const override;

    // Loads the models and vocabulary of one chunk size from `folder`. A
    // failing load is passed on; models loaded before it stay assigned.
    void loadModels(const std::filesystem::path& folder);
    // Makes sure the chunk size's repository is under `baseFolder` (default
    // <models root>/parakeet-eou-streaming), downloading what is missing,
    // then loads it, recovering once from a failed load.
    void loadModels(const std::optional<std::filesystem::path>& baseFolder,
                    const std::optional<ml::ModelConfiguration>& configuration, ProgressHandler progressHandler,
                    std::stop_token stop = {});
    void loadModels(std::stop_token stop = {}) override;

    // New zero encoder caches.
    void resetEncoderCache();

    void appendAudio(const AudioPCMBuffer& buffer) override;
    // Converts and appends the buffer, then decodes every complete chunk.
    // Always returns the empty text: the transcript comes from finish(), the
    // partial callback or getPartialTranscript().
    std::string process(const AudioPCMBuffer& audioBuffer, std::stop_token stop = {});
    void processBufferedAudio(std::stop_token stop = {}) override;
    std::string finish(std::stop_token stop = {}) override;
    void reset() override;
    void cleanup() override;
    // Appends seconds x 16000 zero samples (truncated). Throws
    // ASRError::processingFailed for a negative, non-finite or longer than
    // kMaxInjectedSilenceSeconds duration.
    void injectSilence(double seconds);
    // One encoder and decoder step on one chunk of 16 kHz samples.
    void processChunk(std::span<const float> chunk, std::stop_token stop = {});
    // Writes the collected features as pretty-printed JSON {"mel_features", "count"}.
    void saveDebugFeatures(const std::filesystem::path& to) const;

    std::string displayName() const override;
    void setPartialTranscriptCallback(StreamingTextCallback callback) override { setPartialCallback(std::move(callback)); }
    std::string getPartialTranscript() const override;

    bool eouDetected() const;
    int eouDebounceMs() const;
    // Applies from the next chunk.
    void setEouDebounceMs(int milliseconds);
    ml::ModelConfiguration configuration() const;
    // Applies to the next load.
    void setConfiguration(const ml::ModelConfiguration& configuration);
    StreamingChunkSize chunkSize() const noexcept { return chunkSize_; }
    bool debugFeatures() const noexcept { return debugFeatures_; }
    bool isLoaded() const;
    bool usesFusedDecoder() const;
    // Chunks processed since the last reset, and samples buffered.
    int processedChunks() const;
    std::size_t bufferedSampleCount() const;

    // The chunk's mel features as the encoder takes them: 128 x F values,
    // mel-major (band b, frame t at b x F + t), pre-emphasis from 0.
    static std::vector<float> chunkFeatures(AudioMelSpectrogram& mel, std::span<const float> chunk, int& frames);
    // The repository of a chunk size.
    static Repo repoFor(StreamingChunkSize chunkSize);

private:
    using Lock = std::unique_lock<std::mutex>;
    Lock lock() const;
    void loadFolderLocked(const std::filesystem::path& folder);
    void resetEncoderCacheLocked();
    void stepChunksLocked(const std::stop_token& stop);
    void processChunkLocked(std::span<const float> chunk, const std::stop_token& stop);
    void applyEndOfUtteranceRule(bool emittedTokens, bool signalled);
    std::string transcriptLocked() const;
    void resetLocked();

    const AppLogger logger_{"StreamingEOU"};
    const StreamingChunkSize chunkSize_;
    const StreamingChunkGeometry& geometry_;
    const bool debugFeatures_;
    const AudioConverter audioConverter_;

    streaming::OperationMutex mutex_;  // guards everything below for a whole operation
    int processedChunks_ = 0;
    std::shared_ptr<const ml::Model> streamingEncoder_;
    std::shared_ptr<const ml::Model> decoder_;
    std::shared_ptr<const ml::Model> joint_;
    std::unique_ptr<RnntDecoder> rnntDecoder_;
    std::optional<Tokenizer> tokenizer_;
    AudioMelSpectrogram melProcessor_;
    std::vector<float> audioBuffer_;
    std::vector<int> accumulatedTokenIds_;
    std::vector<int> accumulatedTokenTimestampsMs_;
    std::vector<std::string> accumulatedRawTokenStrings_;
    std::vector<int> accumulatedEouTimestampsMs_;
    bool eouDetected_ = false;
    StreamingTextCallback eouCallback_;
    StreamingTextCallback partialCallback_;
    int eouDebounceMs_;
    std::optional<int64_t> eouFirstDetectedAt_;  // samples
    int64_t totalSamplesProcessed_ = 0;
    ml::ModelConfiguration configuration_;
    std::vector<float> debugFeatureBuffer_;
    std::optional<ml::MultiArray> preCache_;
    std::optional<ml::MultiArray> cacheLastChannel_;
    std::optional<ml::MultiArray> cacheLastTime_;
    std::optional<ml::MultiArray> cacheLastChannelLen_;
};

} // namespace brannowick
