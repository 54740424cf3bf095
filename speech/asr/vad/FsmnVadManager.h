#pragma once
// The speech package's second voice-activity detector, over the FSMN model
// pair: long audio is scored in overlapping windows of 488320 samples
// (30.52 s, two frames of overlap), each 10 ms frame is speech when its
// silence score is at most 0.2, and a sliding window of 20 frame decisions
// with a silence hangover of 80 frames turns them into segments in
// milliseconds, none longer than 60 s.
//
//   auto detector = FsmnVadManager::load();
//   for (const auto& s : detector->detect(samples)) use(s.startMs, s.endMs);
//
// Thread-safety: thread-safe; one mutex serialises detections.
// Cancellation: `stop` is checked before each window and ends the call with
// CancellationError.

#include "speech/asr/vad/FsmnVadModels.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <vector>

namespace brannowick {

struct FsmnVadSegment {
    int64_t startMs = 0; // milliseconds from the start of the audio
    int64_t endMs = 0;
    bool operator==(const FsmnVadSegment&) const = default;
};

class FsmnVadManager {
public:
    static constexpr int64_t windowSamples = 488320; // audio per model pass
    static constexpr int64_t frameHop = 160;         // samples per frame (10 ms)
    static constexpr int64_t windowOverlapFrames = 2;
    static constexpr int featureSize = 400;          // values per feature frame
    static constexpr int64_t scorerLengths[] = {512, 1024, 2048, 3072};

    explicit FsmnVadManager(FsmnVadModels models);
    FsmnVadManager(const FsmnVadManager&) = delete;
    FsmnVadManager& operator=(const FsmnVadManager&) = delete;

    // Downloads the models when missing, loads them, and makes a detector.
    static std::unique_ptr<FsmnVadManager> load(const ProgressHandler& progressHandler = {}, std::stop_token stop = {});

    const FsmnVadModels& models() const noexcept { return models_; }

    // Segments of 16 kHz mono audio, in time order. Model errors pass
    // through; a missing output, or a preprocessor giving more frames than
    // the scorer takes, is ASRError processingFailed naming the model.
    std::vector<FsmnVadSegment> detect(std::span<const float> audio, std::stop_token stop = {});
    // The file read and converted to 16 kHz mono first (conversion errors pass through).
    std::vector<FsmnVadSegment> detect(const std::filesystem::path& audioFile, std::stop_token stop = {});

private:
    // The silence scores of one window's frames.
    std::vector<float> scoreWindow(std::span<const float> window) const;

    FsmnVadModels models_;
    std::mutex mutex_; // serialises detect()
};

} // namespace brannowick
