#include "speech/diarization/nemotron3/Nemotron3Diarizer.h"

#include <algorithm>
#include <chrono>

namespace brannowick {

namespace {
using Clock = std::chrono::steady_clock;
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }
} // namespace

Nemotron3Diarizer::Nemotron3Diarizer(const Nemotron3Config& config, Nemotron3Models models)
    : config_(config), models_(std::move(models)), updater_(config_, models_.silenceEmbedding()), state_(config_),
      frontend_(config_) {}

void Nemotron3Diarizer::reset() {
    state_ = Nemotron3StreamingState(config_);
    frontend_.reset();
    streamFinished_ = false;
    streamedFrameCount_ = 0;
}

void Nemotron3Diarizer::appendAudio(std::span<const float> samples) {
    if (streamFinished_) return;
    frontend_.append(samples);
}

Nemotron3ChunkResult Nemotron3Diarizer::processChunk(std::span<const float> features, int64_t length, int64_t left,
                                                     int64_t right, PipelineProfile* profile) {
    const int64_t s = config_.subsamplingFactor;
    auto clock = Clock::now();
    const auto output = config_.splitGraph ? models_.runSplit(features, length, state_, config_)
                                           : models_.run(features, length, state_, config_);
    if (profile) {
        profile->inferenceSeconds += since(clock);
        profile->inputPrepSeconds += output.inputPrepSeconds;
        profile->predictSeconds += output.predictSeconds;
        profile->readbackSeconds += output.readbackSeconds;
    }
    clock = Clock::now();
    const int64_t lc = (left + s / 2) / s, rc = (right + s - 1) / s;
    auto result = updater_.update(state_, output.chunkEmbeddings, output.chunkLength, output.predictions,
                                  output.highResPredictions, lc, rc);
    if (profile) profile->stateUpdateSeconds += since(clock);
    return result;
}

std::vector<Nemotron3ChunkResult> Nemotron3Diarizer::drain(bool final) {
    std::vector<Nemotron3ChunkResult> results;
    while (auto chunk = frontend_.nextChunk(final)) {
        auto result = processChunk(chunk->features, chunk->length, chunk->leftOffset, chunk->rightOffset, nullptr);
        if (final) {
            // The stream's total never exceeds its 10 ms mel frames.
            const int64_t remaining = std::max<int64_t>(0, frontend_.melFramesComputed() - streamedFrameCount_);
            if (result.frameCount > remaining) {
                result.frameCount = remaining;
                result.probabilities.resize(static_cast<std::size_t>(remaining * result.numSpeakers));
            }
        }
        streamedFrameCount_ += result.frameCount;
        results.push_back(std::move(result));
    }
    return results;
}

std::vector<Nemotron3ChunkResult> Nemotron3Diarizer::processBufferedAudio() { return drain(false); }

std::vector<Nemotron3ChunkResult> Nemotron3Diarizer::finishStream() {
    if (streamFinished_) return {};
    streamFinished_ = true;
    return drain(true);
}

Nemotron3Diarizer::Probabilities Nemotron3Diarizer::processComplete(std::span<const float> samples,
                                                                    const std::optional<std::vector<bool>>& speechMask) {
    reset();
    PipelineProfile profile;
    const auto total = Clock::now();
    auto clock = Clock::now();
    auto mel = makeNemotron3Mel(0.97f);
    auto features = mel.computeFlat(samples, 0.0f, AudioMelSpectrogram::PaddingMode::center);
    profile.melSeconds = since(clock);
    const int64_t frames = features.frameCount, padded = features.paddedFrameCount;
    Nemotron3FeatureLoader loader(config_, std::move(features.values), frames, padded);
    const int64_t S = config_.numSpeakers, s = config_.subsamplingFactor;
    std::vector<float> output;
    output.reserve(static_cast<std::size_t>(S * frames));
    int64_t position = 0;
    for (;;) {
        clock = Clock::now();
        auto chunk = loader.next();
        profile.chunkSliceSeconds += since(clock);
        if (!chunk) break;
        const int64_t coreEnd = std::min(frames, position + config_.chunkLen * s);
        bool speech = !speechMask;
        if (speechMask)
            for (int64_t f = position; f < coreEnd && !speech; ++f)
                speech = f < static_cast<int64_t>(speechMask->size()) && (*speechMask)[static_cast<std::size_t>(f)];
        position = coreEnd;
        if (!speech) {
            const int64_t lc = (chunk->leftOffset + s / 2) / s, rc = (chunk->rightOffset + s - 1) / s;
            const int64_t e = std::min(config_.chunkEncFrames() - lc - rc,
                                       std::max<int64_t>((chunk->length + s - 1) / s - lc, 0));
            output.insert(output.end(), static_cast<std::size_t>(std::max<int64_t>(e, 0) * config_.upsampleFactor * S), 0.0f);
            ++profile.skippedChunks;
            continue;
        }
        const auto result = processChunk(chunk->features, chunk->length, chunk->leftOffset, chunk->rightOffset, &profile);
        clock = Clock::now();
        output.insert(output.end(), result.probabilities.begin(), result.probabilities.end());
        profile.outputAppendSeconds += since(clock);
        ++profile.chunkCount;
    }
    profile.totalSeconds = since(total);
    lastProfile_ = profile;
    Probabilities result;
    result.frameCount = std::min(static_cast<int64_t>(output.size()) / S, padded);
    if (frames == 0) result.frameCount = 0;
    output.resize(static_cast<std::size_t>(result.frameCount * S));
    result.probabilities = std::move(output);
    return result;
}

Nemotron3ChunkResult Nemotron3Diarizer::step(std::span<const float> chunkFeatures, int64_t chunkMelLength,
                                             int64_t leftOffsetMel, int64_t rightOffsetMel) {
    return processChunk(chunkFeatures, chunkMelLength, leftOffsetMel, rightOffsetMel, nullptr);
}

std::vector<Nemotron3Segment> Nemotron3Diarizer::segments(std::span<const float> probabilities, int64_t frameCount,
                                                          int64_t numSpeakers, float threshold, float frameSeconds,
                                                          float minDurationSeconds) {
    std::vector<Nemotron3Segment> out;
    const int64_t frames = std::min<int64_t>(frameCount, numSpeakers > 0 ? static_cast<int64_t>(probabilities.size()) / numSpeakers : 0);
    for (int64_t slot = 0; slot < numSpeakers; ++slot) {
        int64_t start = -1;
        auto close = [&](int64_t end) {
            if (frameSeconds * static_cast<float>(end - start) >= minDurationSeconds)
                out.push_back({slot, frameSeconds * static_cast<float>(start), frameSeconds * static_cast<float>(end)});
            start = -1;
        };
        for (int64_t f = 0; f < frames; ++f) {
            const bool active = probabilities[static_cast<std::size_t>(f * numSpeakers + slot)] > threshold;
            if (active && start < 0) start = f;
            if (!active && start >= 0) close(f);
        }
        if (start >= 0) close(frames);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Nemotron3Segment& a, const Nemotron3Segment& b) { return a.startSeconds < b.startSeconds; });
    return out;
}

} // namespace brannowick
