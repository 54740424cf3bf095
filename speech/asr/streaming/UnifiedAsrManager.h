#pragma once
// Whole-recording recognition with the Parakeet Unified full-context
// encoder: 15-second windows overlapping by 2 s, each decoded from a fresh
// decoder state, their tokens merged at the seams and words repeated across
// a seam removed; a configured custom vocabulary then rescores the text.
// Through the streaming interface it only buffers audio until finish().
//
//   UnifiedAsrManager asr(std::nullopt, UnifiedConfig::preset(13, 13), UnifiedEncoderPrecision::int8);
//   asr.loadModels(folder);
//   std::string text = asr.transcribe(samples);
//
// Recordings longer than one window need a WindowMerger (the batch
// recognizer's chunk merge); without one they are refused with a clear error.
//
// Thread-safety: thread-safe; one mutex is held for a whole operation. The
// partial callback runs under it and must not call back in.

#include "speech/asr/streaming/StreamingAsrManager.h"
#include "speech/asr/streaming/UnifiedModelLoading.h"
#include "speech/asr/streaming/internal/OperationMutex.h"
#include "speech/foundation/AudioConverter.h"

#include <functional>

namespace brannowick {

class UnifiedAsrManager final : public StreamingAsrManager {
public:
    // The batch recognizer's chunk-token form: frames count from the start of the audio.
    struct MergedToken {
        int tokenId = 0;
        int64_t frame = 0;
        float confidence = 0;
        int duration = 0;
        bool operator==(const MergedToken&) const = default;
    };
    // Merges the tokens of overlapping windows and drops words repeated at a seam.
    class WindowMerger {
    public:
        virtual ~WindowMerger() = default;
        virtual std::vector<MergedToken> merge(const std::vector<MergedToken>& earlier, const std::vector<MergedToken>& later,
                                               const Vocabulary& vocabulary) = 0;
        virtual std::vector<MergedToken> assembleWords(const std::vector<MergedToken>& tokens, const Vocabulary& vocabulary) = 0;
    };
    struct TranscriptionWithTimings {
        std::string text;
        std::vector<TokenTiming> tokenTimings;
    };

    UnifiedAsrManager(std::optional<ml::ModelConfiguration> configuration, UnifiedConfig config, UnifiedEncoderPrecision encoderPrecision,
                      std::shared_ptr<WindowMerger> merger = nullptr);

    std::string displayName() const override { return "Parakeet Unified 0.6B (offline 15s batch)"; }
    void loadModels(const std::filesystem::path& folder);
    void loadModels(const std::optional<std::filesystem::path>& baseFolder, const std::optional<ml::ModelConfiguration>& configuration,
                    ProgressHandler progressHandler, std::stop_token stop = {});
    void loadModels(std::stop_token stop = {}) override;
    void configureVocabularyBoosting(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                                     const std::optional<VocabularyRescorer::Config>& config = std::nullopt,
                                     VocabularyBoostingSession::Factory factory = nullptr);

    std::string transcribe(std::span<const float> samples, std::stop_token stop = {});
    std::string transcribe(const AudioPCMBuffer& buffer, std::stop_token stop = {});
    TranscriptionWithTimings transcribeWithTimings(std::span<const float> samples, std::stop_token stop = {});

    void appendAudio(const AudioPCMBuffer& buffer) override;
    void processBufferedAudio(std::stop_token stop = {}) override;
    std::string finish(std::stop_token stop = {}) override;
    std::string getPartialTranscript() const override;
    void setPartialTranscriptCallback(StreamingTextCallback callback) override;
    void reset() override;
    void cleanup() override;

    const UnifiedConfig& config() const noexcept { return config_; }
    UnifiedEncoderPrecision encoderPrecision() const noexcept { return encoderPrecision_; }
    ml::ModelConfiguration mlConfiguration() const;
    const UnifiedBatchLayout& layout() const noexcept { return layout_; }

    // Timings of merged tokens the map knows: frame x frameSeconds, each
    // pulled back so it never overlaps the next; the last never ends after
    // the audio (unless it starts after it).
    static std::vector<TokenTiming> buildTokenTimings(const std::vector<MergedToken>& tokens, const Vocabulary& vocabulary,
                                                      double audioSeconds, double frameSeconds);

private:
    std::string transcribeLocked(std::span<const float> samples, const std::stop_token& stop);
    std::vector<MergedToken> decodeAllWindowsLocked(std::span<const float> samples, const std::stop_token& stop);
    std::vector<MergedToken> decodeWindowLocked(std::span<const float> samples, int64_t start, int64_t end, const std::stop_token& stop);
    std::string textOf(const std::vector<MergedToken>& tokens) const;
    std::string applyVocabularyBoostingLocked(const std::string& text, const std::vector<MergedToken>& tokens, std::span<const float> samples);

    const AppLogger logger_{"UnifiedOffline"};
    const AudioConverter audioConverter_;
    const UnifiedConfig config_;
    const UnifiedEncoderPrecision encoderPrecision_;
    const UnifiedBatchLayout layout_;
    const std::shared_ptr<WindowMerger> merger_;
    streaming::OperationMutex mutex_;  // guards everything below for a whole operation
    UnifiedModelSet models_;
    std::vector<float> bufferedSamples_;
    std::string lastTranscript_;
    StreamingTextCallback partialCallback_;
    std::shared_ptr<VocabularyBoostingSession> vocabularyBoosting_;
    ml::ModelConfiguration mlConfiguration_;
};

} // namespace brannowick
