#include "speech/tts/SynthesisCancelled.h"
#include "speech/tts/inflect/InflectManager.h"
#include "speech/tts/inflect/InflectModelStore.h"
#include "speech/tts/inflect/InflectSynthesizer.h"

#include "speech/foundation/AppLogger.h"
#include "speech/foundation/ModelNames.h"
#include "speech/foundation/platform/MemorySystemLog.h"
#include "speech/tts/inflect/tests/InflectTestModels.h"
#include "speech/tts/chatterbox/SplitMix64.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brannowick;
using namespace rt_test;

namespace {

template <class F>
InflectError inflectError(F f) {
    try {
        f();
    } catch (const InflectError& e) {
        return e;
    }
    ADD_FAILURE() << "no InflectError";
    return InflectError::notInitialized();
}

class InflectTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = std::make_shared<MemorySystemLog>();
        previous = AppLogger::systemLog();
        AppLogger::setSystemLog(log);
        // Nothing here may reach a real hub: a closed loopback port answers instead.
        ::setenv("REGISTRY_URL", "http://127.0.0.1:9", 1);
        folder = writeMicroModels(dir.path());
    }
    void TearDown() override {
        ::unsetenv("REGISTRY_URL");
        AppLogger::setSystemLog(previous);
    }
    std::shared_ptr<InflectModelStore> loadedStore() {
        auto store = std::make_shared<InflectModelStore>(InflectVariant::micro, dir.path(), ml::ComputeUnits::cpuOnly);
        store->loadIfNeeded();
        return store;
    }
    TempDir dir;
    fs::path folder;
    std::shared_ptr<MemorySystemLog> log;
    std::shared_ptr<SystemLog> previous;
};

} // namespace

TEST(InflectModelStore, Buckets) {
    struct Case {
        int64_t frames, bucket;
    } cases[] = {{1, 256}, {256, 256}, {257, 384}, {1025, 2048}, {2048, 2048}};
    for (const auto& c : cases) EXPECT_EQ(InflectModelStore::bucketFor(c.frames), c.bucket) << c.frames;
    const auto e = inflectError([] { InflectModelStore::bucketFor(2049); });
    EXPECT_EQ(e.kind(), InflectError::Kind::durationOverflow);
    EXPECT_STREQ(e.what(), "Predicted duration 2049 frames exceeds the largest bucket (2048); shorten the input chunk.");
    EXPECT_EQ(inflectVariantFromRawValue("nano"), InflectVariant::nano);
    EXPECT_EQ(inflectVariantFromRawValue("Micro"), std::nullopt);
}

TEST_F(InflectTest, StoreLoadsFromTheCacheAndEachBucketOnce) {
    auto store = loadedStore();
    const auto messages = log->messages("InflectResourceDownloader");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "Inflect micro models found in cache at " + folder.string());
    const auto first = store->synthesizer(3);
    EXPECT_EQ(first.second, 256);
    fs::remove_all(folder / "synthesizer_f256.mlmodelc");
    EXPECT_EQ(store->synthesizer(100).first, first.first);  // kept, not read again
    fs::remove_all(folder / "synthesizer_f384.mlmodelc");
    const auto missing = inflectError([&] { store->synthesizer(300); });
    EXPECT_STREQ(missing.what(), "Inflect model file not found: synthesizer_f384.mlmodelc");
    const auto broken = inflectError([&] { store->synthesizer(500); });  // an empty folder stands there
    EXPECT_EQ(broken.kind(), InflectError::Kind::corruptedModel);
    EXPECT_EQ(std::string(broken.what()).rfind("Inflect model synthesizer_f512.mlmodelc failed to load: ", 0), 0u);
    store->unload();
    EXPECT_EQ(inflectError([&] { store->encoder(); }).kind(), InflectError::Kind::notInitialized);
    writeMicroModels(dir.path());  // every file present again: no download
    store->loadIfNeeded();
    EXPECT_NO_THROW(store->encoder());
}

TEST_F(InflectTest, SynthesizerRunsTheEncoderAndOneBucket) {
    InflectSynthesizer synth(loadedStore(), InflectVariant::micro);
    const auto audio = synth.synthesize({0, 40, 0}, 0.0f, 1.0f, 1);
    // Three tokens of 3 frames: 9 frames, 2304 samples, faded over 120 at each end.
    ASSERT_EQ(audio.size(), 2304u);
    EXPECT_EQ(audio.front(), 0.0f);
    EXPECT_EQ(audio.back(), 0.0f);
    // Noise scale 0: the latent is the repeated means (channel 0 holds 0 → the first 256 samples).
    EXPECT_EQ(audio[200], 0.0f);
    EXPECT_EQ(synth.synthesize({0, 40, 0}, 0.5f, 1.0f, 9), synth.synthesize({0, 40, 0}, 0.5f, 1.0f, 9));
    EXPECT_NE(synth.synthesize({0, 40, 0}, 0.5f, 1.0f, 9), synth.synthesize({0, 40, 0}, 0.5f, 1.0f, 10));
    // Speed 2 halves 2.5 frames to 1.25: two frames a token.
    EXPECT_EQ(synth.synthesize({0, 40, 0}, 0.0f, 2.0f, 1).size(), 6u * 256);

    EXPECT_STREQ(inflectError([&] { synth.synthesize({}, 0, 1, 1); }).what(), "Inflect input processing failed: token count 0 out of range (1...512)");
    EXPECT_STREQ(inflectError([&] { synth.synthesize(std::vector<int32_t>(513, 1), 0, 1, 1); }).what(),
                 "Inflect input processing failed: token count 513 out of range (1...512)");
    for (float speed : {0.0f, -1.0f, NAN, INFINITY})
        EXPECT_EQ(inflectError([&] { synth.synthesize({1}, 0, speed, 1); }).kind(), InflectError::Kind::inputProcessingFailed);
}

TEST(InflectSynthesizer, NoiseAndFinishing) {
    InflectSynthesizer::Noise a(0), b(SplitMix64::gamma), c(1);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(a.next(), b.next());
    EXPECT_NE(InflectSynthesizer::Noise(1).next(), InflectSynthesizer::Noise(2).next());
    std::vector<float> three{0.5f, 2.0f, 0.5f};
    InflectSynthesizer::finish(three);
    EXPECT_EQ(three, (std::vector<float>{0.0f, 1.0f, 0.0f}));
    std::vector<float> one{-3.0f};
    InflectSynthesizer::finish(one);
    EXPECT_EQ(one, std::vector<float>{-1.0f});
    std::vector<float> nan(300, NAN), empty;
    InflectSynthesizer::finish(nan);
    EXPECT_EQ(nan[150], -1.0f);
    InflectSynthesizer::finish(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(InflectManager, SymbolsAndPauses) {
    EXPECT_EQ(InflectManager::symbolTable().size(), 178u);
    const auto ids = InflectManager::tokenize("h\u0259\u02C8lo\u028A");
    EXPECT_EQ(ids, (std::vector<int32_t>{50, 83, 156, 54, 57, 135}));
    EXPECT_EQ(InflectManager::intersperseBlanks(ids).size(), 13u);
    EXPECT_EQ(InflectManager::intersperseBlanks({}), std::vector<int32_t>{0});
    EXPECT_EQ(InflectManager::tokenize("a\u0303"), std::vector<int32_t>{43});
    EXPECT_EQ(InflectManager::tokenize("\u0329'"), (std::vector<int32_t>{175, 176}));
    EXPECT_EQ(InflectManager::tokenize("\u1D7B"), std::vector<int32_t>{177});
    struct Case {
        const char* chunk;
        int64_t samples;
    } cases[] = {{"a?", 6720}, {"a! ", 5760}, {"a.\t", 5280}, {"a;", 3840}, {"a:", 3120}, {"a,", 2160}, {"a", 1920}, {"", 1920}};
    for (const auto& c : cases) EXPECT_EQ(InflectManager::pauseSamples(c.chunk), c.samples) << c.chunk;
}

TEST_F(InflectTest, ManagerSpeaksPhonemesWhenTheFrontEndFails) {
    InflectManager manager(InflectVariant::micro, dir.path(), ml::ComputeUnits::cpuOnly, 0.667f, 1.0f,
                           [](const std::optional<std::filesystem::path>&, const std::set<std::string>&) -> StyleTTS2Phonemizer {
                               throw std::runtime_error("lexicon missing");
                           });
    EXPECT_EQ(inflectError([&] { manager.synthesizeIPA("a", 1); }).kind(), InflectError::Kind::notInitialized);
    manager.cleanup();  // never initialised: nothing to do
    manager.initialize();
    EXPECT_TRUE(manager.isAvailable());
    bool warned = false;
    for (const auto& m : log->messages("InflectManager")) warned |= m.rfind("English frontend load failed (", 0) == 0;
    EXPECT_TRUE(warned);

    // Two chunks, the first ending in "?": its audio, 6720 zeros, then the second's.
    // (Digits are outside the table: they make the first chunk long without making its audio long.)
    const std::string first = "a" + std::string(237, '1') + "?", second = "bb";
    const auto one = manager.synthesizeIPA(first, 5);
    const auto two = manager.synthesizeIPA(second, 6);
    const auto both = manager.synthesizeIPA(first + " " + second, 5);
    ASSERT_EQ(both.size(), one.size() + 6720 + two.size());
    EXPECT_TRUE(std::equal(one.begin(), one.end(), both.begin()));
    EXPECT_TRUE(std::equal(two.begin(), two.end(), both.end() - static_cast<std::ptrdiff_t>(two.size())));
    // A first chunk without table symbols gives no audio but still sets the pause.
    const auto digits = manager.synthesizeIPA(std::string(239, '1') + " " + second, 5);
    EXPECT_EQ(digits.size(), 1920 + two.size());
    EXPECT_EQ(inflectError([&] { manager.synthesizeIPA("   ", 1); }).what(), std::string("Inflect input processing failed: no speakable phonemes in input"));
    EXPECT_EQ(inflectError([&] { manager.synthesizeIPA("123", 1); }).what(), std::string("Inflect input processing failed: synthesis produced no audio"));
    std::stop_source source;
    source.request_stop();
    EXPECT_THROW(manager.synthesizeIPA("bb", 1, source.get_token()), SynthesisCancelled);
    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(inflectError([&] { manager.synthesize("ab", 1); }).kind(), InflectError::Kind::notInitialized);
}

TEST(StyleTTS2Phonemizer, LexiconFirstThenModelThenLetters) {
    LexiconAssetCache::Lexicon words{{"hello", {"h", "\u0259", "l", "o\u028A"}}, {"us", {}}};
    LexiconAssetCache::Lexicon caseSensitive{{"US", {"j", "u", "\u025B", "s"}}};
    std::vector<std::string> asked;
    StyleTTS2Phonemizer p(AppLogger("StyleTTS2Phonemizer"), words, caseSensitive, [&](const std::string& w) -> std::optional<std::vector<std::string>> {
        asked.push_back(w);
        if (w == "zorel") return std::vector<std::string>{"z", "\u0254", "\u0279"};
        return std::nullopt;
    });
    EXPECT_EQ(p.phonemize("Hello, US zorel qx!"), "h\u0259lo\u028A, ju\u025Bs z\u0254\u0279 qx!");
    EXPECT_EQ(asked, (std::vector<std::string>{"zorel", "qx"}));
}
