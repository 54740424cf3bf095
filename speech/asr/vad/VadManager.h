#pragma once
// The speech package's Silero voice-activity detector. It turns 16 kHz mono
// audio into one speech probability per 4096-sample chunk (256 ms), carrying
// the model's recurrent state and a 64-sample audio context from chunk to
// chunk; on top of that it cuts whole recordings into speech regions
// (segmentSpeech) and reports live speech starts and ends (processStreamingChunk).
//
//   VadManager vad;                                   // loads or downloads the model
//   auto regions = vad.segmentSpeech(samples, VadSegmentationConfig());
//
//   auto stream = VadManager::makeStreamState();      // one per live stream
//   auto step = vad.processStreamingChunk(piece, stream, VadSegmentationConfig(), true, 2);
//   stream = step.state;
//
// The model lives as long as the manager; recording and stream states are
// values the caller owns, so several streams may share one manager.
// Thread-safety: thread-safe. One mutex serialises the model calls, which
// share the pooled input arrays ("vad_audio_input", "vad_hidden_state",
// "vad_cell_state"); a whole-recording pass takes it chunk by chunk.
// Cancellation: `stop` is checked before every chunk and ends the call with
// CancellationError.

#include "speech/asr/vad/VadError.h"
#include "speech/asr/vad/VadSegmentation.h"
#include "speech/asr/vad/VadStream.h"
#include "speech/asr/vad/VadTypes.h"
#include "speech/foundation/ANEMemoryOptimizer.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/AudioConverter.h"
#include "speech/foundation/DownloadProgress.h"
#include "speech/foundation/ml/Model.h"
#include "speech/foundation/platform/AudioPCMBuffer.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace brannowick {

class VadManager {
public:
    static constexpr int sampleRate = 16000; // of all audio taken and every sample index reported
    static constexpr int chunkSize = 4096;   // samples per model call
    static constexpr int audioInputLength = VadState::contextLength + chunkSize; // 4160

    // "silero-vad-unified-256ms-v6.2.1" and its compiled folder name.
    static const char* const modelName;
    static const char* const modelFileName;

    // Loads the model from the package's models folder (modelsCacheDirectory),
    // downloading the "silero-vad" repository when it is missing and
    // recovering once from a broken cache. Hub, download and load errors pass
    // through; a model absent after that is VadError::modelLoadingFailed.
    explicit VadManager(VadConfig config = VadConfig::defaultConfig(), ProgressHandler progressHandler = {},
                        std::stop_token stop = {});
    // As above with `modelDirectory`/"Models" as the models folder.
    VadManager(VadConfig config, const std::filesystem::path& modelDirectory, ProgressHandler progressHandler = {},
               std::stop_token stop = {});
    // Uses a model the caller holds. A null model gives a manager whose chunk
    // operations throw VadError::notInitialized.
    VadManager(VadConfig config, std::shared_ptr<const ml::Model> vadModel);

    VadManager(const VadManager&) = delete;
    VadManager& operator=(const VadManager&) = delete;

    bool isAvailable() const noexcept { return vadModel_ != nullptr; }
    const VadConfig& config() const noexcept { return config_; }
    const VadConfig& currentConfig() const noexcept { return config_; }

    // One result per 4096-sample chunk, in order, from the initial state.
    // The file is read and converted to 16 kHz mono (conversion errors pass
    // through); a buffer is converted unless already in that format.
    std::vector<VadResult> process(const std::filesystem::path& audioFile, std::stop_token stop = {});
    std::vector<VadResult> process(const AudioPCMBuffer& buffer, std::stop_token stop = {});
    std::vector<VadResult> process(std::span<const float> samples, std::stop_token stop = {});
    std::vector<VadResult> processAudioSamples(std::span<const float> samples, std::stop_token stop = {});

    // One chunk of any length: cut to its first 4096 samples, or extended
    // with copies of its last sample (zeros when empty). No state: the
    // initial one. Model failures are VadError::modelProcessingFailed; the
    // state passed stays valid for a retry.
    VadResult processChunk(std::span<const float> chunk, const std::optional<VadState>& state = std::nullopt,
                           std::stop_token stop = {});

    // Speech regions of a recording (model pass, then segmentation).
    std::vector<VadSegment> segmentSpeech(std::span<const float> samples, const VadSegmentationConfig& config,
                                          std::stop_token stop = {});
    // The samples of each region, in order.
    std::vector<std::vector<float>> segmentSpeechAudio(std::span<const float> samples,
                                                       const VadSegmentationConfig& config, std::stop_token stop = {});
    // The segmentation proper over results already computed for a recording
    // of `totalSamples` samples; needs no model.
    std::vector<VadSegment> segmentSpeech(const std::vector<VadResult>& results, int64_t totalSamples,
                                          const VadSegmentationConfig& config) const;

    // One live piece (any length) of the stream whose state is `state`.
    // Errors leave the caller's state usable. timeResolution: decimal places
    // of the event's time (0-15, else std::invalid_argument).
    VadStreamResult processStreamingChunk(std::span<const float> piece, const VadStreamState& state,
                                          const VadSegmentationConfig& config, bool returnSeconds, int timeResolution,
                                          std::stop_token stop = {});
    static VadStreamState makeStreamState() { return VadStreamState::initial(); }

private:
    struct ChunkOutput {
        float probability;
        std::vector<float> hidden;
        std::vector<float> cell;
    };

    void loadModel(const std::filesystem::path& modelsFolder, const ProgressHandler& progressHandler,
                   std::stop_token stop);
    // Runs the model; the caller holds mutex_.
    ChunkOutput infer(std::span<const float> chunk, const VadState& state);

    AppLogger logger_{"VadManager"};
    VadConfig config_;
    AudioConverter audioConverter_;
    ANEMemoryOptimizer memoryOptimizer_;
    std::shared_ptr<const ml::Model> vadModel_; // set once at construction
    std::mutex modelMutex_;                     // serialises infer() over the pooled arrays
};

} // namespace brannowick
