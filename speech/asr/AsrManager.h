#pragma once
// The batch recognizer: holds the loaded models of one token-and-duration
// transducer (preprocessor, encoder, prediction network, joint) with their
// vocabulary and turns 16 kHz mono audio into an ASRResult. Up to 240000
// samples (15 s) take one pass (preprocessor, encoder, greedy decoder, and a
// recovery when a pass comes back empty although the audio holds speech);
// longer audio and disk-backed files go to the chunk processor.
//
//   AsrManager manager(ASRConfig::defaultConfig());
//   manager.loadModels(models);
//   auto state = TdtDecoderState::make(manager.decoderLayerCount());
//   ASRResult r = manager.transcribe(samples, state, std::nullopt);
//
// Thread-safety: thread-safe. The mutex guards the fields only: each call
// takes a snapshot of the models, vocabulary and punctuation ids and runs
// unlocked, so calls run concurrently (each with its own decoder state) and
// a chunk processor may call back into the manager that called it.
// Cancellation: `stop` is checked before each model and decoder decision and
// ends the call with CancellationError.

#include "speech/asr/ASRConfig.h"
#include "speech/asr/ASRResult.h"
#include "speech/asr/AsrModels.h"
#include "speech/asr/ChunkProcessing.h"
#include "speech/asr/Language.h"
#include "speech/asr/ProgressEmitter.h"
#include "speech/asr/TdtDecoderState.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/AudioConverter.h"
#include "speech/foundation/ml/FeatureProvider.h"
#include "speech/foundation/platform/AudioPCMBuffer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace brannowick {

class AsrManager {
public:
    // Which lengths a pass gives the models; the empty set is the normal pass.
    struct InferenceLengthPolicy {
        int64_t rawValue = 0;
        static const InferenceLengthPolicy encoderFull;      // 1: the encoder's "mel_length" is the mel's full time length
        static const InferenceLengthPolicy preprocessorFull; // 2: the preprocessor's "audio_length" is the whole buffer
        static const InferenceLengthPolicy trimmedTail;      // 4: the last 0.2 s of valid audio silenced

        bool contains(InferenceLengthPolicy o) const noexcept { return (rawValue & o.rawValue) == o.rawValue; }
        InferenceLengthPolicy operator|(InferenceLengthPolicy o) const noexcept { return {rawValue | o.rawValue}; }
        bool operator==(const InferenceLengthPolicy&) const = default;
        // "actual" for the empty set, else the member names joined by "+".
        std::string description() const;
    };
    // [encoderFull], [preprocessorFull], [trimmedTail], [encoderFull, trimmedTail], [preprocessorFull, trimmedTail].
    static const std::vector<InferenceLengthPolicy>& recoveryLengthPolicies();

    // The decoder arguments a pass hands on unchanged.
    struct DecodeArguments {
        int contextFrameAdjustment = 0;     // encoder frames of left context
        bool isLastChunk = true;
        int globalFrameOffset = 0;          // the buffer's first frame on the recording's timeline
        std::optional<Language> language;
        std::optional<int> firstEmittedFrame; // tokens before this global frame are only suppressed
        std::optional<int> decodeStartFrame;  // first frame to decode
    };

    struct InferenceOutcome {
        TdtHypothesis hypothesis;
        int encoderSequenceLength = 0;
    };

    explicit AsrManager(ASRConfig config = ASRConfig::defaultConfig(), std::optional<AsrModels> models = std::nullopt);
    AsrManager(const AsrManager&) = delete;
    AsrManager& operator=(const AsrManager&) = delete;

    const AppLogger& logger() const noexcept { return logger_; }
    const ASRConfig& config() const noexcept { return config_; }

    // The loaded version's decoder layers; 2 when nothing is loaded.
    int decoderLayerCount() const;
    // The configuration's override, else false for the v3 family and true otherwise.
    bool usesMelChunkContext() const;
    // Preprocessor, decoder and joint loaded, and the encoder unless the version fuses it.
    bool isAvailable() const;
    // The loaded set, its vocabulary and punctuation ids (as of this moment).
    std::optional<AsrModels> asrModels() const;
    Vocabulary vocabulary() const;
    std::set<int> punctuationTokenIds() const;

    std::shared_ptr<ProgressStream> transcriptionProgressStream();

    void loadModels(AsrModels models);
    // Clears the shared array cache in the background.
    void reset();
    // Drops the models (vocabulary and punctuation ids stay) and clears the
    // array cache in the background; later transcriptions throw notInitialized.
    void cleanup();
    // The chunked transcriber for long audio (a pooled ChunkProcessor unless
    // replaced; none: such audio is refused).
    void setChunkProcessing(std::shared_ptr<ChunkProcessing> processing);

    // 16 kHz mono samples. Fewer than 0.3 s: ASRError::invalidAudioData;
    // nothing loaded: ASRError::notInitialized. `state` is read and updated
    // by a single pass; long audio decodes with states of its own.
    ASRResult transcribe(std::span<const float> samples, TdtDecoderState& state, std::optional<Language> language,
                         std::stop_token stop = {});
    // A PCM buffer in any format (converted unless already 16 kHz mono Float32).
    ASRResult transcribe(const AudioPCMBuffer& buffer, TdtDecoderState& state, std::optional<Language> language,
                         std::stop_token stop = {});
    // An audio file: read into memory, or disk-backed when streaming is on
    // and the file's estimated 16 kHz length exceeds the threshold.
    ASRResult transcribe(const std::filesystem::path& file, TdtDecoderState& state, std::optional<Language> language,
                         std::stop_token stop = {});
    // The file through a temporary 16 kHz file mapped into memory; the
    // temporary file is removed on every path. `state` is not used.
    ASRResult transcribeDiskBacked(const std::filesystem::path& file, TdtDecoderState& state, std::optional<Language> language,
                                   std::stop_token stop = {});

    // The preprocessor's input: "audio_signal" [1, n] (from the shared array
    // cache) and "audio_length" [1] (the actual length, or n).
    ml::DictionaryFeatureProvider preparePreprocessorInput(std::span<const float> samples, std::optional<int> actualLength);

    // One pass over a 240000-sample buffer holding `audioLength` valid samples.
    InferenceOutcome executeInference(std::span<const float> audio, std::optional<int> audioLength,
                                      std::optional<int> actualAudioFrames, InferenceLengthPolicy policy, TdtDecoderState& state,
                                      const DecodeArguments& arguments, std::stop_token stop = {});
    // The normal pass, retried under the recovery policies when it comes back
    // empty for at least 2 s of speech-level audio (v3 family only).
    InferenceOutcome executeInferenceWithRecovery(std::span<const float> audio, std::optional<int> audioLength,
                                                  std::optional<int> actualAudioFrames, TdtDecoderState& state,
                                                  const DecodeArguments& arguments, std::stop_token stop = {});
    // At least 32000 of the first min(count, validLength) samples with an RMS of at least 0.003.
    static bool hasSpeechForRecovery(std::span<const float> buffer, int64_t validLength);

    // The encoder's inputs: the preprocessor output itself when it has every
    // declared input, else those inputs gathered from it and the fallback.
    static std::shared_ptr<const ml::FeatureProvider> buildEncoderInputs(const ml::Model& encoder,
                                                                         std::shared_ptr<const ml::FeatureProvider> preprocessorOutput,
                                                                         const ml::FeatureProvider& fallback);
    // "mel_length" replaced by the time length of a rank-3 "mel"; unchanged otherwise.
    static std::shared_ptr<const ml::FeatureProvider> applyEncoderFullLength(std::shared_ptr<const ml::FeatureProvider> inputs);

    // One window of the sliding-window recognizer: the window's tokens that
    // survive the seam with the accumulated tokens and the de-duplication,
    // their window-relative frames and confidences, the window's encoder
    // frame count, and how many trailing accumulated tokens the caller must
    // remove before appending them.
    struct WindowResult {
        std::vector<int> tokens;
        std::vector<int> timestamps;  // relative to the window (add windowStartFrame)
        std::vector<float> confidences;
        int encoderFrames = 0;
        int droppedPreviousTokens = 0;
    };
    // `samples`: at most 240000; `decoderState`: the caller's, reset when
    // there are accumulated frames, left after the window on return;
    // `windowStartFrame`: the window's first sample / 1280.
    WindowResult transcribeWindow(std::span<const float> samples, TdtDecoderState& decoderState, const std::vector<int>& previousTokens,
                                  const std::optional<std::vector<int>>& previousFrames, int windowStartFrame, bool isLastChunk,
                                  std::optional<Language> language, std::stop_token stop = {});
    // Zero-padded to whole frames (when `pad` and below 188 frames), and the padded count.
    static std::pair<std::vector<float>, int> padToFrameMultiple(std::span<const float> samples, bool pad);

    // Text, timings and confidence of decoded tokens (see AsrTranscript).
    std::string convertTokensToText(std::span<const int> tokenIds) const;
    std::vector<TokenTiming> buildTokenTimings(std::span<const int> tokenIds, std::span<const int> timestamps,
                                               std::span<const float> confidences, std::span<const int> durations) const;
    float calculateConfidence(int tokenCount, bool isEmpty, std::span<const float> confidences) const;

private:
    struct Snapshot {
        std::optional<AsrModels> models;
        Vocabulary vocabulary;
        std::set<int> punctuationTokenIds{7883, 7956, 8020};
        bool isAvailable() const;
    };
    std::shared_ptr<const Snapshot> snapshot() const;
    void install(AsrModels models);
    InferenceOutcome runPass(const Snapshot& snapshot, std::span<const float> audio, std::optional<int> audioLength,
                             std::optional<int> actualAudioFrames, InferenceLengthPolicy policy, TdtDecoderState& state,
                             const DecodeArguments& arguments, const std::stop_token& stop);
    InferenceOutcome runWithRecovery(const Snapshot& snapshot, std::span<const float> audio, std::optional<int> audioLength,
                                     std::optional<int> actualAudioFrames, TdtDecoderState& state, const DecodeArguments& arguments,
                                     const std::stop_token& stop);
    ASRResult runChunked(const AudioSampleSource& source, int64_t totalSamples, std::chrono::steady_clock::time_point start,
                         std::optional<Language> language, const std::stop_token& stop);

    const AppLogger logger_{"ASR"};
    const ASRConfig config_;
    const AudioConverter audioConverter_;
    const std::shared_ptr<ProgressEmitter> progressEmitter_ = std::make_shared<ProgressEmitter>();
    const ml::PredictionOptions predictionOptions_; // no output backings

    mutable std::mutex mutex_;
    std::shared_ptr<const Snapshot> snapshot_;            // guarded by mutex_
    std::shared_ptr<ChunkProcessing> chunkProcessing_;    // guarded by mutex_
};

} // namespace brannowick
