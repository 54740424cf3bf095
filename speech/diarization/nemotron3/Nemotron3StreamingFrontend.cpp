#include "speech/diarization/nemotron3/Nemotron3StreamingFrontend.h"

#include <algorithm>
#include <cmath>

namespace brannowick {

AudioMelSpectrogram makeNemotron3Mel(float preemph) {
    return AudioMelSpectrogram(16000, 128, 512, 160, 400, 1, AudioMelSpectrogram::LogFloorMode::additive, false,
                               preemph, std::ldexp(1.0f, -24));
}

namespace {
// Frames [start, start + length) of a frame-major array, zero-padded to capacity frames.
std::vector<float> framesPadded(std::span<const float> frames, int64_t start, int64_t length, int64_t width,
                                int64_t capacity) {
    std::vector<float> out(static_cast<std::size_t>(std::max(capacity, length) * width), 0.0f);
    std::copy(frames.begin() + start * width, frames.begin() + (start + length) * width, out.begin());
    out.resize(static_cast<std::size_t>(capacity * width));
    return out;
}
} // namespace

Nemotron3StreamingFrontend::Nemotron3StreamingFrontend(const Nemotron3Config& config)
    : config_(config), mel_(makeNemotron3Mel(0.0f)) {}

void Nemotron3StreamingFrontend::append(std::span<const float> samples) {
    audio_.insert(audio_.end(), samples.begin(), samples.end());
    samplesReceived_ += static_cast<int64_t>(samples.size());
}

void Nemotron3StreamingFrontend::computeNewMelFrames(bool final) {
    const int64_t h = mel_.nFFT() / 2, hop = mel_.hopLength(), N = samplesReceived_;
    int64_t T = 0;
    if (final)
        T = N >= 1 ? (N + 2 * h - mel_.winLength()) / hop + 1 : 0;
    else
        T = N >= h ? (N - h) / hop + 1 : 0;
    if (melFramesComputed_ >= T) return;
    const int64_t F = melFramesComputed_;
    const int64_t g = F * hop - h, e = (T - 1) * hop + h;
    std::vector<float> buffer(static_cast<std::size_t>(e - g), 0.0f);
    auto sample = [&](int64_t t) { return t < 0 ? 0.0f : audio_[static_cast<std::size_t>(t - audioStart_)]; };
    for (int64_t t = std::max<int64_t>(g, 0); t < std::min(e, N); ++t)
        buffer[static_cast<std::size_t>(t - g)] = sample(t) - preemph_ * sample(t - 1);
    const auto frames = mel_.computeFlat(buffer, 0.0f, AudioMelSpectrogram::PaddingMode::prePadded, static_cast<int>(T - F));
    melCache_.insert(melCache_.end(), frames.values.begin(),
                     frames.values.begin() + (T - F) * config_.melFeatures);
    melFramesComputed_ = T;
    const int64_t keep = std::min(N, std::max<int64_t>(T * hop - h - 1, 0));
    if (audioStart_ < keep) {
        audio_.erase(audio_.begin(), audio_.begin() + (keep - audioStart_));
        audioStart_ = keep;
    }
}

std::optional<Nemotron3FeatureChunk> Nemotron3StreamingFrontend::nextChunk(bool final) {
    computeNewMelFrames(final);
    const int64_t sub = config_.subsamplingFactor;
    const int64_t S = nextCoreMel_, M = melFramesComputed_;
    const int64_t lc = config_.chunkLeftContext * sub, rc = config_.chunkRightContext * sub;
    int64_t E = S + config_.chunkLen * sub;
    if (final ? S >= M : E + rc > M) return std::nullopt;
    E = std::min(E, M);
    Nemotron3FeatureChunk chunk;
    chunk.rightOffset = std::min(M - E, rc);
    chunk.leftOffset = std::min(S, lc);
    const int64_t start = S - chunk.leftOffset;
    chunk.length = E + chunk.rightOffset - start;
    chunk.features = framesPadded(melCache_, start - melCacheStart_, chunk.length, config_.melFeatures,
                                  config_.chunkMelFrames());
    nextCoreMel_ = E;
    if (E - lc > melCacheStart_) {
        melCache_.erase(melCache_.begin(), melCache_.begin() + (E - lc - melCacheStart_) * config_.melFeatures);
        melCacheStart_ = E - lc;
    }
    return chunk;
}

void Nemotron3StreamingFrontend::reset() {
    audio_.clear();
    melCache_.clear();
    audioStart_ = samplesReceived_ = melCacheStart_ = melFramesComputed_ = nextCoreMel_ = 0;
}

Nemotron3FeatureLoader::Nemotron3FeatureLoader(const Nemotron3Config& c, std::vector<float> featSeq, int64_t featLength,
                                               int64_t featSeqLength)
    : lcMel_(c.chunkLeftContext * c.subsamplingFactor), rcMel_(c.chunkRightContext * c.subsamplingFactor),
      coreMel_(c.chunkLen * c.subsamplingFactor), melFeatures_(c.melFeatures), capacityMel_(c.chunkMelFrames()),
      featSeq_(std::move(featSeq)),
      // The stored frames bound both counts: frames the array does not hold are never read.
      featLength_(std::min(featLength, static_cast<int64_t>(featSeq_.size()) / c.melFeatures)),
      featSeqLength_(featSeqLength) {}

std::optional<Nemotron3FeatureChunk> Nemotron3FeatureLoader::next() {
    if (startFeat_ >= featLength_) return std::nullopt;
    const int64_t end = std::min(featLength_, startFeat_ + coreMel_);
    Nemotron3FeatureChunk chunk;
    chunk.leftOffset = std::min(lcMel_, startFeat_);
    const int64_t start = startFeat_ - chunk.leftOffset;
    chunk.rightOffset = std::min(featLength_ - end, rcMel_);
    chunk.features = framesPadded(featSeq_, start, end + chunk.rightOffset - start, melFeatures_, capacityMel_);
    chunk.length = std::max<int64_t>(0, std::min(end + chunk.rightOffset - start, featSeqLength_ - startFeat_ + chunk.leftOffset));
    startFeat_ = end;
    return chunk;
}

} // namespace brannowick
