#include "speech/diarization/DiarizerSpeaker.h"

#include <cmath>
#include <limits>

namespace brannowick {

namespace {
std::optional<int64_t> roundedFrame(double seconds, float frameDuration) {
    const double q = seconds / static_cast<double>(frameDuration);
    if (!std::isfinite(q)) return std::nullopt;
    const double r = std::round(q);  // halves away from zero
    if (r < -9.2233720368547758e18 || r >= 9.2233720368547758e18) return std::nullopt;
    return static_cast<int64_t>(r);
}

int64_t frames(const std::vector<DiarizerSegment>& list) {
    int64_t total = 0;
    for (const auto& s : list) total += s.endFrame - s.startFrame;
    return total;
}

float seconds(const std::vector<DiarizerSegment>& list) {
    float total = 0;
    for (const auto& s : list) total += s.duration();
    return total;
}
} // namespace

std::optional<DiarizerSegment> DiarizerSegment::fromSeconds(int64_t speakerIndex, double startTime, double endTime,
                                                            bool finalized, float frameDurationSeconds,
                                                            float activity) {
    const auto start = roundedFrame(startTime, frameDurationSeconds);
    const auto end = roundedFrame(endTime, frameDurationSeconds);
    if (!start || !end) return std::nullopt;
    return DiarizerSegment(speakerIndex, *start, *end, finalized, frameDurationSeconds, activity);
}

void DiarizerSegment::absorb(const DiarizerSegment& other) {
    const int64_t lenA = endFrame - startFrame;
    const int64_t lenB = other.endFrame - other.startFrame;
    const float total = static_cast<float>(lenA) + static_cast<float>(lenB);
    activity = total > 0 ? (activity * static_cast<float>(lenA) + other.activity * static_cast<float>(lenB)) / total : 0;
    extendStart(other.startFrame);
    extendEnd(other.endFrame);
}

DiarizerSpeaker::DiarizerSpeaker(const Snapshot& from)
    : id_(Uuid::random()), name_(from.name), index_(from.index), finalized_(from.finalizedSegments),
      tentative_(from.tentativeSegments) {}

std::optional<std::string> DiarizerSpeaker::name() const {
    std::lock_guard guard(lock_);
    return name_;
}
void DiarizerSpeaker::setName(std::optional<std::string> name) { rename(std::move(name)); }
int64_t DiarizerSpeaker::index() const {
    std::lock_guard guard(lock_);
    return index_;
}
void DiarizerSpeaker::setIndex(int64_t index) { reassign(index); }
std::vector<DiarizerSegment> DiarizerSpeaker::finalizedSegments() const {
    std::lock_guard guard(lock_);
    return finalized_;
}
void DiarizerSpeaker::setFinalizedSegments(std::vector<DiarizerSegment> segments) {
    std::lock_guard guard(lock_);
    finalized_ = std::move(segments);
}
std::vector<DiarizerSegment> DiarizerSpeaker::tentativeSegments() const {
    std::lock_guard guard(lock_);
    return tentative_;
}
void DiarizerSpeaker::setTentativeSegments(std::vector<DiarizerSegment> segments) {
    std::lock_guard guard(lock_);
    tentative_ = std::move(segments);
}

std::string DiarizerSpeaker::description() const {
    std::lock_guard guard(lock_);
    return name_ ? *name_ : "Speaker " + std::to_string(index_);
}
bool DiarizerSpeaker::hasSegments() const {
    std::lock_guard guard(lock_);
    return !finalized_.empty() || !tentative_.empty();
}
int64_t DiarizerSpeaker::segmentCount() const {
    std::lock_guard guard(lock_);
    return static_cast<int64_t>(finalized_.size() + tentative_.size());
}
int64_t DiarizerSpeaker::finalizedSegmentCount() const {
    std::lock_guard guard(lock_);
    return static_cast<int64_t>(finalized_.size());
}
int64_t DiarizerSpeaker::tentativeSegmentCount() const {
    std::lock_guard guard(lock_);
    return static_cast<int64_t>(tentative_.size());
}
std::optional<DiarizerSegment> DiarizerSpeaker::lastSegment() const {
    std::lock_guard guard(lock_);
    if (!tentative_.empty()) return tentative_.back();
    if (!finalized_.empty()) return finalized_.back();
    return std::nullopt;
}
float DiarizerSpeaker::speechDuration() const {
    std::lock_guard guard(lock_);
    return seconds(finalized_) + seconds(tentative_);
}
float DiarizerSpeaker::finalizedSpeechDuration() const {
    std::lock_guard guard(lock_);
    return seconds(finalized_);
}
float DiarizerSpeaker::tentativeSpeechDuration() const {
    std::lock_guard guard(lock_);
    return seconds(tentative_);
}
int64_t DiarizerSpeaker::numSpeechFrames() const {
    std::lock_guard guard(lock_);
    return frames(finalized_) + frames(tentative_);
}
int64_t DiarizerSpeaker::numFinalizedSpeechFrames() const {
    std::lock_guard guard(lock_);
    return frames(finalized_);
}
int64_t DiarizerSpeaker::numTentativeSpeechFrames() const {
    std::lock_guard guard(lock_);
    return frames(tentative_);
}

void DiarizerSpeaker::rename(std::optional<std::string> to) {
    std::lock_guard guard(lock_);
    name_ = std::move(to);
}
void DiarizerSpeaker::reassign(int64_t toSlot) {
    std::lock_guard guard(lock_);
    index_ = toSlot;
}
void DiarizerSpeaker::finalize() {
    std::lock_guard guard(lock_);
    finalized_.insert(finalized_.end(), tentative_.begin(), tentative_.end());
    tentative_.clear();
}
void DiarizerSpeaker::reset() {
    std::lock_guard guard(lock_);
    finalized_.clear();
    tentative_.clear();
}
void DiarizerSpeaker::rollback(const Snapshot& to, bool keepingName) {
    std::lock_guard guard(lock_);
    index_ = to.index;
    finalized_ = to.finalizedSegments;
    tentative_ = to.tentativeSegments;
    if (!keepingName) name_ = to.name;
}
DiarizerSpeaker::Snapshot DiarizerSpeaker::takeSnapshot() const {
    std::lock_guard guard(lock_);
    return {name_, index_, finalized_, tentative_};
}
void DiarizerSpeaker::clearTentative(bool keepingCapacity) {
    std::lock_guard guard(lock_);
    tentative_.clear();
    if (!keepingCapacity) tentative_.shrink_to_fit();
}
void DiarizerSpeaker::appendTentative(const DiarizerSegment& segment) {
    std::lock_guard guard(lock_);
    tentative_.push_back(segment);
}
void DiarizerSpeaker::appendFinalized(const DiarizerSegment& segment) {
    std::lock_guard guard(lock_);
    finalized_.push_back(segment);
}
void DiarizerSpeaker::append(const DiarizerSegment& segment) {
    std::lock_guard guard(lock_);
    (segment.isFinalized ? finalized_ : tentative_).push_back(segment);
}

namespace {
std::optional<DiarizerSegment> popBack(std::vector<DiarizerSegment>& list) {
    if (list.empty()) return std::nullopt;
    DiarizerSegment last = list.back();
    list.pop_back();
    return last;
}
} // namespace

std::optional<DiarizerSegment> DiarizerSpeaker::popLastTentative() {
    std::lock_guard guard(lock_);
    return popBack(tentative_);
}
std::optional<DiarizerSegment> DiarizerSpeaker::popLastFinalized() {
    std::lock_guard guard(lock_);
    return popBack(finalized_);
}
std::optional<DiarizerSegment> DiarizerSpeaker::popLast(bool fromFinalized) {
    return fromFinalized ? popLastFinalized() : popLastTentative();
}
std::optional<DiarizerSegment> DiarizerSpeaker::popLast() {
    std::lock_guard guard(lock_);
    return tentative_.empty() ? popBack(finalized_) : popBack(tentative_);
}
std::optional<DiarizerSegment> DiarizerSpeaker::popLastIf(const std::function<bool(const DiarizerSegment&)>& predicate) {
    std::lock_guard guard(lock_);
    auto& list = tentative_.empty() ? finalized_ : tentative_;
    if (list.empty()) return std::nullopt;
    const DiarizerSegment latest = list.back();
    if (!predicate(latest)) return std::nullopt;
    list.pop_back();
    return latest;
}

std::optional<DiarizerSegment> DiarizerSpeaker::popLatestStartingAtOrAfter(int64_t frame) {
    return popLastIf([frame](const DiarizerSegment& s) { return s.startFrame >= frame; });
}

} // namespace brannowick
