#include "speech/diarization/sortformer/SortformerDiarizer.h"

#include "speech/diarization/offline/internal/TextFormat.h"
#include "speech/diarization/sortformer/SortformerError.h"
#include "speech/foundation/AudioConverter.h"
#include "speech/foundation/Cancellation.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>

namespace brannowick {

namespace {
using offline_detail::fixed;
using offline_detail::secondsSince;
std::string labelOf(const std::optional<std::string>& name) { return name ? "named '" + *name + "'" : "(no name)"; }
} // namespace

SortformerDiarizer::SortformerDiarizer(const SortformerConfig& config, const DiarizerTimelineConfig& timelineConfig)
    : state_(config), config_(config), stateUpdater_(config), melSpectrogram_(makeSortformerMelSpectrogram()) {
    auto timeline = timelineConfig;
    timeline.numSpeakers = config.numSpeakers;
    timeline_ = std::make_shared<DiarizerTimeline>(timeline);
    resetAudioBuffersLocked();
}

void SortformerDiarizer::setStopToken(std::stop_token stop) {
    std::lock_guard guard(lock_);
    stop_ = std::move(stop);
}

bool SortformerDiarizer::isAvailable() const {
    std::lock_guard guard(lock_);
    return models_.has_value();
}

int64_t SortformerDiarizer::numFramesProcessed() const {
    std::lock_guard guard(lock_);
    return numFramesProcessed_;
}

std::optional<double> SortformerDiarizer::modelFrameHz() const {
    const float seconds = static_cast<float>(config_.subsamplingFactor * config_.melStride) / static_cast<float>(config_.sampleRate);
    return 1.0 / static_cast<double>(seconds);
}

std::shared_ptr<DiarizerTimeline> SortformerDiarizer::timeline() const {
    std::lock_guard guard(lock_);
    return timeline_;
}

SortformerStreamingState SortformerDiarizer::state() const {
    std::lock_guard guard(lock_);
    return state_;
}

void SortformerDiarizer::resetAudioBuffersLocked() {
    featureBuffer_.clear();
    startFeat_ = melFramesEmitted_ = realSamplesReceived_ = 0;
    lastAudioSample_ = 0;
    melInputExhausted_ = warnedDroppedAudio_ = false;
    audioBuffer_.assign(static_cast<std::size_t>(melSpectrogram_.nFFT() / 2), 0.0f);
}

void SortformerDiarizer::resetLocked(bool keepingSpeakers) {
    resetAudioBuffersLocked();
    diarizerChunkIndex_ = numFramesProcessed_ = 0;
    finalized_ = false;
    {
        std::lock_guard guard(timeline_->lock());
        timeline_->resetLocked(keepingSpeakers);
    }
    featureBuffer_.reserve(static_cast<std::size_t>((2 * config_.chunkLen + config_.chunkLeftContext + config_.chunkRightContext) *
                                                    config_.subsamplingFactor * config_.melFeatures));
}

void SortformerDiarizer::checkModelConfig(const SortformerModels& models) const {
    const auto embedded = models.embeddedConfig();
    if (!embedded) return;
    const SortformerModels::EmbeddedConfig mine{config_.chunkLen, config_.chunkLeftContext, config_.chunkRightContext,
                                                config_.fifoLen, config_.spkcacheLen};
    if (*embedded == mine) return;
    auto text = [](const SortformerModels::EmbeddedConfig& c) {
        return std::to_string(c.chunkLen) + ", leftCtx=" + std::to_string(c.chunkLeftContext) + ", rightCtx=" +
               std::to_string(c.chunkRightContext) + ", fifoLen=" + std::to_string(c.fifoLen) + ", spkcacheLen=" +
               std::to_string(c.spkcacheLen);
    };
    logger_.error("Sortformer config mismatch — diarizer config does not match the loaded model. This produces incorrect "
                  "and much slower diarization (issue #726). diarizer(chunkLen=" + text(mine) + ") vs model(chunkLen=" +
                  text(*embedded) + "). Construct SortformerDiarizer with the SortformerConfig matching the model variant.");
}

void SortformerDiarizer::initialize(const std::filesystem::path& modelPath, std::optional<ml::ComputeUnits> computeUnits) {
    logger_.info("Initializing Sortformer diarizer (combined pipeline mode)");
    auto models = SortformerModels::load(config_, modelPath, computeUnits);
    const double seconds = models.compilationDuration();
    initializeWithModels(std::move(models));
    logger_.info("Sortformer initialized in " + fixed(seconds, 2) + "s");
}

void SortformerDiarizer::initializeWithModels(SortformerModels models) {
    checkModelConfig(models);
    {
        std::lock_guard guard(lock_);
        models_ = std::move(models);
        state_ = SortformerStreamingState(config_);
        resetLocked(false);
    }
    logger_.info("Sortformer initialized with pre-loaded models");
}

std::vector<float> SortformerDiarizer::resampled(std::span<const float> samples, std::optional<double> sourceSampleRate) const {
    if (!sourceSampleRate || *sourceSampleRate == config_.sampleRate || samples.empty())
        return std::vector<float>(samples.begin(), samples.end());
    return AudioConverter().makePCMBuffer(samples, *sourceSampleRate, static_cast<double>(config_.sampleRate));
}

void SortformerDiarizer::addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate) {
    const auto converted = resampled(samples, sourceSampleRate);
    std::lock_guard guard(lock_);
    addAudioLocked(converted);
}

void SortformerDiarizer::addAudioLocked(std::span<const float> samples) {
    if (melInputExhausted_) {
        if (!warnedDroppedAudio_) {
            logger_.warning("Audio added after finalizeSession is ignored; call reset() to start a new session");
            warnedDroppedAudio_ = true;
        }
        return;
    }
    audioBuffer_.insert(audioBuffer_.end(), samples.begin(), samples.end());
    realSamplesReceived_ += static_cast<int64_t>(samples.size());
    emitReadyMelFramesLocked();
}

void SortformerDiarizer::emitReadyMelFramesLocked() {
    if (melInputExhausted_ || realSamplesReceived_ < config_.melWindow / 2) return;
    const int64_t ready = (realSamplesReceived_ - config_.melWindow / 2) / config_.melStride + 1;
    if (ready > melFramesEmitted_) computeMelFramesLocked(ready - melFramesEmitted_);
}

void SortformerDiarizer::computeMelFramesLocked(int64_t count) {
    auto flat = melSpectrogram_.computeFlat(audioBuffer_, lastAudioSample_, AudioMelSpectrogram::PaddingMode::prePadded,
                                            static_cast<int>(count));
    const auto values = static_cast<std::size_t>(count * config_.melFeatures);
    featureBuffer_.insert(featureBuffer_.end(), flat.values.begin(),
                          flat.values.begin() + static_cast<std::ptrdiff_t>(std::min(values, flat.values.size())));
    if (flat.values.size() < values) featureBuffer_.insert(featureBuffer_.end(), values - flat.values.size(), 0.0f);
    const auto consumed = std::min<std::size_t>(audioBuffer_.size(), static_cast<std::size_t>(count * config_.melStride));
    if (consumed > 0) {
        lastAudioSample_ = audioBuffer_[consumed - 1];
        audioBuffer_.erase(audioBuffer_.begin(), audioBuffer_.begin() + static_cast<std::ptrdiff_t>(consumed));
    }
    melFramesEmitted_ += count;
}

void SortformerDiarizer::flushMelInputLocked() {
    if (melInputExhausted_) return;
    melInputExhausted_ = true;
    if (realSamplesReceived_ == 0) return;
    const int64_t total = (realSamplesReceived_ + melSpectrogram_.nFFT() - config_.melWindow) / config_.melStride + 1;
    const int64_t n = total - melFramesEmitted_;
    if (n <= 0) return;
    const float last = audioBuffer_.empty() ? 0.0f : audioBuffer_.back();
    float factor = 1.0f;
    for (int k = 1; k <= melSpectrogram_.nFFT() / 2; ++k) {
        factor *= 0.97f;
        audioBuffer_.push_back(audioBuffer_.empty() ? 0.0f : factor * last);
    }
    computeMelFramesLocked(n);
}

std::optional<std::pair<std::vector<float>, int64_t>> SortformerDiarizer::nextChunkFeaturesLocked() {
    const int64_t sub = config_.subsamplingFactor;
    const int64_t cm = config_.chunkLen * sub, lm = config_.chunkLeftContext * sub, rm = config_.chunkRightContext * sub;
    const int64_t mels = config_.melFeatures;
    const int64_t avail = static_cast<int64_t>(featureBuffer_.size()) / mels;
    const int64_t end = std::min(avail, startFeat_ + cm);
    if (startFeat_ >= end || avail < end + rm) return std::nullopt;
    const int64_t left = std::min(startFeat_, lm);
    const int64_t from = startFeat_ - left, to = end + rm;
    std::vector<float> window(featureBuffer_.begin() + from * mels, featureBuffer_.begin() + to * mels);
    startFeat_ = end;
    if (end - lm >= 1) {
        featureBuffer_.erase(featureBuffer_.begin(), featureBuffer_.begin() + (end - lm) * mels);
        startFeat_ -= end - lm;
    }
    return std::pair{std::move(window), to - from};
}

std::optional<DiarizerChunkResult> SortformerDiarizer::drainChunksLocked() {
    if (!models_) throw SortformerError::notInitialized();
    std::vector<float> confirmed, tentative;
    while (auto chunk = nextChunkFeaturesLocked()) {
        throwIfCancelled(stop_);
        auto out = models_->runMainModel(chunk->first, chunk->second, state_.spkcache, state_.spkcacheLength, state_.fifo,
                                         state_.fifoLength);
        const auto keep = static_cast<std::size_t>(std::max<int64_t>(0, out.chunkLength) * config_.preEncoderDims);
        if (out.chunkEmbeddings.size() > keep) out.chunkEmbeddings.resize(keep);
        const auto result = stateUpdater_.streamingUpdate(state_, out.chunkEmbeddings, out.predictions,
                                                          diarizerChunkIndex_ == 0 ? 0 : config_.chunkLeftContext,
                                                          config_.chunkRightContext);
        confirmed.insert(confirmed.end(), result.confirmed.begin(), result.confirmed.end());
        tentative = result.tentative;
        ++diarizerChunkIndex_;
    }
    if (confirmed.empty()) return std::nullopt;
    const int64_t S = config_.numSpeakers;
    DiarizerChunkResult result;
    result.finalizedFrameCount = static_cast<int64_t>(confirmed.size()) / S;
    result.finalizedPredictions = std::move(confirmed);
    result.startFrame = numFramesProcessed_;
    result.tentativeFrameCount = static_cast<int64_t>(tentative.size()) / S;
    result.tentativePredictions = std::move(tentative);
    return result;
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::processLocked() {
    auto chunk = drainChunksLocked();
    if (!chunk) return std::nullopt;
    numFramesProcessed_ += chunk->finalizedFrameCount;
    std::lock_guard guard(timeline_->lock());
    return timeline_->addPredictionsLocked(*chunk);
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::process() {
    std::lock_guard guard(lock_);
    return processLocked();
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::process(std::span<const float> samples,
                                                                  std::optional<double> sourceSampleRate) {
    const auto converted = resampled(samples, sourceSampleRate);
    std::lock_guard guard(lock_);
    if (melInputExhausted_) {
        addAudioLocked(converted);  // only the one-time warning
        return std::nullopt;
    }
    addAudioLocked(converted);
    return processLocked();
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::finalizeSession() {
    std::lock_guard guard(lock_);
    if (!models_) throw SortformerError::notInitialized();
    if (finalized_) return std::nullopt;
    flushMelInputLocked();
    std::vector<float> finalized;
    std::optional<std::vector<float>> lastTentative;
    while (auto chunk = drainChunksLocked()) {
        finalized.insert(finalized.end(), chunk->finalizedPredictions.begin(), chunk->finalizedPredictions.end());
        numFramesProcessed_ += chunk->finalizedFrameCount;
        lastTentative = chunk->tentativePredictions;
    }
    const auto tentative = lastTentative ? *lastTentative : timeline_->tentativePredictions();
    finalized.insert(finalized.end(), tentative.begin(), tentative.end());
    numFramesProcessed_ += static_cast<int64_t>(tentative.size()) / config_.numSpeakers;
    std::optional<DiarizerTimelineUpdate> update;
    if (!finalized.empty()) update = timeline_->addPredictions(finalized, {});
    {
        std::lock_guard timelineGuard(timeline_->lock());
        timeline_->finalizeLocked();
    }
    finalized_ = true;
    return update;
}

std::shared_ptr<DiarizerTimeline> SortformerDiarizer::processComplete(std::span<const float> samples,
                                                                      std::optional<double> sourceSampleRate,
                                                                      std::optional<bool> keepingEnrolledSpeakers,
                                                                      bool finalizeOnCompletion,
                                                                      const ProgressCallback& progressCallback) {
    auto converted = resampled(samples, sourceSampleRate);
    std::lock_guard guard(lock_);
    return processCompleteLocked(std::move(converted), keepingEnrolledSpeakers, finalizeOnCompletion, progressCallback);
}

std::shared_ptr<DiarizerTimeline> SortformerDiarizer::processComplete(const std::filesystem::path& audioFileURL,
                                                                      std::optional<bool> keepingEnrolledSpeakers,
                                                                      bool finalizeOnCompletion,
                                                                      const ProgressCallback& progressCallback) {
    auto samples = AudioConverter().resampleAudioFile(audioFileURL);
    std::lock_guard guard(lock_);
    return processCompleteLocked(std::move(samples), keepingEnrolledSpeakers, finalizeOnCompletion, progressCallback);
}

std::shared_ptr<DiarizerTimeline> SortformerDiarizer::processCompleteLocked(std::vector<float> samples,
                                                                            std::optional<bool> keepingEnrolledSpeakers,
                                                                            bool finalizeOnCompletion,
                                                                            const ProgressCallback& progress) {
    if (!models_) throw SortformerError::notInitialized();
    const bool keep = keepingEnrolledSpeakers.value_or(realSamplesReceived_ == 0 && diarizerChunkIndex_ == 0);
    if (!keep) state_ = SortformerStreamingState(config_);
    resetLocked(keep);
    SortformerFeatureLoader loader(config_, samples);
    const int64_t sub = config_.subsamplingFactor;
    const int64_t total = static_cast<int64_t>(samples.size());
    std::vector<float> confirmed, tentative;
    int64_t chunks = 0;
    while (auto chunk = loader.next()) {
        throwIfCancelled(stop_);
        auto out = models_->runMainModel(chunk->features, chunk->validLength, state_.spkcache, state_.spkcacheLength,
                                         state_.fifo, state_.fifoLength);
        const auto keepValues = static_cast<std::size_t>(std::max<int64_t>(0, out.chunkLength) * config_.preEncoderDims);
        if (out.chunkEmbeddings.size() > keepValues) out.chunkEmbeddings.resize(keepValues);
        const auto result = stateUpdater_.streamingUpdate(state_, out.chunkEmbeddings, out.predictions,
                                                          (chunk->leftContext + sub / 2) / sub,
                                                          (chunk->rightContext + sub - 1) / sub);
        confirmed.insert(confirmed.end(), result.confirmed.begin(), result.confirmed.end());
        tentative = result.tentative;
        ++diarizerChunkIndex_;
        ++chunks;
        if (progress)
            progress(std::min(total, diarizerChunkIndex_ * config_.chunkLen * sub * config_.melStride), total, chunks);
    }
    const auto values = static_cast<int64_t>(confirmed.size() + tentative.size());
    numFramesProcessed_ = values / config_.numSpeakers;
    if (config_.debugMode) {
        std::cout << "[DEBUG] Phase 2 complete: diarizerChunks=" << diarizerChunkIndex_ << ", totalProbs=" << values
                  << ", totalFrames=" << numFramesProcessed_ << std::endl;
    }
    timeline_->rebuild(confirmed, tentative, keep, finalizeOnCompletion);
    return timeline_;
}

void SortformerDiarizer::reset() {
    std::lock_guard guard(lock_);
    state_ = SortformerStreamingState(config_);
    resetLocked(false);
    logger_.debug("Sortformer state reset");
}

void SortformerDiarizer::cleanup() {
    std::lock_guard guard(lock_);
    models_.reset();
    state_.cleanup();
    resetLocked(false);
    logger_.info("Sortformer resources cleaned up");
}

std::shared_ptr<DiarizerSpeaker> SortformerDiarizer::enrollSpeaker(std::span<const float> withAudio,
                                                                   std::optional<double> sourceSampleRate,
                                                                   std::optional<std::string> named,
                                                                   bool overwritingAssignedSpeakerName) {
    if (withAudio.empty()) {
        logger_.warning("Failed to enroll speaker " + labelOf(named) + " because no speech detected");
        return nullptr;
    }
    const auto samples = resampled(withAudio, sourceSampleRate);
    std::lock_guard guard(lock_);
    return enrollLocked(samples, named, overwritingAssignedSpeakerName);
}

std::shared_ptr<DiarizerSpeaker> SortformerDiarizer::enrollLocked(std::span<const float> samples,
                                                                  const std::optional<std::string>& named,
                                                                  bool overwriting) {
    if (!models_) throw SortformerError::notInitialized();
    const auto label = labelOf(named);
    if (timeline_->hasSegments()) logger_.warning("Trying to enroll a speaker while timeline has segments; timeline will be reset");
    std::set<int64_t> known;
    {
        std::lock_guard guard(timeline_->lock());
        timeline_->resetLocked(true);
    }
    for (const auto& [index, speaker] : timeline_->speakers()) known.insert(index);

    auto finish = [&] {
        resetAudioBuffersLocked();
        diarizerChunkIndex_ = numFramesProcessed_ = 0;
    };
    auto keepKnown = [&] {
        timeline_->resetKeepingSpeakersWhere([&](const DiarizerSpeaker& s) { return known.contains(s.index()); });
    };
    resetAudioBuffersLocked();
    diarizerChunkIndex_ = 0;
    realSamplesReceived_ = static_cast<int64_t>(samples.size());
    audioBuffer_.insert(audioBuffer_.end(), samples.begin(), samples.end());
    flushMelInputLocked();

    std::map<int64_t, int64_t> counts;
    bool any = false;
    try {
        std::optional<DiarizerTimelineUpdate> last;
        while (auto update = processLocked()) {
            any = true;
            for (const auto& s : update->finalizedSegments) counts[s.speakerIndex] += s.endFrame - s.startFrame;
            last = std::move(update);
        }
        if (last)
            for (const auto& s : last->tentativeSegments) counts[s.speakerIndex] += s.endFrame - s.startFrame;
    } catch (...) {
        finish();
        throw;
    }
    if (!any) {
        const float minimum = static_cast<float>(config_.subsamplingFactor * config_.melStride) /
                              static_cast<float>(config_.sampleRate) *
                              static_cast<float>(config_.chunkLen + config_.chunkRightContext);
        logger_.warning("Failed to enroll speaker " + label + ": not enough audio was provided. Please provide at least " +
                        fixed(minimum, 2) + " seconds of speech.");
        finish();
        return nullptr;
    }
    // std::map walks indices in ascending order: equal counts go to the lowest index.
    std::optional<std::pair<int64_t, int64_t>> best;
    for (const auto& [index, count] : counts)
        if (!best || count > best->second) best = std::pair{index, count};
    std::shared_ptr<DiarizerSpeaker> result;
    if (!best || best->second < 1) {
        logger_.warning("Failed to enroll speaker " + label + " because no speech detected");
    } else {
        const auto speakers = timeline_->speakers();
        const auto existing = speakers.find(best->first);
        if (existing != speakers.end() && existing->second->name()) {
            const auto oldName = *existing->second->name();
            if (!overwriting) {
                logger_.warning("Failed to enroll speaker " + label + ": diarizer matched existing speaker '" + oldName +
                                "' at index " + std::to_string(best->first) + " and overwritingAssignedSpeakerName=false");
                keepKnown();
                finish();
                return nullptr;
            }
            logger_.warning("Newly-enrolled speaker " + label + " will overwrite the old one named " + oldName + " at index " +
                            std::to_string(best->first));
        }
        result = timeline_->upsertSpeaker(named, best->first);
        if (result) known.insert(result->index());
    }
    keepKnown();
    logger_.info("Enrolled speaker " + label + " with " + std::to_string(samples.size()) + " samples (" +
                 fixed(static_cast<double>(samples.size()) / config_.sampleRate, 1) + "s), spkcache=" +
                 std::to_string(state_.spkcacheLength) + ", fifo=" + std::to_string(state_.fifoLength));
    finish();
    return result;
}

} // namespace brannowick
