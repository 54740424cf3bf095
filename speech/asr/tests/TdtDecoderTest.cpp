// The greedy decoder on scripted joints: where it starts, how it advances,
// what it records, the token cap, the final flush and what it leaves in the
// caller's state.
#include "speech/asr/ASRError.h"
#include "speech/asr/TdtDecoderV3.h"
#include "speech/asr/testing/FakeAsrKit.h"
#include "speech/foundation/Cancellation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brannowick {
namespace {

using D = testing::ScriptedJoint::Decision;
using ml::MultiArray;

constexpr int kBlank = 8192;
constexpr int kHidden = 16;

D tok(int id, int bin = 1, float p = 0.9f) { return D{id, p, bin}; }
D blk(int bin = 0) { return D{kBlank, 0.9f, bin}; }

ASRConfig configWith(int maxSymbolsPerStep = 10, int maxTokens = 150) {
    TdtConfig tdt;
    tdt.maxSymbolsPerStep = maxSymbolsPerStep;
    tdt.maxTokensPerChunk = maxTokens;
    return ASRConfig().withTdtConfig(tdt).withEncoderHiddenSize(kHidden);
}

struct Rig {
    explicit Rig(std::vector<D> script, D after = blk(), ASRConfig config = configWith())
        : joint(std::move(script), after), decoder(std::move(config)) {}

    TdtHypothesis run(int frames, TdtDecodeArguments args = {}, std::optional<int> actual = std::nullopt) {
        const MultiArray encoder = testing::frameIndexEncoderOutput(frames, kHidden);
        return decoder.decode(encoder, frames, actual.value_or(frames), network, joint, state, args);
    }

    testing::FakePredictionNetwork network;
    testing::ScriptedJoint joint;
    TdtDecoderV3 decoder;
    TdtDecoderState state{2};
};

TdtDecodeArguments notLast() {
    TdtDecodeArguments a;
    a.isLastChunk = false;
    return a;
}

TEST(TdtDecoderV3, StartFrameRules) {
    struct Case {
        std::optional<int> timeJump;
        int context;
        std::optional<int> override;
        int first;
    };
    for (const Case& c : std::vector<Case>{{std::nullopt, 0, std::nullopt, 0},
                                           {std::nullopt, 4, std::nullopt, 4},
                                           {0, 0, std::nullopt, 25},
                                           {3, -5, std::nullopt, 0},
                                           {-2, 10, std::nullopt, 8},
                                           {0, 2, std::nullopt, 2},
                                           {-2, 10, 7, 7}}) {
        Rig rig({});
        rig.state.timeJump = c.timeJump;
        auto args = notLast();
        args.contextFrameAdjustment = c.context;
        args.startFrameOverride = c.override;
        rig.run(40, args);
        ASSERT_FALSE(rig.joint.framesAsked().empty());
        EXPECT_EQ(rig.joint.framesAsked().front(), c.first);
        EXPECT_EQ(rig.state.timeJump, 0); // all blanks of one frame: ends exactly at E
    }
}

TEST(TdtDecoderV3, EarlyExitsLeaveTheStateAlone) {
    Rig rig({tok(5)});
    rig.state.lastToken = 5;
    rig.state.timeJump = 50;
    const auto pastEnd = rig.run(40, notLast());
    EXPECT_TRUE(pastEnd.ySequence.empty());
    EXPECT_FALSE(pastEnd.lastToken);
    EXPECT_EQ(rig.state.lastToken, 5);
    EXPECT_EQ(rig.state.timeJump, 50);
    EXPECT_EQ(rig.joint.predictions.load() + rig.network.predictions.load(), 0);

    Rig tiny({tok(5)});
    const auto hyp = tiny.run(1);
    EXPECT_TRUE(hyp.ySequence.empty());
    EXPECT_TRUE(hyp.decState.has_value());
    EXPECT_EQ(tiny.joint.predictions.load() + tiny.network.predictions.load(), 0);
}

TEST(TdtDecoderV3, BlankDurationsAdvanceWithoutThePredictionNetwork) {
    Rig rig({blk(3), blk(0), blk(2)});
    rig.run(10, notLast());
    EXPECT_EQ(rig.joint.framesAsked(), (std::vector<int>{0, 3, 4, 6, 7, 8, 9}));
    EXPECT_EQ(rig.network.predictions.load(), 1); // priming only
    EXPECT_EQ(rig.network.targets(), std::vector<int>{kBlank});
}

TEST(TdtDecoderV3, SameFrameRuleAndSymbolCap) {
    Rig rig({tok(5, 0), tok(6, 0), tok(7, 1)});
    const auto hyp = rig.run(10, notLast());
    EXPECT_EQ(hyp.ySequence, (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(hyp.timestamps, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(hyp.tokenDurations, (std::vector<int>{0, 1, 1}));
    const auto asked = rig.joint.framesAsked();
    EXPECT_EQ(std::vector<int>(asked.begin(), asked.begin() + 3), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(rig.network.targets(), (std::vector<int>{kBlank, 5, 6, 7}));

    // With two symbols per step, the second token at a frame forces an
    // advance one past its skip.
    Rig capped({tok(9, 0), tok(9, 0)}, blk(), configWith(2));
    const auto hyp2 = capped.run(5, notLast());
    EXPECT_EQ(hyp2.ySequence.size(), 2u);
    const auto frames = capped.joint.framesAsked();
    EXPECT_EQ((std::vector<int>(frames.begin(), frames.begin() + 3)), (std::vector<int>{0, 0, 2}));
}

TEST(TdtDecoderV3, OneSymbolPerStepForcesAdvancesClampedAtTheLastFrame) {
    Rig rig({tok(5, 1)}, blk(), configWith(1));
    rig.run(10, notLast());
    EXPECT_EQ(rig.joint.framesAsked()[1], 2); // skip 1 plus the forced frame

    Rig atEnd({tok(5, 0), tok(6, 0), tok(7, 0)}, blk(), configWith(1));
    auto args = notLast();
    args.startFrameOverride = 2;
    const auto hyp = atEnd.run(3, args);
    EXPECT_EQ(hyp.ySequence, (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(atEnd.joint.framesAsked(), (std::vector<int>{2, 2, 2, 2}));
    EXPECT_EQ(atEnd.state.timeJump, 0);
}

TEST(TdtDecoderV3, TheTokenCapStopsBeforeRecording) {
    std::vector<D> script(151, tok(5, 1));
    Rig rig(script);
    const auto hyp = rig.run(200, notLast());
    EXPECT_EQ(hyp.ySequence.size(), 150u);
    EXPECT_EQ(rig.network.predictions.load(), 151); // priming + 150, none for the 151st
    EXPECT_EQ(rig.state.timeJump, 151 - 200);
    EXPECT_EQ(rig.state.lastToken, 5);
}

TEST(TdtDecoderV3, ATokenWhoseSkipReachesTheEndIsNotRecorded) {
    Rig rig({tok(5, 2)});
    auto args = notLast();
    args.startFrameOverride = 4;
    const auto hyp = rig.run(5, args);
    EXPECT_TRUE(hyp.ySequence.empty());
    EXPECT_EQ(rig.state.timeJump, 1);
    EXPECT_FALSE(rig.state.lastToken);
}

TEST(TdtDecoderV3, FinalFlushOfALastChunk) {
    // Ten blanks end the main loop; five blanks end the flush.
    Rig blanks({});
    const auto quiet = blanks.run(10);
    EXPECT_TRUE(quiet.ySequence.empty());
    EXPECT_EQ(blanks.joint.framesAsked(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 8, 9, 9}));
    EXPECT_FALSE(blanks.state.timeJump);
    EXPECT_FALSE(blanks.state.predictorOutput);

    // Tokens in the flush: recorded at min(L, f) with their own duration, at most ten decisions.
    std::vector<D> script(10, blk());
    for (const D& d : {tok(7, 0), blk(), tok(8, 2)}) script.push_back(d);
    Rig flush(script, tok(9, 1));
    const auto hyp = flush.run(10);
    EXPECT_EQ(flush.joint.answered(), 20);
    ASSERT_EQ(hyp.ySequence.size(), 9u);
    EXPECT_EQ(hyp.ySequence[0], 7);
    EXPECT_EQ(hyp.ySequence[1], 8);
    EXPECT_EQ(hyp.timestamps[0], 9);
    EXPECT_EQ(hyp.tokenDurations[0], 0);
    EXPECT_EQ(hyp.tokenDurations[1], 2);
    EXPECT_EQ(hyp.tokenDurations[2], 1);
    EXPECT_FALSE(flush.state.predictorOutput);
    EXPECT_EQ(flush.state.lastToken, 9);
}

TEST(TdtDecoderV3, PunctuationDropsTheCachedOutput) {
    struct Case {
        int last;
        std::optional<std::set<int>> punctuation;
        bool keepsOutput;
    };
    for (const Case& c : std::vector<Case>{{7956, std::nullopt, false}, {7956, std::set<int>{5}, true}, {5, std::set<int>{5}, false},
                                           {12, std::nullopt, true}}) {
        Rig rig({tok(c.last)});
        auto args = notLast();
        if (c.punctuation) args.punctuationTokenIds = &*c.punctuation;
        rig.run(10, args);
        EXPECT_EQ(rig.state.lastToken, c.last);
        EXPECT_EQ(rig.state.predictorOutput.has_value(), c.keepsOutput) << c.last;
    }
}

TEST(TdtDecoderV3, EmissionStartFrameSuppressesEarlyTokens) {
    Rig rig({tok(1), tok(2), tok(3, 1, 0.5f), tok(4, 1, 0.25f)});
    auto args = notLast();
    args.globalFrameOffset = 100;
    args.emissionStartFrame = 102;
    const auto hyp = rig.run(10, args);
    EXPECT_EQ(hyp.suppressedTokens, (std::vector<int>{1, 2}));
    EXPECT_EQ(hyp.suppressedTimestamps, (std::vector<int>{100, 101}));
    EXPECT_EQ(hyp.ySequence, (std::vector<int>{3, 4}));
    EXPECT_EQ(hyp.timestamps, (std::vector<int>{102, 103}));
    EXPECT_FLOAT_EQ(hyp.score, 0.75f);
    EXPECT_EQ(hyp.lastToken, 4);

    Rig onlySuppressed({tok(1)});
    args.emissionStartFrame = 500;
    const auto early = onlySuppressed.run(10, args);
    EXPECT_TRUE(early.ySequence.empty());
    EXPECT_EQ(early.lastToken, 1);
    EXPECT_EQ(onlySuppressed.state.lastToken, 1);
}

TEST(TdtDecoderV3, ConfidencesAreClampedAndSumToTheScore) {
    Rig rig({tok(1, 1, 1.5f), tok(2, 1, NAN), tok(3, 1, -0.2f), tok(4, 1, 0.4f)});
    const auto hyp = rig.run(10, notLast());
    EXPECT_EQ(hyp.tokenConfidences, (std::vector<float>{1.0f, 0.0f, 0.0f, 0.4f}));
    EXPECT_FLOAT_EQ(hyp.score, 1.4f);
}

TEST(TdtDecoderV3, ContractErrorsAndCancellationKeepTheCarriedPosition) {
    Rig badBin({D{kBlank, 0.9f, 5}});
    badBin.state.lastToken = 3;
    badBin.state.timeJump = 2;
    try {
        badBin.run(10, notLast());
        FAIL();
    } catch (const ASRError& e) {
        EXPECT_EQ(e.message(), "Duration bin index out of range: 5");
    }
    EXPECT_EQ(badBin.state.lastToken, 3);
    EXPECT_EQ(badBin.state.timeJump, 2);

    Rig cancelled({tok(1), tok(2)});
    std::stop_source source;
    auto args = notLast();
    args.stop = source.get_token();
    int asked = 0;
    cancelled.joint.beforePrediction = [&] {
        if (++asked == 2) source.request_stop();
    };
    EXPECT_THROW(cancelled.run(10, args), CancellationError);
    EXPECT_FALSE(cancelled.state.lastToken);
    EXPECT_FALSE(cancelled.state.timeJump);
}

TEST(TdtDecoderV3, StateAdvancesInPlaceAndCarriesIntoTheNextCall) {
    Rig rig({tok(1), tok(2)});
    const MultiArray hidden = rig.state.hiddenState;
    const auto first = rig.run(10, notLast());
    EXPECT_EQ(rig.state.hiddenState.rawData(), hidden.rawData()); // written through the backings
    EXPECT_EQ(hidden.value(0), 3.0);                             // priming + two tokens, each +1
    EXPECT_EQ(first.decState->hiddenState.rawData(), hidden.rawData());
    ASSERT_TRUE(rig.state.predictorOutput);
    // The next call starts from the cached output: no priming, no extra run.
    auto fromStart = notLast();
    fromStart.startFrameOverride = 0;
    rig.run(10, fromStart);
    EXPECT_EQ(rig.network.predictions.load(), 3);
    EXPECT_EQ(rig.state.lastToken, 2);

    // A deep copy has no cached output: the network runs on the last token first.
    Rig copied({});
    TdtDecoderState carried = rig.state.deepCopy();
    copied.state = carried;
    copied.run(10, fromStart);
    EXPECT_EQ(copied.network.targets(), std::vector<int>{2});
    EXPECT_EQ(copied.state.hiddenState.value(0), 4.0);
}

} // namespace
} // namespace brannowick
