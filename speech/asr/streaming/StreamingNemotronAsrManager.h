#pragma once
// Live English recognition with the Nemotron 0.6B cache-aware streaming
// transducer: fixed chunks of chunkMelFrames x 160 samples, each run through
// the chunked encoder with its carried attention, convolution and mel
// caches, then decoded greedily (up to 10 tokens per frame) by an LSTM
// prediction network and a joint network, or one fused model. Tokens and
// their times accumulate until finish(); the stream (caches, states, frame
// base) carries on across finishes until reset().
//
//   StreamingNemotronAsrManager asr(std::nullopt, NemotronChunkSize::ms1120);
//   asr.loadModels(folder);
//   asr.process(buffer);
//   auto [text, timings] = asr.finishWithTokenTimings();
//
// Model folder: "encoder/encoder_int8.mlmodelc", "decoder.mlmodelc",
// "joint.mlmodelc", "tokenizer.json", optionally "metadata.json" and
// "decoder_joint.mlmodelc".
//
// Thread-safety: thread-safe; one mutex is held for a whole operation. The
// partial callback runs under it and must not call back in.

#include "speech/asr/ASRResult.h"
#include "speech/asr/streaming/NemotronStreamingConfig.h"
#include "speech/asr/streaming/StreamingAsrManager.h"
#include "speech/asr/streaming/Tokenizer.h"
#include "speech/asr/streaming/internal/OperationMutex.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/AudioConverter.h"
#include "speech/foundation/DownloadProgress.h"
#include "speech/foundation/Repo.h"
#include "speech/foundation/ml/Model.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace brannowick {

class StreamingNemotronAsrManager final : public StreamingAsrManager {
public:
    static constexpr int kMaxSymbolsPerFrame = 10;

    explicit StreamingNemotronAsrManager(std::optional<ml::ModelConfiguration> configuration = std::nullopt,
                                         std::optional<NemotronChunkSize> requestedChunkSize = std::nullopt);

    void setPartialCallback(StreamingTextCallback callback);
    void setPartialTranscriptCallback(StreamingTextCallback callback) override { setPartialCallback(std::move(callback)); }

    void loadModels(const std::filesystem::path& folder);
    void loadModels(const std::optional<std::filesystem::path>& baseFolder, const std::optional<ml::ModelConfiguration>& configuration,
                    ProgressHandler progressHandler, std::stop_token stop = {});
    void loadModels(std::stop_token stop = {}) override;

    void reset() override;
    void cleanup() override;
    void appendAudio(const AudioPCMBuffer& buffer) override;
    std::string process(const AudioPCMBuffer& audioBuffer, std::stop_token stop = {});
    void processBufferedAudio(std::stop_token stop = {}) override;
    std::string finish(std::stop_token stop = {}) override;
    std::pair<std::string, std::vector<TokenTiming>> finishWithTokenTimings(std::stop_token stop = {});
    std::string getPartialTranscript() const override;
    std::vector<TokenTiming> getTokenTimings() const;
    std::string displayName() const override;
    // One chunk of exactly chunkMelFrames x 160 samples (or fewer; the mel
    // frames follow the samples).
    void processChunk(std::span<const float> samples, std::stop_token stop = {});

    NemotronStreamingConfig config() const;
    ml::ModelConfiguration mlConfiguration() const;
    bool usesFusedDecoder() const;
    int processedChunks() const;
    std::size_t bufferedSampleCount() const;
    int64_t absoluteFrameBase() const;

    static Repo repoFor(std::optional<NemotronChunkSize> size);
    // The probe's input: element k (storage order) is (k mod 17) x 0.01 + 0.1.
    static ml::MultiArray probeMel(int64_t melFeatures, int64_t totalMelFrames);

private:
    using Lock = std::unique_lock<std::mutex>;
    void loadFolderLocked(const std::filesystem::path& folder);
    void resetStatesLocked();
    bool probeEncoderLocked();
    void requireModelsLocked() const;
    void stepChunksLocked(const std::stop_token& stop);
    void processChunkLocked(std::span<const float> samples, const std::stop_token& stop);
    std::string transcriptLocked() const;
    void resetLocked();

    const AppLogger logger_{"NemotronStreaming"};
    const AudioConverter audioConverter_;
    streaming::OperationMutex mutex_;  // guards everything below for a whole operation
    std::optional<NemotronMelExtractor> melExtractor_;
    std::shared_ptr<const ml::Model> encoder_, decoder_, joint_, decoderJoint_;
    std::optional<Tokenizer> tokenizer_;
    NemotronStreamingConfig config_ = NemotronStreamingConfig::defaults();
    std::vector<float> audioBuffer_;
    std::vector<int> accumulatedTokenIds_;
    std::vector<TokenTiming> accumulatedTokenTimings_;
    int64_t absoluteFrameBase_ = 0;
    std::vector<TokenTiming> lastFinishTokenTimings_;
    std::optional<ml::MultiArray> cacheChannel_, cacheTime_, cacheLen_, melCache_, hState_, cState_;
    int32_t lastToken_ = 1024;
    StreamingTextCallback partialCallback_;
    std::optional<NemotronChunkSize> requestedChunkSize_;
    int processedChunks_ = 0;
    ml::ModelConfiguration mlConfiguration_;
};

} // namespace brannowick
