#include "speech/diarization/sortformer/SortformerTypes.h"

#include "speech/foundation/AudioMelSpectrogram.h"

#include <algorithm>

namespace brannowick {

SortformerStreamingState::SortformerStreamingState(const SortformerConfig& config)
    : meanSilenceEmbedding(static_cast<std::size_t>(config.preEncoderDims), 0.0f) {
    spkcache.reserve(static_cast<std::size_t>((config.spkcacheLen + config.spkcacheUpdatePeriod) * config.preEncoderDims));
    fifo.reserve(static_cast<std::size_t>((config.fifoLen + config.chunkLen) * config.preEncoderDims));
}

void SortformerStreamingState::cleanup() {
    spkcache = {};
    fifo = {};
    meanSilenceEmbedding = {};
    spkcachePreds.reset();
    fifoPreds.reset();
    spkcacheLength = fifoLength = silenceFrameCount = 0;
}

AudioMelSpectrogram makeSortformerMelSpectrogram() {
    return AudioMelSpectrogram(16000, 128, 512, 160, 400, 1, AudioMelSpectrogram::LogFloorMode::additive, false, 0.97f,
                               5.9604645e-8f);
}

SortformerFeatureLoader::SortformerFeatureLoader(const SortformerConfig& config, std::span<const float> samples) {
    auto mel = makeSortformerMelSpectrogram();
    auto flat = mel.computeFlat(samples, 0.0f, AudioMelSpectrogram::PaddingMode::center);
    featSeq = std::move(flat.values);
    featLength = flat.frameCount;
    featSeqLength = flat.paddedFrameCount;
    lc = static_cast<int64_t>(config.chunkLeftContext) * config.subsamplingFactor;
    rc = static_cast<int64_t>(config.chunkRightContext) * config.subsamplingFactor;
    chunkLen = static_cast<int64_t>(config.chunkLen) * config.subsamplingFactor;
    melFeatures = config.melFeatures;
    numChunks = std::max<int64_t>(0, (featLength - rc) / std::max<int64_t>(1, chunkLen));
    if (featLength == 0) featSeq.clear();
}

std::optional<SortformerFeatureLoader::Chunk> SortformerFeatureLoader::next() {
    endFeat = std::min(featLength, startFeat + chunkLen);
    if (startFeat >= endFeat) return std::nullopt;
    if (featLength < endFeat + rc) return std::nullopt;
    const int64_t left = std::min(startFeat, lc);
    const int64_t from = startFeat - left;
    const int64_t to = endFeat + rc;
    Chunk chunk;
    chunk.features.assign(featSeq.begin() + from * melFeatures, featSeq.begin() + to * melFeatures);
    chunk.validLength = std::max<int64_t>(0, std::min(to - from, featSeqLength - from));
    chunk.leftContext = left;
    chunk.rightContext = rc;
    startFeat = endFeat;
    return chunk;
}

} // namespace brannowick
