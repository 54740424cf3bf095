#pragma once
// Splits a streaming recognizer's running text into committed text, which no
// longer changes, and ghost text, the latest hypothesis. Text is committed up
// to its last punctuation mark as soon as it holds one, after a quiet period
// when allowed, or on an end of utterance or a manual commit. Every change is
// returned as a CommitLayerUpdate and passed to the optional callback.
//
//   auto layer = PunctuationCommitLayer::make(1.5, {U'.', U'?', U'!'}, true);
//   layer->setUpdateCallback([](const CommitLayerUpdate& u) { show(u.committedText, u.ghostText); });
//   layer->processText(asr.getPartialTranscript());
//
// Thread-safety: thread-safe; one mutex serialises the operations. The
// callback runs under it (from the calling thread, or the timer's thread for
// a quiet-period commit) and must not call back into the layer.

#include "speech/asr/streaming/CommitTimer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace brannowick {

struct CommitReason {
    enum class Kind { punctuation, debounceTimeout, manualCommit, endOfUtterance };
    Kind kind = Kind::manualCommit;
    char32_t character = 0;  // punctuation only

    static CommitReason punctuation(char32_t c) { return {Kind::punctuation, c}; }
    static CommitReason debounceTimeout() { return {Kind::debounceTimeout, 0}; }
    static CommitReason manualCommit() { return {Kind::manualCommit, 0}; }
    static CommitReason endOfUtterance() { return {Kind::endOfUtterance, 0}; }
    bool operator==(const CommitReason& o) const { return kind == o.kind && (kind != Kind::punctuation || character == o.character); }
};

struct CommitLayerUpdate {
    std::string committedText;
    std::string ghostText;
    std::string totalText;
    std::optional<CommitReason> lastCommitReason;
    CommitTimer::Clock::time_point timestamp;

    // totalText from the two parts: either alone, or committed directly followed by ghost.
    static std::string total(const std::string& committed, const std::string& ghost);
};

class PunctuationCommitLayer : public std::enable_shared_from_this<PunctuationCommitLayer> {
public:
    using UpdateCallback = std::function<void(const CommitLayerUpdate&)>;

    // Throws std::invalid_argument for a negative or non-finite timeout (seconds).
    static std::shared_ptr<PunctuationCommitLayer> make(double debounceTimeout = 1.5,
                                                        std::set<char32_t> punctuationMarks = {U'.', U'?', U'!'},
                                                        bool commitOnTimeout = true,
                                                        std::shared_ptr<CommitTimer> timer = CommitTimer::system());
    ~PunctuationCommitLayer();

    CommitLayerUpdate processText(const std::string& text);
    CommitLayerUpdate commitEndOfUtterance();
    CommitLayerUpdate commitManually();
    void reset();
    void setUpdateCallback(UpdateCallback callback);
    void cancelDebounce();
    void startDebounce();
    // Commits the ghost text with `reason`; nothing when there is none.
    void commit(const CommitReason& reason);

    double debounceTimeout() const noexcept { return debounceTimeout_; }
    bool commitOnTimeout() const noexcept { return commitOnTimeout_; }
    std::string committedText() const;
    std::string ghostText() const;
    CommitTimer::Clock::time_point lastUpdateTime() const;
    int64_t debounceGeneration() const;

private:
    PunctuationCommitLayer(double debounceTimeout, std::set<char32_t> punctuationMarks, bool commitOnTimeout,
                           std::shared_ptr<CommitTimer> timer);
    CommitLayerUpdate commitGhostLocked(const CommitReason& reason);
    CommitLayerUpdate explicitCommit(const CommitReason& reason);
    void cancelDebounceLocked();
    void startDebounceLocked();
    void onTimer(int64_t generation);
    void deliver(const CommitLayerUpdate& update);

    const double debounceTimeout_;
    const std::set<char32_t> punctuationMarks_;
    const bool commitOnTimeout_;
    const std::shared_ptr<CommitTimer> timer_;

    mutable std::mutex mutex_;  // guards everything below
    std::string committedText_;
    std::string ghostText_;
    CommitTimer::Clock::time_point lastUpdateTime_;
    std::shared_ptr<CommitTimer::Handle> debounceTask_;
    int64_t debounceGeneration_ = 0;
    UpdateCallback updateCallback_;
};

} // namespace brannowick
