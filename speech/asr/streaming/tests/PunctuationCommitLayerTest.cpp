// The punctuation commit layer with a manual clock: commits at marks,
// quiet-period commits that a newer call outdates, explicit commits, reset,
// and the real timer once.
#include "speech/asr/streaming/PunctuationCommitLayer.h"
#include "speech/asr/streaming/testing/ManualCommitTimer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <condition_variable>

namespace brannowick {
namespace {

using namespace std::chrono_literals;
using testing::ManualCommitTimer;

struct Fixture {
    explicit Fixture(bool commitOnTimeout = true) : layer(PunctuationCommitLayer::make(1.0, {U'.', U'?', U'!'}, commitOnTimeout, timer)) {
        layer->setUpdateCallback([this](const CommitLayerUpdate& u) { updates.push_back(u); });
    }
    std::shared_ptr<ManualCommitTimer> timer = std::make_shared<ManualCommitTimer>();
    std::shared_ptr<PunctuationCommitLayer> layer;
    std::vector<CommitLayerUpdate> updates;
};

TEST(PunctuationCommitLayer, CommitsUpToTheLastMark) {
    Fixture f;
    struct Step {
        std::string text, committed, ghost, total;
        std::optional<CommitReason> reason;
    };
    const Step steps[] = {
        {"Hello world. How", "Hello world. ", "How", "Hello world. How", CommitReason::punctuation(U'.')},
        {"are you? Fine", "Hello world. are you? ", "Fine", "Hello world. are you? Fine", CommitReason::punctuation(U'?')},
        {"Okay.  ", "Hello world. are you? Okay.  ", "", "Hello world. are you? Okay.  ", CommitReason::punctuation(U'.')},
        {"3.5 kg", "Hello world. are you? Okay.  3. ", "5 kg", "Hello world. are you? Okay.  3. 5 kg", CommitReason::punctuation(U'.')},
        {"no mark", "Hello world. are you? Okay.  3. ", "no mark", "Hello world. are you? Okay.  3. no mark", std::nullopt},
    };
    for (const auto& s : steps) {
        const auto u = f.layer->processText(s.text);
        EXPECT_EQ(u.committedText, s.committed) << s.text;
        EXPECT_EQ(u.ghostText, s.ghost) << s.text;
        EXPECT_EQ(u.totalText, s.total) << s.text;
        EXPECT_EQ(u.lastCommitReason, s.reason) << s.text;
    }
    EXPECT_EQ(f.updates.size(), 5u);
    EXPECT_NE(CommitReason::punctuation(U'.'), CommitReason::punctuation(U'?'));
}

TEST(PunctuationCommitLayer, QuietPeriodCommitsTheGhost) {
    Fixture f;
    f.layer->processText("Done. tail");  // a mark: no quiet period
    EXPECT_EQ(f.timer->pending(), 0);
    f.layer->processText("waiting text");
    EXPECT_EQ(f.timer->pending(), 1);
    f.timer->advance(999ms);
    EXPECT_EQ(f.updates.size(), 2u);
    f.timer->advance(1ms);
    ASSERT_EQ(f.updates.size(), 3u);
    EXPECT_EQ(f.updates.back().committedText, "Done. waiting text");
    EXPECT_EQ(f.updates.back().ghostText, "");
    EXPECT_EQ(f.updates.back().lastCommitReason, CommitReason::debounceTimeout());
}

TEST(PunctuationCommitLayer, ANewerCallOutdatesTheQuietPeriod) {
    Fixture f;
    f.layer->processText("first");
    f.timer->advance(600ms);
    f.layer->processText("first second");
    f.timer->advance(600ms);  // the first period would have ended here
    EXPECT_EQ(f.updates.size(), 2u);
    EXPECT_EQ(f.layer->ghostText(), "first second");
    f.timer->advance(400ms);
    EXPECT_EQ(f.layer->committedText(), "first second");

    // A timer whose generation moved on does nothing even if it fires.
    Fixture late;
    late.layer->processText("abc");
    const int64_t generation = late.layer->debounceGeneration();
    late.layer->cancelDebounce();
    EXPECT_GT(late.layer->debounceGeneration(), generation);
    late.timer->advance(5s);
    EXPECT_EQ(late.layer->ghostText(), "abc");
}

TEST(PunctuationCommitLayer, NoCommitOnTimeoutWhenNotAllowed) {
    Fixture f(false);
    f.layer->processText("ghost");
    f.timer->advance(10s);
    EXPECT_EQ(f.updates.size(), 1u);
    EXPECT_EQ(f.layer->ghostText(), "ghost");
}

TEST(PunctuationCommitLayer, ExplicitCommitsAndReset) {
    Fixture f;
    f.layer->processText("Start. abc");
    f.layer->commit(CommitReason::manualCommit());  // committed ends in a space: no extra one
    EXPECT_EQ(f.layer->committedText(), "Start. abc");
    f.layer->processText("def");
    const auto manual = f.layer->commitManually();
    EXPECT_EQ(manual.committedText, "Start. abc def");
    EXPECT_EQ(manual.lastCommitReason, CommitReason::manualCommit());
    const auto empty = f.layer->commitEndOfUtterance();
    EXPECT_EQ(empty.committedText, "Start. abc def");
    EXPECT_EQ(empty.ghostText, "");
    EXPECT_EQ(empty.lastCommitReason, CommitReason::endOfUtterance());
    const std::size_t before = f.updates.size();
    f.layer->commit(CommitReason::manualCommit());  // no ghost: nothing
    EXPECT_EQ(f.updates.size(), before);

    f.layer->processText("pending");
    f.timer->advance(100ms);
    f.layer->reset();
    const auto& last = f.updates.back();
    EXPECT_EQ(last.committedText, "");
    EXPECT_EQ(last.ghostText, "");
    EXPECT_EQ(last.totalText, "");
    EXPECT_FALSE(last.lastCommitReason);
    EXPECT_EQ(f.layer->lastUpdateTime(), f.timer->now());
    f.timer->advance(5s);
    EXPECT_EQ(f.layer->committedText(), "");
}

TEST(PunctuationCommitLayer, RefusesBadTimeouts) {
    for (double bad : {-0.1, std::nan(""), std::numeric_limits<double>::infinity()}) EXPECT_THROW(PunctuationCommitLayer::make(bad), std::invalid_argument) << bad;
    EXPECT_NO_THROW(PunctuationCommitLayer::make(0.0));
}

TEST(PunctuationCommitLayer, ReleasedLayerIgnoresItsTimer) {
    auto timer = std::make_shared<ManualCommitTimer>();
    int calls = 0;
    {
        auto layer = PunctuationCommitLayer::make(1.0, {U'.'}, true, timer);
        layer->setUpdateCallback([&](const CommitLayerUpdate&) { ++calls; });
        layer->processText("text");
    }
    timer->advance(2s);
    EXPECT_EQ(calls, 1);
}

TEST(PunctuationCommitLayer, RealTimerCommitsOnItsOwnThread) {
    auto layer = PunctuationCommitLayer::make(0.01);
    std::mutex mutex;
    std::condition_variable done;
    std::optional<CommitLayerUpdate> committed;
    layer->setUpdateCallback([&](const CommitLayerUpdate& u) {
        if (u.lastCommitReason != CommitReason::debounceTimeout()) return;
        std::lock_guard lock(mutex);
        committed = u;
        done.notify_all();
    });
    layer->processText("quiet");
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, 30s, [&] { return committed.has_value(); }));
    EXPECT_EQ(committed->committedText, "quiet");
}

} // namespace
} // namespace brannowick
