// The recognizer facade: entries, length limits, the single pass's result,
// long audio through the chunked transcriber, files, progress and lifecycle.
#include "speech/asr/ASRError.h"
#include "speech/asr/AsrTranscript.h"
#include "speech/asr/MLArrayCache.h"
#include "speech/asr/tests/ManagerTestSupport.h"
#include "speech/foundation/ANEMemoryUtils.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace brannowick {
namespace {

using namespace asr_test;

ASRError::Kind kindOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ASRError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no ASRError";
    return ASRError::Kind::modelLoadFailed;
}

TEST(AsrManager, ScriptedTenSecondClipGivesItsTextAndTimings) {
    ::unsetenv("TDT_EMISSION_DELAY_FRAMES");
    for (auto layout : {testing::FakeEncoder::Layout::hiddenFirst, testing::FakeEncoder::Layout::timeFirst}) {
        Rig rig(AsrModelVersion::v3, layout);
        auto models = rig.kit.models;
        models.vocabulary[5] = "\u2581Hel";
        models.vocabulary[6] = "lo";
        models.vocabulary[7] = "\u2581world";
        rig.manager.loadModels(models);
        const auto result = rig.transcribe(clip(125, {{10, 5}, {11, 6}, {30, 7}}));
        EXPECT_EQ(result.text, "Hello world");
        EXPECT_FLOAT_EQ(result.confidence, 0.9f);
        EXPECT_DOUBLE_EQ(result.duration, 10.0);
        EXPECT_GE(result.processingTime, 0.0);
        ASSERT_TRUE(result.tokenTimings);
        const std::vector<TokenTiming> expected{{" Hel", 5, 0.72, 0.8, 0.9f}, {"lo", 6, 0.8, 0.88, 0.9f}, {" world", 7, 2.32, 2.4, 0.9f}};
        ASSERT_EQ(result.tokenTimings->size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ((*result.tokenTimings)[k].token, expected[k].token);
            EXPECT_EQ((*result.tokenTimings)[k].tokenId, expected[k].tokenId);
            EXPECT_NEAR((*result.tokenTimings)[k].startTime, expected[k].startTime, 1e-9);
            EXPECT_NEAR((*result.tokenTimings)[k].endTime, expected[k].endTime, 1e-9);
        }
        EXPECT_FALSE(result.performanceMetrics || result.ctcDetectedTerms || result.ctcAppliedTerms);
        EXPECT_EQ(buildWordTimings(*result.tokenTimings), (std::vector<WordTiming>{{"Hello", 0.72, 0.88}, {"world", 2.32, 2.4}}));
        const nlohmann::json j = result;
        EXPECT_EQ(j["confidence"].get<float>(), result.confidence); // the mean of three 0.9f, as the float says
        EXPECT_EQ(j["tokenTimings"].size(), 3u);
    }
}

TEST(AsrManager, EveryVersionDecodesThroughItsOwnPath) {
    for (auto version : {AsrModelVersion::v2, AsrModelVersion::v3, AsrModelVersion::tdtCtc110m, AsrModelVersion::tdtJa}) {
        Rig rig(version);
        EXPECT_EQ(rig.manager.decoderLayerCount(), decoderLayers(version));
        TdtDecoderState state(rig.manager.decoderLayerCount());
        const auto samples = clip(40, {{4, 12}, {20, 150}});
        const auto result = rig.manager.transcribe(std::span<const float>(samples), state, std::nullopt);
        EXPECT_EQ(result.text, "t12 t150") << versionName(version);
    }
}

TEST(AsrManager, LengthLimitsAndBufferPreparation) {
    Rig rig;
    EXPECT_EQ(kindOf([&] { rig.transcribe(std::vector<float>(4799, 0.2f)); }), ASRError::Kind::invalidAudioData);
    const auto shortest = rig.transcribe(std::vector<float>(4800, 0.0f));
    EXPECT_EQ(shortest.text, "");
    EXPECT_FLOAT_EQ(shortest.confidence, 0.1f);
    EXPECT_DOUBLE_EQ(shortest.duration, 0.3);

    rig.transcribe(std::vector<float>(16000, 0.0f));
    rig.transcribe(std::vector<float>(239500, 0.0f));
    rig.transcribe(std::vector<float>(240000, 0.0f));
    const auto lengths = rig.kit.preprocessor->audioLengths();
    ASSERT_EQ(lengths.size(), 4u);
    EXPECT_EQ(lengths[0], 5120);   // padded up to 4 whole frames
    EXPECT_EQ(lengths[1], 16640);  // 13 whole frames
    EXPECT_EQ(lengths[2], 239500); // the next frame multiple would pass 240000
    EXPECT_EQ(lengths[3], 240000);
    EXPECT_TRUE(rig.chunks->calls().empty());
}

TEST(AsrManager, NothingLoaded) {
    AsrManager manager;
    TdtDecoderState state(2);
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(manager.decoderLayerCount(), 2);
    const std::vector<float> samples(16000, 0.1f);
    EXPECT_EQ(kindOf([&] { manager.transcribe(std::span<const float>(samples), state, std::nullopt); }), ASRError::Kind::notInitialized);
    // Long audio: the progress stream ends with the same error.
    auto stream = manager.transcriptionProgressStream();
    const std::vector<float> longSamples(240001, 0.1f);
    EXPECT_EQ(kindOf([&] { manager.transcribe(std::span<const float>(longSamples), state, std::nullopt); }),
              ASRError::Kind::notInitialized);
    EXPECT_EQ(stream->next(), 0.0);
    EXPECT_THROW(stream->next(), ASRError);
}

TEST(AsrManager, AvailabilityAndLifecycle) {
    auto kit = FakeAsrKit::make(AsrModelVersion::tdtCtc110m);
    AsrManager fused(ASRConfig::defaultConfig(), kit.models);
    EXPECT_TRUE(fused.isAvailable());
    EXPECT_EQ(fused.decoderLayerCount(), 1);
    auto v3 = FakeAsrKit::make(AsrModelVersion::v3);
    v3.models.encoder.reset();
    AsrManager missingEncoder(ASRConfig::defaultConfig(), v3.models);
    EXPECT_FALSE(missingEncoder.isAvailable());

    Rig rig;
    EXPECT_TRUE(rig.manager.isAvailable());
    EXPECT_FALSE(rig.manager.usesMelChunkContext());
    rig.manager.cleanup();
    EXPECT_FALSE(rig.manager.isAvailable());
    EXPECT_EQ(rig.manager.decoderLayerCount(), 2);
    EXPECT_TRUE(rig.manager.usesMelChunkContext());
    EXPECT_FALSE(rig.manager.vocabulary().empty()); // the vocabulary stays
    EXPECT_EQ(kindOf([&] { rig.transcribe(std::vector<float>(16000)); }), ASRError::Kind::notInitialized);

    struct Mel {
        AsrModelVersion version;
        std::optional<bool> forced;
        bool uses;
    };
    for (const Mel& m : std::vector<Mel>{{AsrModelVersion::v2, std::nullopt, true},
                                         {AsrModelVersion::ultra, std::nullopt, false},
                                         {AsrModelVersion::ultra, true, true},
                                         {AsrModelVersion::tdtJa, false, false}}) {
        const ASRConfig config(16000, TdtConfig{}, 1024, 4, true, 480000, m.forced);
        AsrManager manager(config, FakeAsrKit::make(m.version).models);
        EXPECT_EQ(manager.usesMelChunkContext(), m.uses);
    }
}

TEST(AsrManager, PunctuationIdsComeFromTheVocabulary) {
    auto kit = FakeAsrKit::make(AsrModelVersion::v3);
    kit.models.vocabulary[300] = "\u2581.";
    kit.models.vocabulary[301] = "?";
    AsrManager manager(ASRConfig::defaultConfig(), kit.models);
    EXPECT_EQ(manager.punctuationTokenIds(), (std::set<int>{300, 301}));
    const std::vector<int> ids{5, 300};
    EXPECT_EQ(manager.convertTokensToText(ids), "t5 .");
}

TEST(AsrManager, LongAudioGoesToTheChunkedTranscriberWithProgress) {
    Rig rig;
    auto stream = rig.manager.transcriptionProgressStream();
    rig.transcribe(std::vector<float>(240000, 0.0f));
    EXPECT_EQ(stream->tryNext(), 0.0);
    EXPECT_EQ(stream->tryNext(), std::nullopt); // a single pass reports nothing
    EXPECT_FALSE(stream->isFinished());

    const auto result = rig.transcribe(std::vector<float>(240001, 0.0f), Language::german);
    EXPECT_EQ(result.text, "chunked");
    ASSERT_EQ(rig.chunks->calls().size(), 1u);
    const auto call = rig.chunks->calls()[0];
    EXPECT_EQ(call.totalSamples, 240001);
    EXPECT_FALSE(call.diskBacked);
    EXPECT_EQ(call.language, Language::german);
    EXPECT_EQ(call.overlapSeconds, 2.0);
    EXPECT_EQ(call.melContextSamples, 1280);
    EXPECT_EQ(call.noMelWarmupPrefixFrames, 0);
    std::vector<double> seen;
    while (auto f = stream->next()) seen.push_back(*f);
    EXPECT_EQ(seen, (std::vector<double>{0.0, 0.5, 1.0, 1.0}));

    // The next long transcription opens a new stream; an error ends it.
    rig.chunks->fail = [] { throw ASRError::processingFailed("chunk failed"); };
    EXPECT_EQ(kindOf([&] { rig.transcribe(std::vector<float>(300000, 0.0f)); }), ASRError::Kind::processingFailed);
    auto next = rig.manager.transcriptionProgressStream();
    EXPECT_NE(next, stream);

    AsrManager bare(ASRConfig::defaultConfig(), FakeAsrKit::make(AsrModelVersion::v3).models);
    bare.setChunkProcessing(nullptr);
    TdtDecoderState state(2);
    const std::vector<float> longSamples(240001, 0.0f);
    try {
        bare.transcribe(std::span<const float>(longSamples), state, std::nullopt);
        FAIL();
    } catch (const ASRError& e) {
        EXPECT_EQ(e.message(), "Chunked transcription of audio longer than 15 s is not available");
    }
}

TEST(AsrManager, ProgressStreamEndsWithTheErrorOfALongTranscription) {
    Rig rig;
    rig.chunks->fractions = {0.25};
    rig.chunks->fail = [] { throw ASRError::processingFailed("chunk failed"); };
    auto stream = rig.manager.transcriptionProgressStream();
    EXPECT_THROW(rig.transcribe(std::vector<float>(250000)), ASRError);
    EXPECT_EQ(stream->next(), 0.0);
    EXPECT_EQ(stream->next(), 0.25);
    EXPECT_THROW(stream->next(), ASRError);
}

TEST(AsrManager, FilesAreReadInMemoryUpToTheThresholdAndDiskBackedBeyond) {
    TempFolder folder;
    const auto atThreshold = folder.path / "at.wav";
    const auto beyond = folder.path / "beyond.wav";
    writeWav(atThreshold, std::vector<float>(480000, 0.0f));
    writeWav(beyond, std::vector<float>(480001, 0.0f));

    Rig rig;
    rig.manager.transcribe(atThreshold, rig.state, std::nullopt);
    rig.manager.transcribe(beyond, rig.state, std::nullopt);
    auto calls = rig.chunks->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[0].diskBacked);
    EXPECT_EQ(calls[0].totalSamples, 480000);
    EXPECT_TRUE(calls[1].diskBacked);
    EXPECT_EQ(calls[1].totalSamples, 480001);
    EXPECT_FALSE(std::filesystem::exists(calls[1].temporaryFile)); // removed after use

    // The temporary file also goes when the transcription fails.
    rig.chunks->fail = [] { throw ASRError::processingFailed("chunk failed"); };
    EXPECT_THROW(rig.manager.transcribe(beyond, rig.state, std::nullopt), ASRError);
    calls = rig.chunks->calls();
    EXPECT_FALSE(std::filesystem::exists(calls.back().temporaryFile));

    // With streaming off every file is read into memory.
    const ASRConfig noStreaming(16000, TdtConfig{}, 1024, 4, false);
    Rig inMemory(AsrModelVersion::v3, testing::FakeEncoder::Layout::hiddenFirst, false, noStreaming);
    inMemory.manager.transcribe(beyond, inMemory.state, std::nullopt);
    EXPECT_FALSE(inMemory.chunks->calls().at(0).diskBacked);

    // A short file decodes in one pass; the text is the clip's.
    const auto shortFile = folder.path / "short.wav";
    writeWav(shortFile, clip(40, {{3, 42}}));
    EXPECT_EQ(rig.manager.transcribe(shortFile, rig.state, std::nullopt).text, "t42");
    EXPECT_THROW(rig.manager.transcribe(folder.path / "missing.wav", rig.state, std::nullopt), std::exception);
}

TEST(AsrManager, DiskBackedEntryRemovesItsFileForShortAudio) {
    TempFolder folder;
    TempFolder temporaries;
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous ? previous : "";
    ::setenv("TMPDIR", temporaries.path.c_str(), 1);
    const auto shortFile = folder.path / "short.wav";
    writeWav(shortFile, std::vector<float>(4000, 0.1f));
    Rig rig;
    EXPECT_EQ(kindOf([&] { rig.manager.transcribeDiskBacked(shortFile, rig.state, std::nullopt); }), ASRError::Kind::invalidAudioData);
    EXPECT_TRUE(std::filesystem::is_empty(temporaries.path));
    // Short audio that passes the minimum still goes through the chunked transcriber.
    writeWav(shortFile, std::vector<float>(8000, 0.1f));
    EXPECT_EQ(rig.manager.transcribeDiskBacked(shortFile, rig.state, std::nullopt).text, "chunked");
    EXPECT_TRUE(std::filesystem::is_empty(temporaries.path));
    if (previous)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

TEST(AsrManager, BufferInTheTargetFormatIsNotConverted) {
    Rig rig;
    const auto samples = clip(20, {{5, 77}});
    auto buffer = AudioPCMBuffer::make(*AudioFormat::make(16000, 1), static_cast<uint32_t>(samples.size()));
    ASSERT_TRUE(buffer);
    std::copy(samples.begin(), samples.end(), buffer->floatChannel(0));
    buffer->setFrameLength(static_cast<uint32_t>(samples.size()));
    EXPECT_EQ(rig.manager.transcribe(*buffer, rig.state, std::nullopt).text, "t77");
}

namespace {
std::atomic<int> gFullBuffers{0};
std::thread::id gCountedThread;
// Counts model-buffer allocations of the transcribing thread (the pool's
// warm-up tasks allocate on their own threads).
bool countFullBuffers(std::size_t bytes) {
    if (bytes == 240000 * sizeof(float) && std::this_thread::get_id() == gCountedThread) ++gFullBuffers;
    return true;
}
} // namespace

TEST(AsrManager, NoNewModelBufferAfterPreWarm) {
    Rig rig;
    // The manager pre-warms the shared cache in the background; wait for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (MLArrayCache::shared()->spareCount({1, 240000}, ml::MultiArrayDataType::Float32) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_GT(MLArrayCache::shared()->spareCount({1, 240000}, ml::MultiArrayDataType::Float32), 0u);
    gFullBuffers = 0;
    gCountedThread = std::this_thread::get_id();
    ANEMemoryUtils::setAllocationHook(countFullBuffers);
    for (int k = 0; k < 3; ++k) rig.transcribe(clip(30, {{2, 9}}));
    ANEMemoryUtils::setAllocationHook(nullptr);
    EXPECT_EQ(gFullBuffers.load(), 0);
}

TEST(AsrManager, TranscriptionsRaceCleanupSafely) {
    Rig rig;
    const auto samples = clip(30, {{2, 9}});
    std::atomic<bool> done{false};
    std::atomic<int> succeeded{0}, refused{0};
    std::thread worker([&] {
        TdtDecoderState state(2);
        for (int k = 0; k < 30; ++k) {
            try {
                if (rig.manager.transcribe(std::span<const float>(samples), state, std::nullopt).text == "t9") ++succeeded;
            } catch (const ASRError& e) {
                EXPECT_EQ(e.kind(), ASRError::Kind::notInitialized);
                ++refused;
            }
            state = TdtDecoderState(2);
        }
        done = true;
    });
    while (!done) {
        rig.manager.cleanup();
        rig.manager.loadModels(rig.kit.models);
    }
    worker.join();
    EXPECT_EQ(succeeded + refused, 30);
}

} // namespace
} // namespace brannowick
