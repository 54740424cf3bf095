#pragma once
// Live recognition over the batch transducer: a 16 kHz stream is cut into
// overlapping windows (left context + chunk + right context), each window is
// transcribed with the decoder state carried from the one before, tokens are
// merged at the seams, and the text is kept in two tiers: confirmed text,
// which no longer changes, and volatile text. Every window is published as
// a SlidingWindowTranscriptionUpdate.
//
//   SlidingWindowAsrManager asr(SlidingWindowAsrConfig::defaults());
//   asr.loadModels(recognizer);
//   asr.startStreaming(AudioSource::microphone);
//   auto updates = asr.transcriptionUpdates();
//   asr.streamAudio(buffer);           // from the audio thread
//   std::string text = asr.finish();
//
// Threading: thread-safe. streamAudio only feeds a closable queue and never
// waits; an intake thread converts the buffers and transcribes windows under
// the manager's mutex. An update stream's consumer reads from its own queue.

#include "speech/asr/streaming/SlidingWindowAsrConfig.h"
#include "speech/asr/streaming/SlidingWindowRecognizer.h"
#include "speech/asr/streaming/internal/ClosableQueue.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/AudioConverter.h"
#include "speech/vocabulary/VocabularyBoostingSession.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace brannowick {

// One consumer's stream of updates; next() waits for the next update and
// gives none once the stream is finished. Closing (or dropping) it detaches
// it from the manager.
class SlidingWindowUpdateStream {
public:
    std::optional<SlidingWindowTranscriptionUpdate> next(std::stop_token stop = {}) { return queue_->pop(stop); }
    void close() { queue_->close(); }
    ~SlidingWindowUpdateStream() { close(); }
    explicit SlidingWindowUpdateStream(std::shared_ptr<streaming::ClosableQueue<SlidingWindowTranscriptionUpdate>> queue) : queue_(std::move(queue)) {}

private:
    std::shared_ptr<streaming::ClosableQueue<SlidingWindowTranscriptionUpdate>> queue_;
};

class SlidingWindowAsrManager {
public:
    explicit SlidingWindowAsrManager(SlidingWindowAsrConfig config);
    ~SlidingWindowAsrManager();

    std::string volatileTranscript() const;
    std::string confirmedTranscript() const;
    AudioSource source() const;
    const SlidingWindowAsrConfig& config() const noexcept { return config_; }

    void configureVocabularyBoosting(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                                     const VocabularyRescorer::Config& config, VocabularyBoostingSession::Factory factory = nullptr);
    // The window recognizer over loaded batch models.
    void loadModels(std::shared_ptr<SlidingWindowRecognizer> recognizer);
    // Throws invalidConfiguration, or ASRError::notInitialized without models.
    void startStreaming(AudioSource source);
    // Never waits; discarded once the input has ended.
    void streamAudio(const AudioPCMBuffer& buffer);
    // A new stream; an earlier one receives no further updates.
    std::shared_ptr<SlidingWindowUpdateStream> transcriptionUpdates();
    // Ends the input, waits for the intake to flush the rest, and returns the text.
    std::string finish();
    void reset();
    void cancel();
    void cleanup();

    // Window processing (the intake thread calls these).
    void appendSamples(std::span<const float> samples, std::stop_token stop = {});
    void flushRemainingAudio(std::stop_token stop = {});
    void attemptErrorRecovery(const std::exception_ptr& error);

    int64_t processedChunks() const;
    int64_t failedWindowCount() const;

    // The last word a window showed: the replacement of its last word when
    // one was applied, else the shown text's last word.
    static std::optional<std::string> lastRenderedWord(const std::string& windowText, const std::string& shownText,
                                                       const std::vector<VocabularyRescorer::RescoringResult>& applied);
    static std::string appendSegment(const std::string& existing, const std::string& segment);

private:
    using Lock = std::unique_lock<std::mutex>;
    void runRecognitionLoop(std::stop_token stop);
    void appendSamplesLocked(std::span<const float> samples, const std::stop_token& stop);
    void flushRemainingAudioLocked(const std::stop_token& stop);
    void processWindowLocked(std::vector<float> window, int64_t windowStart, bool isLast, const std::stop_token& stop);
    void trimLocked();
    void updateTranscriptStateLocked(const std::string& shownText, float confidence, bool shouldConfirm);
    void attemptErrorRecoveryLocked(const std::exception_ptr& error);
    void resetDecoderForRecoveryLocked();
    double secondsReceivedLocked() const;
    void publishLocked(SlidingWindowTranscriptionUpdate update);

    const AppLogger logger_{"SlidingWindowASR"};
    const AudioConverter audioConverter_;
    const SlidingWindowAsrConfig config_;
    const std::shared_ptr<streaming::ClosableQueue<AudioPCMBuffer>> input_ =
        std::make_shared<streaming::ClosableQueue<AudioPCMBuffer>>();

    mutable std::mutex mutex_;  // guards the fields below; held for a whole window
    std::shared_ptr<streaming::ClosableQueue<SlidingWindowTranscriptionUpdate>> updates_;
    std::shared_ptr<SlidingWindowRecognizer> recognizer_;
    AudioSource audioSource_ = AudioSource::microphone;
    std::optional<TdtDecoderState> decoderState_;
    int64_t segmentIndex_ = 0;
    int64_t lastProcessedFrame_ = 0;
    std::vector<int> accumulatedTokens_;
    std::vector<int> accumulatedTokenTimestamps_;
    std::optional<std::string> lastWindowRenderedLastWord_;
    std::vector<float> sampleBuffer_;
    int64_t bufferStartIndex_ = 0;
    int64_t nextWindowCenterStart_ = 0;
    std::string volatileTranscript_;
    std::string confirmedTranscript_;
    int64_t processedChunks_ = 0;
    int64_t failedWindowCount_ = 0;
    std::optional<SlidingWindowAsrError> lastWindowError_;
    std::shared_ptr<VocabularyBoostingSession> vocabularyBoosting_;

    std::mutex taskMutex_;  // guards the intake thread's handle and its failure
    std::jthread intake_;
    std::exception_ptr intakeFailure_;
};

} // namespace brannowick
