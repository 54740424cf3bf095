#pragma once
// Cutting log-mel chunks for the Nemotron3 model. The streaming frontend
// takes audio in pieces of any size, computes each mel frame exactly once
// (pre-emphasis applied here, so the split of the audio never shows in the
// features) and hands out a chunk once its core and full right context exist,
// or what is left at the end of the stream. The feature loader cuts the same
// chunks from features computed in one pass over a whole recording. Memory
// stays bounded: only the samples and frames still needed are kept.
//
//   Nemotron3StreamingFrontend frontend(config);
//   frontend.append(block);
//   while (auto chunk = frontend.nextChunk(false)) run(*chunk);
//   while (auto chunk = frontend.nextChunk(true)) run(*chunk);  // end of stream
//
// Thread-safety: thread-compatible.

#include "speech/diarization/nemotron3/Nemotron3Config.h"
#include "speech/foundation/AudioMelSpectrogram.h"

#include <optional>
#include <span>
#include <vector>

namespace brannowick {

struct Nemotron3FeatureChunk {
    std::vector<float> features;  // chunkMelFrames x melFeatures: valid frames first, zeros after
    int64_t length = 0;           // valid frames
    int64_t leftOffset = 0;       // left-context frames included
    int64_t rightOffset = 0;      // right-context frames included
};

// 16 kHz, nFFT 512, hop 160, window 400 (symmetric), 128 bands, floor 2^-24 added.
AudioMelSpectrogram makeNemotron3Mel(float preemph);

class Nemotron3StreamingFrontend {
public:
    explicit Nemotron3StreamingFrontend(const Nemotron3Config& config);

    void append(std::span<const float> samples);
    void computeNewMelFrames(bool final);
    std::optional<Nemotron3FeatureChunk> nextChunk(bool final);
    void reset();

    int64_t melFramesComputed() const { return melFramesComputed_; }
    int64_t retainedSamples() const { return static_cast<int64_t>(audio_.size()); }
    int64_t retainedMelFrames() const { return static_cast<int64_t>(melCache_.size()) / config_.melFeatures; }

private:
    Nemotron3Config config_;
    AudioMelSpectrogram mel_;
    float preemph_ = 0.97f;
    std::vector<float> audio_;  // audio_[0] is stream sample audioStart_
    int64_t audioStart_ = 0;
    int64_t samplesReceived_ = 0;
    std::vector<float> melCache_;  // frame-major; first frame is melCacheStart_
    int64_t melCacheStart_ = 0;
    int64_t melFramesComputed_ = 0;
    int64_t nextCoreMel_ = 0;
};

class Nemotron3FeatureLoader {
public:
    // featSeq: featSeqLength frames of melFeatures values, featLength of them valid.
    Nemotron3FeatureLoader(const Nemotron3Config& config, std::vector<float> featSeq, int64_t featLength,
                           int64_t featSeqLength);
    std::optional<Nemotron3FeatureChunk> next();

private:
    int64_t lcMel_, rcMel_, coreMel_, melFeatures_, capacityMel_;
    std::vector<float> featSeq_;
    int64_t featLength_, featSeqLength_;
    int64_t startFeat_ = 0;
};

} // namespace brannowick
