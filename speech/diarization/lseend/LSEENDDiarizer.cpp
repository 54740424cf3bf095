#include "speech/diarization/lseend/LSEENDDiarizer.h"

#include "speech/diarization/lseend/LSEENDError.h"

#include <algorithm>
#include <map>
#include <set>

namespace brannowick {

DiarizerTimelineConfig LSEENDDiarizer::defaultTimelineConfig() {
    DiarizerTimelineConfig config;
    config.numSpeakers = 1;
    config.frameDurationSeconds = 0.1f;
    config.onsetThreshold = 0.5f;
    config.offsetThreshold = 0.5f;
    config.onsetPadFrames = 0;
    config.offsetPadFrames = 0;
    config.minFramesOn = 0;
    config.minFramesOff = 0;
    config.maxStoredFrames = std::nullopt;
    config.activityType = DiarizerActivityType::sigmoids;
    config.storeSegments = true;
    return config;
}

LSEENDDiarizer::LSEENDDiarizer(std::optional<DiarizerTimelineConfig> timelineConfig)
    : timelineConfig_(timelineConfig.value_or(defaultTimelineConfig())) {
    timeline_ = std::make_shared<DiarizerTimeline>(timelineConfig_);
}

LSEENDDiarizer::LSEENDDiarizer(std::shared_ptr<LSEENDModel> model, std::optional<DiarizerTimelineConfig> timelineConfig)
    : model_(std::move(model)), timelineConfig_(timelineConfig.value_or(defaultTimelineConfig())) {
    session_ = std::make_unique<LSEENDFeatureProvider>(model_->metadata());
    adoptModelShape(model_->metadata());
    timeline_ = std::make_shared<DiarizerTimeline>(timelineConfig_);
}

void LSEENDDiarizer::adoptModelShape(const LSEENDMetadata& metadata) {
    timelineConfig_.numSpeakers = metadata.maxSpeakers;
    timelineConfig_.frameDurationSeconds = metadata.frameDurationSeconds;
}

void LSEENDDiarizer::initialize(std::shared_ptr<LSEENDModel> model) {
    auto session = std::make_unique<LSEENDFeatureProvider>(model->metadata());
    model_ = std::move(model);
    session_ = std::move(session);
    adoptModelShape(model_->metadata());
    timeline_ = std::make_shared<DiarizerTimeline>(timelineConfig_);
    session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
}

int64_t LSEENDDiarizer::numFramesProcessed() const { return timeline_->numFinalizedFrames(); }
std::optional<int64_t> LSEENDDiarizer::targetSampleRate() const {
    return model_ ? std::optional<int64_t>(model_->metadata().sampleRate) : std::nullopt;
}
std::optional<double> LSEENDDiarizer::modelFrameHz() const {
    return model_ ? std::optional<double>(1.0 / model_->metadata().frameDurationSeconds) : std::nullopt;
}
std::optional<int64_t> LSEENDDiarizer::numSpeakers() const {
    return model_ ? std::optional<int64_t>(model_->metadata().maxSpeakers) : std::nullopt;
}

void LSEENDDiarizer::addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate) {
    if (samples.empty()) return;
    if (!session_) throw LSEENDError::notInitialized();
    session_->enqueueAudio(samples, sourceSampleRate, true);
}

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::process() { return drainChunks(true, {}); }

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::process(std::span<const float> samples,
                                                              std::optional<double> sourceSampleRate) {
    addAudio(samples, sourceSampleRate);
    return process();
}

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::drainChunks(bool trackWarmup, const ProgressCallback& progress) {
    if (!session_ || !model_) throw LSEENDError::notInitialized();
    const auto& m = model_->metadata();
    const int64_t samplesPerChunk = m.hopLength * m.subsampling * m.chunkSize;
    int64_t ready;
    {
        std::lock_guard guard(session_->lock());
        ready = session_->readyChunksLocked();
    }
    const int64_t totalSamples = ready * samplesPerChunk;
    std::vector<float> probabilities;
    probabilities.reserve(static_cast<std::size_t>(std::max<int64_t>(0, ready * m.maxSpeakers * m.chunkSize)));
    int64_t done = 0;
    while (LSEENDInput* input = session_->emitNextChunk()) {
        if (trackWarmup) {
            input->warmupFrames = std::max<int64_t>(0, std::min(m.chunkSize, m.convDelay - framesFedToModel_));
            framesFedToModel_ += m.chunkSize;
        }
        const auto rows = model_->predict(*input);
        probabilities.insert(probabilities.end(), rows.begin(), rows.end());
        ++done;
        if (progress) progress(done * samplesPerChunk, totalSamples, done);
    }
    if (probabilities.empty()) return std::nullopt;
    return timeline_->addPredictions(probabilities, {});
}

void LSEENDDiarizer::drainAndMaybeFinalize(bool finalize, const ProgressCallback& progress) {
    if (!session_) throw LSEENDError::notInitialized();
    if (finalize) session_->drainRightContextWithSilence(true);
    drainChunks(true, progress);
    if (finalize) {
        std::lock_guard guard(timeline_->lock());
        timeline_->finalizeLocked();
        finalized_ = true;
    }
}

void LSEENDDiarizer::startCompleteRun(std::optional<bool> keepingEnrolledSpeakers) {
    if (!session_ || !model_) throw LSEENDError::notInitialized();
    const bool keep = keepingEnrolledSpeakers.value_or(!timeline_->hasSegments());
    session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
    std::lock_guard guard(timeline_->lock());
    timeline_->resetLocked(keep);
}

std::shared_ptr<DiarizerTimeline> LSEENDDiarizer::processComplete(std::span<const float> samples,
                                                                  std::optional<double> sourceSampleRate,
                                                                  std::optional<bool> keepingEnrolledSpeakers,
                                                                  bool finalizeOnCompletion,
                                                                  const ProgressCallback& progressCallback) {
    startCompleteRun(keepingEnrolledSpeakers);
    addAudio(samples, sourceSampleRate);
    drainAndMaybeFinalize(finalizeOnCompletion, progressCallback);
    return timeline_;
}

std::shared_ptr<DiarizerTimeline> LSEENDDiarizer::processComplete(const std::filesystem::path& audioFileURL,
                                                                  std::optional<bool> keepingEnrolledSpeakers,
                                                                  bool finalizeOnCompletion,
                                                                  const ProgressCallback& progressCallback) {
    startCompleteRun(keepingEnrolledSpeakers);
    session_->enqueueAudioFile(audioFileURL);
    drainAndMaybeFinalize(finalizeOnCompletion, progressCallback);
    return timeline_;
}

void LSEENDDiarizer::reset() {
    if (session_) session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
    std::lock_guard guard(timeline_->lock());
    timeline_->resetLocked(false);
}

void LSEENDDiarizer::cleanup() {
    if (session_) session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
    model_.reset();
    session_.reset();
}

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::finalizeSession() {
    if (finalized_) return std::nullopt;
    if (!session_) throw LSEENDError::notInitialized();
    session_->drainRightContextWithSilence(true);
    auto update = drainChunks(true, {});
    {
        std::lock_guard guard(timeline_->lock());
        timeline_->finalizeLocked();
    }
    finalized_ = true;
    return update;
}

std::shared_ptr<DiarizerSpeaker> LSEENDDiarizer::enrollSpeaker(std::span<const float> withAudio,
                                                               std::optional<double> sourceSampleRate,
                                                               std::optional<std::string> named,
                                                               bool overwritingAssignedSpeakerName) {
    if (!session_) throw LSEENDError::notInitialized();
    auto sessionSnapshot = session_->takeSnapshot();
    const auto timelineSnapshot = timeline_->takeSnapshot();
    const int64_t framesBefore = framesFedToModel_;
    if (timeline_->hasSegments())
        logger_.warning("Enrolling speaker mid session. The timeline will be reset if successful.");

    // Finish the running stream so the sample starts on a clean chunk.
    session_->drainRightContextWithSilence(true);
    drainChunks(true, {});

    std::set<int64_t> occupied;
    for (const auto& [slot, speaker] : timeline_->speakers())
        if (!named || speaker->name()) occupied.insert(slot);

    session_->enqueueAudio(withAudio, sourceSampleRate, false);
    session_->drainRightContextWithSilence(true);
    const auto update = drainChunks(false, {});

    auto rollback = [&]() -> std::shared_ptr<DiarizerSpeaker> {
        session_->rollback(std::move(sessionSnapshot), false);
        timeline_->rollback(timelineSnapshot, false);
        framesFedToModel_ = framesBefore;
        return nullptr;
    };
    if (!update || update->finalizedSegments.empty()) return rollback();

    // Speech per slot; std::map walks slots in ascending order, so ties go to the lowest slot.
    std::map<int64_t, float> scores;
    for (const auto* list : {&update->finalizedSegments, &update->tentativeSegments})
        for (const auto& s : *list) scores[s.speakerIndex] += s.activity * static_cast<float>(s.endFrame - s.startFrame);
    std::optional<std::pair<int64_t, float>> best;
    auto ranksAbove = [&](int64_t slot, float score) {
        if (!best) return true;
        const bool freeSlot = !occupied.contains(slot), bestFree = !occupied.contains(best->first);
        if (freeSlot != bestFree) return freeSlot;
        return score > best->second;
    };
    for (const auto& [slot, score] : scores)
        if (ranksAbove(slot, score)) best = std::pair{slot, score};

    const bool mayName = !named || overwritingAssignedSpeakerName || !occupied.contains(best->first);
    if (mayName) {
        if (auto speaker = timeline_->upsertSpeaker(named, best->first)) {
            std::lock_guard guard(timeline_->lock());
            timeline_->resetLocked(true);
            framesFedToModel_ = 0;
            return speaker;
        }
    }
    return rollback();
}

} // namespace brannowick
