// The sliding-window recognizer over a scripted window recognizer: window
// geometry, the two transcript tiers, seam retraction, failures and
// recovery, vocabulary rescoring, the update stream and the lifecycle.
#include "speech/asr/ASRError.h"
#include "speech/asr/AsrTranscript.h"
#include "speech/asr/streaming/SlidingWindowAsrManager.h"
#include "speech/asr/streaming/tests/EouTestSupport.h"

#include <mutex>

namespace brannowick {
namespace {

using namespace eou_test;

// Answers scripted results by call number (then no tokens); tokens read "t<id>".
class ScriptedRecognizer final : public SlidingWindowRecognizer {
public:
    struct Call {
        int64_t samples;
        int frameOffset;
        bool isLast;
        std::vector<int> previousTokens;
    };
    std::map<int, WindowResult> script;
    std::map<int, std::string> failures;  // call -> error text
    std::vector<Call> calls;
    int cleanups = 0;
    int layers = 2;

    WindowResult transcribeWindow(std::span<const float> samples, TdtDecoderState&, const std::vector<int>& previousTokens,
                                  const std::vector<int>&, int windowStartFrame, bool isLastChunk, std::optional<Language>,
                                  std::stop_token) override {
        const int call = static_cast<int>(calls.size());
        calls.push_back({static_cast<int64_t>(samples.size()), windowStartFrame, isLastChunk, previousTokens});
        if (auto f = failures.find(call); f != failures.end()) throw std::runtime_error(f->second);
        if (auto it = script.find(call); it != script.end()) return it->second;
        return {};
    }
    std::string convertTokensToText(std::span<const int> tokens) const override { return AsrTranscript::convertTokensToText(tokens, vocabulary()); }
    std::vector<TokenTiming> buildTokenTimings(std::span<const int> tokens, std::span<const int> frames,
                                               std::span<const float> confidences) const override {
        return AsrTranscript::buildTokenTimings(tokens, frames, confidences, {}, vocabulary());
    }
    float calculateConfidence(int count, bool isEmpty, std::span<const float> confidences) const override {
        return AsrTranscript::calculateConfidence(count, isEmpty, confidences, AppLogger("test"));
    }
    int decoderLayerCount() const override { return layers; }
    int64_t sampleRate() const override { return 16000; }
    void cleanup() override { ++cleanups; }

    static const Vocabulary& vocabulary() {
        static const Vocabulary v = [] {
            Vocabulary out;
            for (int id = 0; id < 100; ++id) out[id] = "\u2581t" + std::to_string(id);
            return out;
        }();
        return v;
    }
};

SlidingWindowRecognizer::WindowResult tokens(std::vector<int> ids, float confidence = 0.95f, int dropped = 0) {
    SlidingWindowRecognizer::WindowResult r;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        r.timestamps.push_back(static_cast<int>(k) * 10);
        r.confidences.push_back(confidence);
    }
    r.tokens = std::move(ids);
    r.droppedPreviousTokens = dropped;
    return r;
}

struct Running {
    explicit Running(SlidingWindowAsrConfig config = SlidingWindowAsrConfig::defaults()) : asr(config) {
        asr.loadModels(recognizer);
        asr.startStreaming(AudioSource::microphone);
    }
    void feed(double seconds) {
        const auto n = static_cast<std::size_t>(seconds * 16000);
        for (std::size_t at = 0; at < n; at += 16000) asr.streamAudio(silence(std::min<std::size_t>(16000, n - at)));
    }
    std::shared_ptr<ScriptedRecognizer> recognizer = std::make_shared<ScriptedRecognizer>();
    SlidingWindowAsrManager asr;
};

TEST(SlidingWindowAsrConfig, PresetsValidationAndErrors) {
    EXPECT_EQ(SlidingWindowAsrConfig::defaults().windowSamples(), 240000);
    EXPECT_EQ(SlidingWindowAsrConfig::streaming().confirmationThreshold, 0.8);
    EXPECT_EQ(SlidingWindowAsrConfig::custom(1.5, 0.7).hypothesisChunkSeconds, 0.75);
    EXPECT_EQ(SlidingWindowAsrConfig::custom(4.0, 0.7).hypothesisChunkSeconds, 1.0);
    EXPECT_NO_THROW(SlidingWindowAsrConfig::defaults().validate());
    SlidingWindowAsrConfig wide = SlidingWindowAsrConfig::defaults();
    wide.rightContextSeconds = 2.0625;
    try {
        wide.validate();
        ADD_FAILURE();
    } catch (const SlidingWindowAsrError& e) {
        EXPECT_EQ(e.kind(), SlidingWindowAsrError::Kind::invalidConfiguration);
        EXPECT_EQ(std::string(e.what()),
                  "Invalid configuration: leftContextSeconds + chunkSeconds + rightContextSeconds = 15.0625s (241000 samples) exceeds "
                  "the model's maximum input of 15.0s (240000 samples at 16 kHz)");
    }
    SlidingWindowAsrConfig negative = SlidingWindowAsrConfig::defaults();
    negative.leftContextSeconds = -1;
    EXPECT_THROW(negative.validate(), SlidingWindowAsrError);
    EXPECT_STREQ(SlidingWindowAsrError::invalidConfiguration("bad").what(), "Invalid configuration: bad");
    EXPECT_STREQ(SlidingWindowAsrError::streamAlreadyExists(AudioSource::system).what(), "A stream already exists for source: system");
    EXPECT_STREQ(SlidingWindowAsrError::modelsNotLoaded().what(), "ASR models have not been loaded");
    EXPECT_EQ(shortestDecimal(11.0), "11.0");
    EXPECT_EQ(shortestDecimal(0.85), "0.85");
}

TEST(SlidingWindowAsrManager, WindowGeometry) {
    struct Case {
        double seconds;
        std::vector<std::tuple<int64_t, int, bool>> windows;  // samples, start frame, last
    };
    const Case cases[] = {
        {30, {{208000, 0, false}, {240000, 144000 / 1280, false}, {208000, 272000 / 1280, true}}},
        {12, {{176000, 0, false}, {192000, 0, true}}},
        {11, {{176000, 0, true}}},
        {5, {{80000, 0, true}}},
    };
    for (const auto& c : cases) {
        Running r;
        r.feed(c.seconds);
        r.asr.finish();
        ASSERT_EQ(r.recognizer->calls.size(), c.windows.size()) << c.seconds;
        for (std::size_t k = 0; k < c.windows.size(); ++k) {
            const auto& [samples, frame, last] = c.windows[k];
            EXPECT_EQ(r.recognizer->calls[k].samples, samples) << c.seconds << " #" << k;
            EXPECT_EQ(r.recognizer->calls[k].frameOffset, frame) << c.seconds << " #" << k;
            EXPECT_EQ(r.recognizer->calls[k].isLast, last) << c.seconds << " #" << k;
        }
    }
}

TEST(SlidingWindowAsrManager, TiersAndFinalText) {
    Running r;
    auto updates = r.asr.transcriptionUpdates();
    r.recognizer->script[0] = tokens({1, 2});
    r.recognizer->script[1] = tokens({3}, 0.5f);
    r.recognizer->script[2] = tokens({4, 5});
    r.feed(30);
    const std::string text = r.asr.finish();
    EXPECT_EQ(text, "t1 t2 t3 t4 t5");
    // Window 1 (13 s, confident) starts the volatile tier; window 2 is not
    // confident; window 3 confirms what came before it.
    EXPECT_EQ(r.asr.confirmedTranscript(), "t1 t2 t3");
    EXPECT_EQ(r.asr.volatileTranscript(), "t4 t5");
    std::vector<SlidingWindowTranscriptionUpdate> seen;
    while (seen.size() < 3)
        if (auto u = updates->next()) seen.push_back(*u);
    EXPECT_TRUE(seen[0].isConfirmed);
    EXPECT_FALSE(seen[1].isConfirmed);
    EXPECT_EQ(seen[2].tokenIds, (std::vector<int64_t>{4, 5}));
    // Without boosting the timings count from the start of the stream.
    EXPECT_NEAR(seen[2].tokenTimings[0].startTime, (272000 / 1280 - 1) * 0.08, 1e-9);  // one frame of emission delay
    EXPECT_FALSE(seen[2].ctcDetectedTerms);
    EXPECT_EQ(seen[2].tokens(), (std::vector<std::string>{" t4", " t5"}));
    // The previous tokens went to each window.
    EXPECT_EQ(r.recognizer->calls[2].previousTokens, (std::vector<int>{1, 2, 3}));
}

TEST(SlidingWindowAsrManager, SeamRetraction) {
    Running r;
    r.recognizer->script[0] = tokens({1, 2, 3}, 0.5f);
    r.recognizer->script[1] = tokens({3, 4}, 0.5f, 1);  // repeats t3: drop one previous token
    r.feed(30);
    r.asr.finish();
    EXPECT_EQ(r.recognizer->calls[1].previousTokens, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(r.asr.volatileTranscript(), "t1 t2 t3 t4");

    Running all;
    all.recognizer->script[0] = tokens({1}, 0.5f);
    all.recognizer->script[1] = tokens({7}, 0.5f, 5);  // dropping everything retracts nothing
    all.feed(30);
    all.asr.finish();
    EXPECT_EQ(all.asr.volatileTranscript(), "t1 t7");
}

TEST(SlidingWindowAsrManager, FailuresAndRecovery) {
    CapturedLog log;
    Running r;
    r.recognizer->failures[0] = "boom";
    r.recognizer->script[1] = tokens({8});
    r.feed(30);
    EXPECT_EQ(r.asr.finish(), "t8");
    EXPECT_EQ(r.asr.failedWindowCount(), 1);
    EXPECT_EQ(r.asr.processedChunks(), 2);
    EXPECT_TRUE(log->contains("Model processing error (window failure #1): Model processing failed: boom"));
    EXPECT_TRUE(log->contains("Successfully reset decoder state during error recovery"));
    EXPECT_TRUE(log->contains("1 window(s) failed during streaming; transcript may be missing segments"));

    Running failing;
    failing.recognizer->failures[0] = "broken";
    failing.feed(5);
    try {
        failing.asr.finish();
        ADD_FAILURE();
    } catch (const SlidingWindowAsrError& e) {
        EXPECT_EQ(e.kind(), SlidingWindowAsrError::Kind::modelProcessingFailed);
    }

    Running quiet;
    EXPECT_EQ(quiet.asr.finish(), "");
    EXPECT_TRUE(log->contains("Final transcription: 0 characters"));
}

class NoRescore final : public VocabularyBoostingSession {
public:
    std::optional<VocabularyRescorer::RescoreOutput> rescore(const std::string&, const std::vector<TokenTiming>& timings,
                                                             std::span<const float> audio) override {
        lastTimings = timings;
        lastSamples = audio.size();
        if (!answer) return std::nullopt;
        return answer;
    }
    std::vector<TokenTiming> lastTimings;
    std::size_t lastSamples = 0;
    std::optional<VocabularyRescorer::RescoreOutput> answer;
    static std::shared_ptr<NoRescore> instance;
    static std::shared_ptr<VocabularyBoostingSession> make(const CustomVocabularyContext&, const CtcModels&, const VocabularyRescorer::Config&) {
        return instance;
    }
};
std::shared_ptr<NoRescore> NoRescore::instance;

TEST(SlidingWindowAsrManager, VocabularyRescoring) {
    CapturedLog log;
    Running r;
    NoRescore::instance = std::make_shared<NoRescore>();
    CustomVocabularyContext ten;
    ten.terms.resize(10);
    r.asr.configureVocabularyBoosting(ten, {}, VocabularyRescorer::Config::defaults(), &NoRescore::make);
    EXPECT_TRUE(log->contains("Vocabulary boosting configured with 10 terms (isLargeVocab: false)"));
    ten.terms.resize(11);
    r.asr.configureVocabularyBoosting(ten, {}, VocabularyRescorer::Config::defaults(), &NoRescore::make);
    EXPECT_TRUE(log->contains("(isLargeVocab: true)"));
    auto updates = r.asr.transcriptionUpdates();
    r.recognizer->script[0] = tokens({1, 2}, 0.5f);
    r.recognizer->script[1] = tokens({3, 4}, 0.5f);
    NoRescore::instance->answer = std::nullopt;
    r.feed(13);
    const auto first = updates->next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, "t1 t2");
    ASSERT_TRUE(first->ctcDetectedTerms);
    EXPECT_TRUE(first->ctcDetectedTerms->empty());
    EXPECT_FALSE(first->ctcAppliedTerms);
    // With boosting the timings are measured from the window's start.
    EXPECT_NEAR(NoRescore::instance->lastTimings[1].startTime, (10 - 1) * 0.08, 1e-9);
    VocabularyRescorer::RescoringResult replaced{"t4", 0.1f, std::string("Kubernetes"), 0.9f, true, "better"};
    NoRescore::instance->answer = VocabularyRescorer::RescoreOutput{"t3 Kubernetes", {replaced}, true, {"Kubernetes"}};
    r.feed(11);
    const auto second = updates->next();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text, "t3 Kubernetes");
    EXPECT_EQ(second->ctcAppliedTerms, std::vector<std::string>{"Kubernetes"});
    NoRescore::instance->answer = std::nullopt;
    EXPECT_EQ(r.asr.finish(), "t1 t2 t3 Kubernetes");  // with boosting: the joined tiers
    NoRescore::instance.reset();
}

TEST(SlidingWindowAsrManager, LastRenderedWord) {
    using R = VocabularyRescorer::RescoringResult;
    EXPECT_FALSE(SlidingWindowAsrManager::lastRenderedWord("", "", {}));
    EXPECT_EQ(SlidingWindowAsrManager::lastRenderedWord("a cube", "a cube", {}), "cube");
    EXPECT_EQ(SlidingWindowAsrManager::lastRenderedWord("a Cube,", "a Kube", {R{"cube", 0, std::string("Kube"), 1, true, ""}}), "Kube");
    EXPECT_EQ(SlidingWindowAsrManager::lastRenderedWord("a cube", "a shown", {R{"cube", 0, std::string(""), 1, true, ""}}), "shown");
    EXPECT_EQ(SlidingWindowAsrManager::appendSegment("", "b"), "b");
    EXPECT_EQ(SlidingWindowAsrManager::appendSegment("a", ""), "a");
    EXPECT_EQ(SlidingWindowAsrManager::appendSegment("a", "b"), "a b");
}

TEST(SlidingWindowAsrManager, LifecycleAndStreams) {
    SlidingWindowAsrManager unloaded(SlidingWindowAsrConfig::defaults());
    EXPECT_THROW(unloaded.startStreaming(AudioSource::system), ASRError);
    SlidingWindowAsrConfig sixteen = SlidingWindowAsrConfig::defaults();
    sixteen.chunkSeconds = 12.0;
    SlidingWindowAsrManager tooWide(sixteen);
    EXPECT_THROW(tooWide.startStreaming(AudioSource::system), SlidingWindowAsrError);

    Running r;
    auto first = r.asr.transcriptionUpdates();
    auto second = r.asr.transcriptionUpdates();
    r.recognizer->script[0] = tokens({1});
    r.feed(5);
    EXPECT_EQ(r.asr.finish(), "t1");
    EXPECT_TRUE(second->next());
    first->close();
    EXPECT_FALSE(first->next());
    // Input has ended: later audio is discarded.
    r.asr.streamAudio(silence(16000 * 20));
    EXPECT_EQ(r.recognizer->calls.size(), 1u);
    r.asr.reset();
    EXPECT_EQ(r.asr.confirmedTranscript(), "");
    EXPECT_EQ(r.asr.processedChunks(), 0);
    r.asr.cleanup();
    EXPECT_EQ(r.recognizer->cleanups, 1);
    EXPECT_THROW(r.asr.startStreaming(AudioSource::microphone), ASRError);

    // A converted buffer (48 kHz stereo) is accepted like a native one.
    Running converted;
    converted.recognizer->script[0] = tokens({2});
    auto stereo = AudioPCMBuffer::make(*AudioFormat::make(48000, 2), 48000);
    stereo->setFrameLength(48000);
    converted.asr.streamAudio(*stereo);
    EXPECT_EQ(converted.asr.finish(), "t2");
    EXPECT_NEAR(static_cast<double>(converted.recognizer->calls[0].samples), 16000.0, 2.0);
}

} // namespace
} // namespace brannowick
