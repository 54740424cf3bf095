#include "speech/diarization/DiarizerTimeline.h"

#include <algorithm>
#include <cmath>

namespace brannowick {

namespace {

float sigmoidActivity(float p) { return p; }
float logitActivity(float p) {
    float c = p;
    if (p <= 0.000001f) c = 0.000001f;
    else if (p > 0.999999f) c = 0.999999f;
    return std::log(c / (1 - c));
}

int64_t framesFromSeconds(float seconds, float frameDuration) {
    const double q = static_cast<double>(seconds) / static_cast<double>(frameDuration);
    const double r = std::round(q);
    if (!std::isfinite(r) || r < -9.2233720368547758e18 || r >= 9.2233720368547758e18)
        throw std::invalid_argument("A duration of " + std::to_string(seconds) + " s is not a whole number of " +
                                    std::to_string(frameDuration) + " s frames that fits");
    return static_cast<int64_t>(r);
}

// a >= b + c without overflowing; an unset frame is never reached.
bool reaches(int64_t a, int64_t b, int64_t c) {
    if (b == DiarizerTimeline::kUnsetFrame) return false;
    int64_t sum;
    if (__builtin_add_overflow(b, c, &sum)) return c < 0;
    return a >= sum;
}

int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t sum;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? std::numeric_limits<int64_t>::max() : DiarizerTimeline::kUnsetFrame;
    return sum;
}

std::string misalignedText(const char* which, int64_t count, int64_t speakers) {
    return std::string("The number of ") + which + " predictions (" + std::to_string(count) + ") isn't a " +
           "multiple of the speaker count (" + std::to_string(speakers) + ").";
}

bool isMultiple(std::size_t length, int64_t speakers) {
    if (speakers <= 0) return length == 0;
    return length % static_cast<std::size_t>(speakers) == 0;
}

} // namespace

DiarizerActivityFunction evaluationFunction(DiarizerActivityType type) {
    switch (type) {
        case DiarizerActivityType::sigmoids: return &sigmoidActivity;
        case DiarizerActivityType::logits: return &logitActivity;
    }
    return &sigmoidActivity;
}

const DiarizerTimelineConfig& DiarizerTimelineConfig::sortformerDefault() {
    static const DiarizerTimelineConfig config{};
    return config;
}

DiarizerTimelineConfig DiarizerTimelineConfig::defaultConfig(int64_t numSpeakers, float frameDurationSeconds) {
    DiarizerTimelineConfig config = sortformerDefault();
    config.numSpeakers = numSpeakers;
    config.frameDurationSeconds = frameDurationSeconds;
    config.onsetThreshold = 0.5f;
    config.offsetThreshold = 0.5f;
    return config;
}

DiarizerTimelineConfig DiarizerTimelineConfig::inSeconds(std::optional<int64_t> numSpeakers,
                                                         std::optional<float> frameDurationSeconds,
                                                         float onsetThreshold, float offsetThreshold,
                                                         float onsetPadSeconds, float offsetPadSeconds,
                                                         float minDurationOn, float minDurationOff,
                                                         DiarizerActivityType activityType,
                                                         std::optional<int64_t> maxStoredFrames, bool storeSegments) {
    DiarizerTimelineConfig config;
    config.numSpeakers = numSpeakers.value_or(1);
    config.frameDurationSeconds = frameDurationSeconds.value_or(0.08f);
    config.onsetThreshold = onsetThreshold;
    config.offsetThreshold = offsetThreshold;
    config.setOnsetPadSeconds(onsetPadSeconds);
    config.setOffsetPadSeconds(offsetPadSeconds);
    config.setMinDurationOn(minDurationOn);
    config.setMinDurationOff(minDurationOff);
    config.activityType = activityType;
    config.maxStoredFrames = maxStoredFrames;
    config.storeSegments = storeSegments;
    return config;
}

void DiarizerTimelineConfig::setOnsetPadSeconds(float s) { onsetPadFrames = framesFromSeconds(s, frameDurationSeconds); }
void DiarizerTimelineConfig::setOffsetPadSeconds(float s) { offsetPadFrames = framesFromSeconds(s, frameDurationSeconds); }
void DiarizerTimelineConfig::setMinDurationOn(float s) { minFramesOn = framesFromSeconds(s, frameDurationSeconds); }
void DiarizerTimelineConfig::setMinDurationOff(float s) { minFramesOff = framesFromSeconds(s, frameDurationSeconds); }

namespace {
float chunkLookup(const std::vector<float>& values, int64_t frames, int64_t speaker, int64_t frame, int64_t speakers) {
    if (frame < 0 || frame >= frames || speaker < 0 || speaker >= speakers) return 0;
    const auto at = static_cast<std::size_t>(frame * speakers + speaker);
    return at < values.size() ? values[at] : 0;
}
} // namespace

float DiarizerChunkResult::probability(int64_t speaker, int64_t frame, int64_t speakerCount) const {
    return chunkLookup(finalizedPredictions, finalizedFrameCount, speaker, frame, speakerCount);
}
float DiarizerChunkResult::tentativeProbability(int64_t speaker, int64_t frame, int64_t speakerCount) const {
    return chunkLookup(tentativePredictions, tentativeFrameCount, speaker, frame, speakerCount);
}

DiarizerTimelineError::DiarizerTimelineError(Kind kind, int64_t count, int64_t speakerCount)
    : std::runtime_error(misalignedText(kind == Kind::misalignedFinalizedPredictions ? "finalized" : "tentative", count,
                                        speakerCount)),
      kind_(kind), count_(count), speakerCount_(speakerCount) {}

DiarizerTimeline::DiarizerTimeline(const DiarizerTimelineConfig& config) : config_(config) {
    if (config.numSpeakers < 1)
        throw std::invalid_argument("A diarizer timeline needs at least one speaker slot (given " +
                                    std::to_string(config.numSpeakers) + ")");
    scratches_.assign(static_cast<std::size_t>(config.numSpeakers), SegmentScratch{});
}

DiarizerTimeline::DiarizerTimeline(const Snapshot& from, const DiarizerTimelineConfig& withConfig)
    : DiarizerTimeline(withConfig) {
    finalizedPredictions_ = from.finalizedPredictions;
    tentativePredictions_ = from.tentativePredictions;
    finalizedCursorFrame_ = from.numFinalizedFrames;
    if (from.scratches.size() == scratches_.size()) scratches_ = from.scratches;
    if (config_.storeSegments)
        for (const auto& [slot, entry] : from.speakers) speakers_[slot] = std::make_shared<DiarizerSpeaker>(entry);
}

DiarizerTimeline::DiarizerTimeline(const ConfiguredSnapshot& from) : DiarizerTimeline(from.takeSnapshot, from.config) {}

std::shared_ptr<DiarizerTimeline> DiarizerTimeline::fromPredictions(const std::vector<float>& finalized,
                                                                    const std::vector<float>& tentative,
                                                                    const DiarizerTimelineConfig& config,
                                                                    bool isComplete) {
    auto timeline = std::make_shared<DiarizerTimeline>(config);
    timeline->rebuild(finalized, tentative, false, isComplete);
    return timeline;
}

std::shared_ptr<DiarizerTimeline> DiarizerTimeline::fromPredictions(const std::vector<float>& allPredictions,
                                                                    const DiarizerTimelineConfig& config,
                                                                    bool isComplete) {
    return fromPredictions(allPredictions, {}, config, isComplete);
}

std::vector<float> DiarizerTimeline::finalizedPredictions() const {
    std::lock_guard guard(lock_);
    return finalizedPredictions_;
}
std::vector<float> DiarizerTimeline::tentativePredictions() const {
    std::lock_guard guard(lock_);
    return tentativePredictions_;
}
int64_t DiarizerTimeline::numFinalizedFrames() const {
    std::lock_guard guard(lock_);
    return finalizedCursorFrame_;
}
int64_t DiarizerTimeline::numTentativeFrames() const {
    std::lock_guard guard(lock_);
    return static_cast<int64_t>(tentativePredictions_.size()) / config_.numSpeakers;
}
int64_t DiarizerTimeline::numFrames() const {
    std::lock_guard guard(lock_);
    return finalizedCursorFrame_ + static_cast<int64_t>(tentativePredictions_.size()) / config_.numSpeakers;
}
std::map<int64_t, std::shared_ptr<DiarizerSpeaker>> DiarizerTimeline::speakers() const {
    std::lock_guard guard(lock_);
    return speakers_;
}
bool DiarizerTimeline::hasSegments() const {
    std::lock_guard guard(lock_);
    for (const auto& [slot, speaker] : speakers_)
        if (speaker->hasSegments()) return true;
    return false;
}
float DiarizerTimeline::finalizedDuration() const {
    return config_.frameDurationSeconds * static_cast<float>(numFinalizedFrames());
}
float DiarizerTimeline::tentativeDuration() const {
    return config_.frameDurationSeconds * static_cast<float>(numTentativeFrames());
}
float DiarizerTimeline::duration() const { return config_.frameDurationSeconds * static_cast<float>(numFrames()); }

void DiarizerTimeline::validatePredictions(const std::vector<float>& finalized,
                                           const std::vector<float>& tentative) const {
    if (!isMultiple(finalized.size(), config_.numSpeakers))
        throw DiarizerTimelineError(DiarizerTimelineError::Kind::misalignedFinalizedPredictions,
                                    static_cast<int64_t>(finalized.size()), config_.numSpeakers);
    if (!isMultiple(tentative.size(), config_.numSpeakers))
        throw DiarizerTimelineError(DiarizerTimelineError::Kind::misalignedTentativePredictions,
                                    static_cast<int64_t>(tentative.size()), config_.numSpeakers);
}

DiarizerTimelineUpdate DiarizerTimeline::addPredictions(const std::vector<float>& finalized,
                                                        const std::vector<float>& tentative) {
    std::lock_guard guard(lock_);
    DiarizerChunkResult chunk;
    chunk.finalizedPredictions = finalized;
    chunk.finalizedFrameCount = static_cast<int64_t>(finalized.size()) / config_.numSpeakers;
    chunk.startFrame = finalizedCursorFrame_;
    chunk.tentativePredictions = tentative;
    chunk.tentativeFrameCount = static_cast<int64_t>(tentative.size()) / config_.numSpeakers;
    return addPredictionsLocked(chunk);
}

DiarizerTimelineUpdate DiarizerTimeline::addChunk(const DiarizerChunkResult& chunk) {
    std::lock_guard guard(lock_);
    return addPredictionsLocked(chunk);
}

DiarizerTimelineUpdate DiarizerTimeline::addPredictionsLocked(const DiarizerChunkResult& chunk) {
    validatePredictions(chunk.finalizedPredictions, chunk.tentativePredictions);
    if (config_.maxStoredFrames != std::optional<int64_t>(0)) {
        finalizedPredictions_.insert(finalizedPredictions_.end(), chunk.finalizedPredictions.begin(),
                                     chunk.finalizedPredictions.end());
        trimStoredPredictions();
    }
    tentativePredictions_ = chunk.tentativePredictions;
    for (auto& [slot, speaker] : speakers_) speaker->clearTentative(true);
    DiarizerTimelineUpdate update;
    update.chunkResult = chunk;
    updateSegments(chunk.finalizedPredictions, true, false, update.finalizedSegments, update.tentativeSegments);
    finalizedCursorFrame_ = saturatingAdd(finalizedCursorFrame_, chunk.finalizedFrameCount);
    updateSegments(chunk.tentativePredictions, false, true, update.finalizedSegments, update.tentativeSegments);
    return update;
}

void DiarizerTimeline::finalize() {
    std::lock_guard guard(lock_);
    finalizeLocked();
}

void DiarizerTimeline::finalizeLocked() {
    finalizedPredictions_.insert(finalizedPredictions_.end(), tentativePredictions_.begin(), tentativePredictions_.end());
    finalizedCursorFrame_ = saturatingAdd(finalizedCursorFrame_,
                                          static_cast<int64_t>(tentativePredictions_.size()) / config_.numSpeakers);
    tentativePredictions_.clear();
    for (auto& [slot, speaker] : speakers_) speaker->finalize();
    trimStoredPredictions();
}

void DiarizerTimeline::trimStoredPredictions() {
    if (!config_.maxStoredFrames) return;
    const __int128 keep = static_cast<__int128>(std::max<int64_t>(*config_.maxStoredFrames, 0)) * config_.numSpeakers;
    const __int128 excess = static_cast<__int128>(finalizedPredictions_.size()) - keep;
    if (excess > 0)
        finalizedPredictions_.erase(finalizedPredictions_.begin(),
                                    finalizedPredictions_.begin() + static_cast<std::ptrdiff_t>(excess));
}

void DiarizerTimeline::clearLocked() {
    finalizedPredictions_.clear();
    tentativePredictions_.clear();
    finalizedCursorFrame_ = 0;
    scratches_.assign(static_cast<std::size_t>(config_.numSpeakers), SegmentScratch{});
}

void DiarizerTimeline::resetLocked(bool keepingSpeakers) {
    clearLocked();
    if (keepingSpeakers)
        for (auto& [slot, speaker] : speakers_) speaker->reset();
    else
        speakers_.clear();
}

void DiarizerTimeline::reset(bool keepingSpeakers) {
    std::lock_guard guard(lock_);
    resetLocked(keepingSpeakers);
}

void DiarizerTimeline::resetKeepingSpeakersWhere(const std::function<bool(const DiarizerSpeaker&)>& keepingSpeakersWhere) {
    std::lock_guard guard(lock_);
    clearLocked();
    for (auto it = speakers_.begin(); it != speakers_.end();) {
        if (keepingSpeakersWhere(*it->second)) {
            it->second->reset();
            ++it;
        } else {
            it = speakers_.erase(it);
        }
    }
}

DiarizerTimelineUpdate DiarizerTimeline::rebuild(const std::vector<float>& finalized,
                                                 const std::vector<float>& tentative, bool keepingSpeakers,
                                                 bool isComplete) {
    std::lock_guard guard(lock_);
    validatePredictions(finalized, tentative);
    resetLocked(keepingSpeakers);
    finalizedPredictions_ = finalized;
    tentativePredictions_ = tentative;
    DiarizerTimelineUpdate update;
    update.chunkResult = {finalized, static_cast<int64_t>(finalized.size()) / config_.numSpeakers, 0, tentative,
                          static_cast<int64_t>(tentative.size()) / config_.numSpeakers};
    updateSegments(finalized, true, false, update.finalizedSegments, update.tentativeSegments);
    finalizedCursorFrame_ = update.chunkResult.finalizedFrameCount;
    updateSegments(tentative, false, true, update.finalizedSegments, update.tentativeSegments);
    if (isComplete)
        finalizeLocked();
    else
        trimStoredPredictions();
    return update;
}

DiarizerTimeline::Snapshot DiarizerTimeline::takeSnapshot() const {
    std::lock_guard guard(lock_);
    Snapshot snapshot;
    for (const auto& [slot, speaker] : speakers_) snapshot.speakers[slot] = speaker->takeSnapshot();
    snapshot.finalizedPredictions = finalizedPredictions_;
    snapshot.tentativePredictions = tentativePredictions_;
    snapshot.numFinalizedFrames = finalizedCursorFrame_;
    snapshot.scratches = scratches_;
    return snapshot;
}

void DiarizerTimeline::rollback(const Snapshot& to, bool keepingSpeakers) {
    std::lock_guard guard(lock_);
    finalizedPredictions_ = to.finalizedPredictions;
    tentativePredictions_ = to.tentativePredictions;
    finalizedCursorFrame_ = to.numFinalizedFrames;
    if (to.scratches.size() == scratches_.size()) scratches_ = to.scratches;
    for (const auto& [slot, entry] : to.speakers) {
        auto it = speakers_.find(slot);
        if (it != speakers_.end()) it->second->rollback(entry, keepingSpeakers);
    }
    if (!keepingSpeakers)
        std::erase_if(speakers_, [&](const auto& item) { return !to.speakers.contains(item.first); });
}

std::optional<int64_t> DiarizerTimeline::chooseSlotLocked(std::optional<int64_t> atIndex) const {
    if (atIndex) {
        if (*atIndex < 0 || *atIndex >= config_.numSpeakers) return std::nullopt;
        return atIndex;
    }
    for (int64_t slot = 0; slot < config_.numSpeakers; ++slot)
        if (!speakers_.contains(slot)) return slot;
    return std::nullopt;
}

std::shared_ptr<DiarizerSpeaker> DiarizerTimeline::upsertSpeaker(std::optional<std::string> named,
                                                                 std::optional<int64_t> atIndex) {
    std::lock_guard guard(lock_);
    const auto slot = chooseSlotLocked(atIndex);
    if (!slot) return nullptr;
    auto it = speakers_.find(*slot);
    if (it != speakers_.end()) {
        it->second->rename(std::move(named));
        return it->second;
    }
    auto speaker = std::make_shared<DiarizerSpeaker>(Uuid::random(), *slot, std::move(named));
    speakers_[*slot] = speaker;
    return speaker;
}

std::shared_ptr<DiarizerSpeaker> DiarizerTimeline::upsertSpeaker(const std::shared_ptr<DiarizerSpeaker>& speaker,
                                                                 std::optional<int64_t> atIndex,
                                                                 bool transferCurrentSegment) {
    if (!speaker) return nullptr;
    std::lock_guard guard(lock_);
    const auto slot = chooseSlotLocked(atIndex);
    if (!slot) return nullptr;
    SegmentScratch& state = scratches_[static_cast<std::size_t>(*slot)];
    if (!transferCurrentSegment) {
        state = SegmentScratch{};
    } else if (state.speaking) {
        auto it = speakers_.find(*slot);
        if (it != speakers_.end() && it->second != speaker && state.startFrame != kUnsetFrame)
            if (auto segment = it->second->popLatestStartingAtOrAfter(state.startFrame)) speaker->append(*segment);
    }
    speakers_[*slot] = speaker;
    speaker->reassign(*slot);
    return speaker;
}

std::shared_ptr<DiarizerSpeaker> DiarizerTimeline::removeSpeaker(int64_t atIndex, bool clearCurrentSegment) {
    std::lock_guard guard(lock_);
    if (atIndex < 0 || atIndex >= config_.numSpeakers) return nullptr;
    if (clearCurrentSegment) scratches_[static_cast<std::size_t>(atIndex)] = SegmentScratch{};
    auto it = speakers_.find(atIndex);
    if (it == speakers_.end()) return nullptr;
    auto removed = it->second;
    speakers_.erase(it);
    return removed;
}

float DiarizerTimeline::probability(int64_t speaker, int64_t frame) const {
    std::lock_guard guard(lock_);
    const __int128 k = static_cast<__int128>(finalizedPredictions_.size());
    const __int128 rel = (static_cast<__int128>(frame) - finalizedCursorFrame_) * config_.numSpeakers + k;
    if (rel < 0 || rel >= k || speaker < 0 || speaker >= config_.numSpeakers) return std::nanf("");
    return finalizedPredictions_[static_cast<std::size_t>(rel + speaker)];
}

float DiarizerTimeline::tentativeProbability(int64_t speaker, int64_t frame) const {
    std::lock_guard guard(lock_);
    const __int128 rel = (static_cast<__int128>(frame) - finalizedCursorFrame_) * config_.numSpeakers;
    if (rel < 0 || rel >= static_cast<__int128>(tentativePredictions_.size()) || speaker < 0 ||
        speaker >= config_.numSpeakers)
        return std::nanf("");
    return tentativePredictions_[static_cast<std::size_t>(rel + speaker)];
}

void DiarizerTimeline::emit(int64_t slot, int64_t start, int64_t end, float activitySum, int64_t activeCount,
                            bool isFinalized, std::vector<DiarizerSegment>& out) {
    const float activity = activeCount < 1 ? 0.0f : activitySum / static_cast<float>(activeCount);
    DiarizerSegment segment(slot, start, end, isFinalized, config_.frameDurationSeconds, activity);
    if (config_.storeSegments) {
        auto& speaker = speakers_[slot];
        if (!speaker) speaker = std::make_shared<DiarizerSpeaker>(Uuid::random(), slot);
        if (isFinalized)
            speaker->appendFinalized(segment);
        else
            speaker->appendTentative(segment);
    }
    out.push_back(std::move(segment));
}

void DiarizerTimeline::updateSegments(const std::vector<float>& predictions, bool isFinalized, bool emitOpenTail,
                                      std::vector<DiarizerSegment>& finalizedOut,
                                      std::vector<DiarizerSegment>& tentativeOut) {
    if (predictions.empty() && !emitOpenTail) return;
    const int64_t S = config_.numSpeakers;
    const int64_t N = static_cast<int64_t>(predictions.size()) / S;
    const int64_t f0 = finalizedCursorFrame_;
    const int64_t E = saturatingAdd(f0, N);
    const int64_t pads = config_.onsetPadFrames + config_.offsetPadFrames;
    const int64_t minTotal = pads + config_.minFramesOn;
    const int64_t boundary = E - config_.minFramesOff - pads;
    const DiarizerActivityFunction A = evaluationFunction(config_.activityType);
    auto& out = isFinalized ? finalizedOut : tentativeOut;

    for (int64_t s = 0; s < S; ++s) {
        SegmentScratch st = scratches_[static_cast<std::size_t>(s)];
        for (int64_t i = 0; i < N; ++i) {
            const int64_t f = f0 + i;
            const float v = predictions[static_cast<std::size_t>(i * S + s)];
            if (!st.speaking) {
                if (!(v > config_.onsetThreshold)) continue;
                const int64_t uStart = f - config_.onsetPadFrames;
                if (!st.hasSegment) {
                    st.startFrame = uStart;
                } else if (!reaches(saturatingAdd(st.endFrame, config_.minFramesOff), uStart, 0)) {
                    // uStart > endFrame + minFramesOff: the gap is too long to bridge.
                    emit(s, st.startFrame, st.endFrame, st.activitySum, st.activeFrameCount, isFinalized, out);
                    st.activitySum = 0;
                    st.activeFrameCount = 0;
                    st.startFrame = uStart;
                }
                st.unmergedStartFrame = uStart;
                st.unmergedActivitySum = A(v);
                st.unmergedActiveFrameCount = 1;
                st.speaking = true;
                st.hasSegment = false;
            } else if (v >= config_.offsetThreshold) {
                st.unmergedActivitySum += A(v);
                st.unmergedActiveFrameCount += 1;
            } else if (reaches(f + config_.offsetPadFrames, st.unmergedStartFrame, minTotal)) {
                st.activeFrameCount += st.unmergedActiveFrameCount;
                st.activitySum += st.unmergedActivitySum;
                st.endFrame = f + config_.offsetPadFrames;
                st.hasSegment = true;
                st.speaking = false;
            } else {
                // A discarded run: a bridged segment before it stays pending.
                st.hasSegment = st.endFrame != kUnsetFrame && reaches(st.endFrame, st.startFrame, minTotal);
                st.speaking = false;
            }
        }
        if (isFinalized) {
            if (st.hasSegment && st.endFrame < boundary) {
                emit(s, st.startFrame, st.endFrame, st.activitySum, st.activeFrameCount, true, out);
                st.activitySum = 0;
                st.activeFrameCount = 0;
                st.hasSegment = false;
            }
            scratches_[static_cast<std::size_t>(s)] = st;
            continue;
        }
        if (st.hasSegment) emit(s, st.startFrame, st.endFrame, st.activitySum, st.activeFrameCount, false, out);
        if (emitOpenTail && st.speaking) {
            const int64_t tail = saturatingAdd(E, config_.offsetPadFrames);
            if (!reaches(tail, st.startFrame, minTotal)) continue;
            if (reaches(tail, st.unmergedStartFrame, minTotal))
                emit(s, st.startFrame, tail, st.activitySum + st.unmergedActivitySum,
                     st.activeFrameCount + st.unmergedActiveFrameCount, false, out);
            else
                emit(s, st.startFrame, st.endFrame, st.activitySum, st.activeFrameCount, false, out);
        }
    }
}

} // namespace brannowick
