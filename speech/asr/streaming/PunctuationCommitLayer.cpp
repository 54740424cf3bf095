#include "speech/asr/streaming/PunctuationCommitLayer.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cmath>
#include <stdexcept>

namespace brannowick {

namespace {

bool isWhitespace(UChar32 c) { return u_isUWhiteSpace(c); }

// The last scalar of `text`, or -1.
UChar32 lastScalar(const std::string& text) {
    if (text.empty()) return -1;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t at = static_cast<int32_t>(text.size());
    UChar32 c;
    U8_PREV(s, 0, at, c);
    return c;
}

} // namespace

std::string CommitLayerUpdate::total(const std::string& committed, const std::string& ghost) {
    if (ghost.empty()) return committed;
    if (committed.empty()) return ghost;
    return committed + ghost;
}

std::shared_ptr<PunctuationCommitLayer> PunctuationCommitLayer::make(double debounceTimeout, std::set<char32_t> punctuationMarks,
                                                                     bool commitOnTimeout, std::shared_ptr<CommitTimer> timer) {
    if (!std::isfinite(debounceTimeout) || debounceTimeout < 0)
        throw std::invalid_argument("The commit layer's debounce timeout must be a finite number of seconds, 0 or more");
    // Longer than any timer can wait in nanoseconds.
    if (debounceTimeout > 1e9) throw std::invalid_argument("The commit layer's debounce timeout is too long");
    return std::shared_ptr<PunctuationCommitLayer>(
        new PunctuationCommitLayer(debounceTimeout, std::move(punctuationMarks), commitOnTimeout, std::move(timer)));
}

PunctuationCommitLayer::PunctuationCommitLayer(double debounceTimeout, std::set<char32_t> punctuationMarks, bool commitOnTimeout,
                                               std::shared_ptr<CommitTimer> timer)
    : debounceTimeout_(debounceTimeout),
      punctuationMarks_(std::move(punctuationMarks)),
      commitOnTimeout_(commitOnTimeout),
      timer_(timer ? std::move(timer) : CommitTimer::system()),
      lastUpdateTime_(timer_->now()) {}

PunctuationCommitLayer::~PunctuationCommitLayer() {
    if (debounceTask_) debounceTask_->cancel();
}

void PunctuationCommitLayer::deliver(const CommitLayerUpdate& update) {
    if (updateCallback_) updateCallback_(update);
}

CommitLayerUpdate PunctuationCommitLayer::processText(const std::string& text) {
    std::lock_guard lock(mutex_);
    cancelDebounceLocked();
    lastUpdateTime_ = timer_->now();

    // The last punctuation mark, scanning scalars from the start.
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t markEnd = -1;
    UChar32 mark = 0;
    for (int32_t at = 0; at < length;) {
        UChar32 c;
        U8_NEXT(s, at, length, c);
        if (c >= 0 && punctuationMarks_.count(static_cast<char32_t>(c))) {
            markEnd = at;
            mark = c;
        }
    }
    CommitLayerUpdate update;
    if (markEnd >= 0) {
        int32_t runEnd = markEnd;
        while (runEnd < length) {
            int32_t next = runEnd;
            UChar32 c;
            U8_NEXT(s, next, length, c);
            if (c < 0 || !isWhitespace(c)) break;
            runEnd = next;
        }
        const std::string separator = runEnd > markEnd ? text.substr(static_cast<std::size_t>(markEnd), static_cast<std::size_t>(runEnd - markEnd)) : " ";
        committedText_ += text.substr(0, static_cast<std::size_t>(markEnd)) + separator;
        ghostText_ = text.substr(static_cast<std::size_t>(runEnd));
        update.lastCommitReason = CommitReason::punctuation(static_cast<char32_t>(mark));
    } else {
        ghostText_ = text;
        startDebounceLocked();
    }
    update.committedText = committedText_;
    update.ghostText = ghostText_;
    update.totalText = CommitLayerUpdate::total(committedText_, ghostText_);
    update.timestamp = timer_->now();
    deliver(update);
    return update;
}

CommitLayerUpdate PunctuationCommitLayer::commitGhostLocked(const CommitReason& reason) {
    if (!committedText_.empty() && !isWhitespace(lastScalar(committedText_))) committedText_ += ' ';
    committedText_ += ghostText_;
    ghostText_.clear();
    return {committedText_, "", committedText_, reason, timer_->now()};
}

CommitLayerUpdate PunctuationCommitLayer::explicitCommit(const CommitReason& reason) {
    std::lock_guard lock(mutex_);
    cancelDebounceLocked();
    lastUpdateTime_ = timer_->now();
    const CommitLayerUpdate update =
        ghostText_.empty() ? CommitLayerUpdate{committedText_, "", committedText_, reason, timer_->now()} : commitGhostLocked(reason);
    deliver(update);
    return update;
}

CommitLayerUpdate PunctuationCommitLayer::commitEndOfUtterance() { return explicitCommit(CommitReason::endOfUtterance()); }

CommitLayerUpdate PunctuationCommitLayer::commitManually() { return explicitCommit(CommitReason::manualCommit()); }

void PunctuationCommitLayer::reset() {
    std::lock_guard lock(mutex_);
    cancelDebounceLocked();
    committedText_.clear();
    ghostText_.clear();
    lastUpdateTime_ = timer_->now();
    deliver({"", "", "", std::nullopt, timer_->now()});
}

void PunctuationCommitLayer::setUpdateCallback(UpdateCallback callback) {
    std::lock_guard lock(mutex_);
    updateCallback_ = std::move(callback);
}

void PunctuationCommitLayer::cancelDebounce() {
    std::lock_guard lock(mutex_);
    cancelDebounceLocked();
}

void PunctuationCommitLayer::cancelDebounceLocked() {
    if (debounceTask_) debounceTask_->cancel();
    debounceTask_.reset();
    ++debounceGeneration_;
}

void PunctuationCommitLayer::startDebounce() {
    std::lock_guard lock(mutex_);
    startDebounceLocked();
}

void PunctuationCommitLayer::startDebounceLocked() {
    cancelDebounceLocked();
    const int64_t generation = debounceGeneration_;
    const bool commitOnTimeout = commitOnTimeout_;
    // The timer holds only a weak reference: a released layer is simply gone.
    std::weak_ptr<PunctuationCommitLayer> weak = weak_from_this();
    const auto delay = std::chrono::nanoseconds(static_cast<int64_t>(debounceTimeout_ * 1e9));
    debounceTask_ = timer_->schedule(delay, [weak, generation, commitOnTimeout] {
        if (!commitOnTimeout) return;
        if (const auto layer = weak.lock()) layer->onTimer(generation);
    });
}

void PunctuationCommitLayer::onTimer(int64_t generation) {
    std::lock_guard lock(mutex_);
    if (debounceGeneration_ != generation || ghostText_.empty()) return;
    deliver(commitGhostLocked(CommitReason::debounceTimeout()));
}

void PunctuationCommitLayer::commit(const CommitReason& reason) {
    std::lock_guard lock(mutex_);
    if (ghostText_.empty()) return;
    deliver(commitGhostLocked(reason));
}

std::string PunctuationCommitLayer::committedText() const {
    std::lock_guard lock(mutex_);
    return committedText_;
}

std::string PunctuationCommitLayer::ghostText() const {
    std::lock_guard lock(mutex_);
    return ghostText_;
}

CommitTimer::Clock::time_point PunctuationCommitLayer::lastUpdateTime() const {
    std::lock_guard lock(mutex_);
    return lastUpdateTime_;
}

int64_t PunctuationCommitLayer::debounceGeneration() const {
    std::lock_guard lock(mutex_);
    return debounceGeneration_;
}

} // namespace brannowick
