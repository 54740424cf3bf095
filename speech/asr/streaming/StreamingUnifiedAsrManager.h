#pragma once
// Live recognition with the Parakeet Unified streaming encoder: the tail of
// the stream is cut into overlapping windows (left context, new chunk,
// right look-ahead), the encoder runs over each whole window, and only the
// frames no earlier window decoded, and that are not look-ahead, are decoded
// greedily with a decoder state carried across windows. Optionally finished
// 15-second stretches are rescored against a custom vocabulary.
//
//   StreamingUnifiedAsrManager asr(std::nullopt, UnifiedConfig::preset(13, 13), UnifiedEncoderPrecision::int8);
//   asr.loadModels(folder);
//   asr.appendAudio(buffer);
//   asr.processBufferedAudio();
//   std::string text = asr.finish();
//
// Thread-safety: thread-safe; one mutex is held for a whole operation. The
// partial callback runs under it and must not call back in.

#include "speech/asr/streaming/StreamingAsrManager.h"
#include "speech/asr/streaming/UnifiedModelLoading.h"
#include "speech/asr/streaming/internal/OperationMutex.h"
#include "speech/foundation/AudioConverter.h"

namespace brannowick {

class StreamingUnifiedAsrManager final : public StreamingAsrManager {
public:
    StreamingUnifiedAsrManager(std::optional<ml::ModelConfiguration> configuration, UnifiedConfig config,
                               UnifiedEncoderPrecision encoderPrecision);

    std::string displayName() const override;
    void loadModels(const std::filesystem::path& folder);
    void loadModels(const std::optional<std::filesystem::path>& baseFolder, const std::optional<ml::ModelConfiguration>& configuration,
                    ProgressHandler progressHandler, std::stop_token stop = {});
    void loadModels(std::stop_token stop = {}) override;
    // Rescoring from now on; the text so far becomes final.
    void configureVocabularyBoosting(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                                     const std::optional<VocabularyRescorer::Config>& config = std::nullopt,
                                     VocabularyBoostingSession::Factory factory = nullptr);

    void appendAudio(const AudioPCMBuffer& buffer) override;
    void processBufferedAudio(std::stop_token stop = {}) override;
    std::string finish(std::stop_token stop = {}) override;
    std::string getPartialTranscript() const override;
    std::vector<TokenTiming> consumeTokenTimings();
    std::vector<WordTiming> consumeWordTimings();
    void reset() override;
    void cleanup() override;
    void setPartialTranscriptCallback(StreamingTextCallback callback) override;

    const UnifiedConfig& config() const noexcept { return config_; }
    UnifiedEncoderPrecision encoderPrecision() const noexcept { return encoderPrecision_; }
    ml::ModelConfiguration mlConfiguration() const;
    int64_t processedChunks() const;
    std::vector<int64_t> accumulatedTokenIds() const;
    // Stream samples held in memory, and the stream index of the first.
    std::size_t bufferedSampleCount() const;
    int64_t samplesGlobalStart() const;

private:
    void requireModelsLocked() const;
    void processWindowLocked(const UnifiedStreamingWindower::Window& window, const std::stop_token& stop);
    std::string composeTranscriptLocked() const;
    void rescoreVocabularySegmentLocked(bool final);
    void dropVocabAudioLocked(int64_t count);
    void trimConsumedSamplesLocked();
    void resetLocked();
    void runWindowsLocked(bool final, const std::stop_token& stop);

    const AppLogger logger_{"UnifiedStreaming"};
    const AudioConverter audioConverter_;
    const UnifiedConfig config_;
    const UnifiedEncoderPrecision encoderPrecision_;
    streaming::OperationMutex mutex_;  // guards everything below for a whole operation
    UnifiedModelSet models_;
    std::vector<float> samples_;
    int64_t samplesGlobalStart_ = 0;
    UnifiedStreamingWindower windower_;
    std::vector<int64_t> accumulatedTokenIds_;
    std::string transcriptCache_;
    std::vector<TokenTiming> pendingTokenTimings_;
    StreamingTextCallback partialCallback_;
    int64_t processedChunks_ = 0;
    std::shared_ptr<VocabularyBoostingSession> vocabularyBoosting_;
    std::string rescoredTranscript_;
    std::vector<TokenTiming> vocabTimings_;
    std::vector<float> vocabAudio_;
    int64_t vocabAudioGlobalStart_ = 0;
    const double vocabSegmentSeconds_ = 15.0;
    const double vocabPreRollSeconds_ = 1.0;
    ml::ModelConfiguration mlConfiguration_;
};

} // namespace brannowick
