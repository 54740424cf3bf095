// Long recordings end to end on the fake model kit: chunking, the worker
// pool, the seam repair, the dual-decode pass, progress and cancellation.
#include "speech/asr/ASRError.h"
#include "speech/asr/tests/ManagerTestSupport.h"
#include "speech/asr/tests/chunking/ChunkTestSupport.h"
#include "speech/foundation/Cancellation.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace brannowick::chunk_test {
namespace {

using Clock = std::chrono::steady_clock;

// 40 s: a token every 5 frames and two short pauses (quiet points for the v3
// planner); when asked, a third pause and 1.6 s of trailing silence, so that
// the last chunk is trimmed to the end of speech.
std::vector<FrameSpec> fortySecondScript(bool trailingSilence) {
    std::vector<FrameSpec> s(500, fake::blank());
    // No token in the last frames: the decoder's end-of-recording flush
    // looks at the last frames again.
    for (int f = 2; f < 490; f += 5) s[static_cast<std::size_t>(f)] = fake::token(1 + (f / 5) % 150);
    for (int f : {150, 151, 152, 153, 154, 310, 311, 312, 313, 314}) s[static_cast<std::size_t>(f)] = fake::silence();
    if (trailingSilence) {
        for (int f = 440; f < 445; ++f) s[static_cast<std::size_t>(f)] = fake::silence();
        for (int f = 480; f < 500; ++f) s[static_cast<std::size_t>(f)] = fake::silence();
    }
    return s;
}

struct Outcome {
    ASRResult result;
    std::vector<std::pair<int64_t, int64_t>> reads;
};

Outcome transcribe(AsrModels models, const ASRConfig& config, const std::vector<float>& audio) {
    AsrManager manager(config, std::move(models));
    RecordingSource source(audio);
    ChunkProcessor processor(source, source.sampleCount());
    Outcome run;
    run.result = processor.process(manager, Clock::now(), {}, std::nullopt);
    run.reads = source.reads();
    return run;
}

TEST(ChunkedTranscription, ReproducesAFortySecondScriptAtAnyConcurrency) {
    struct Case {
        AsrModelVersion version;
        bool trailingSilence;
    };
    for (const Case c : {Case{AsrModelVersion::v2, false}, Case{AsrModelVersion::v3, true}}) {
        SCOPED_TRACE(std::string(versionName(c.version)));
        const auto script = fortySecondScript(c.trailingSilence);
        const auto audio = fake::makeAudio(script);
        const auto kit = FakeAsrKit::make(c.version);
        const Seen wanted = seenOf(expectedOf(script), kit.models.vocabulary);

        const Outcome one = transcribe(kit.models, configWith(1), audio);
        const Outcome four = transcribe(FakeAsrKit::make(c.version).models, configWith(4), audio);
        EXPECT_EQ(seenOf(one.result), wanted);
        EXPECT_EQ(seenOf(four.result), wanted);
        EXPECT_DOUBLE_EQ(one.result.duration, 40.0);
        EXPECT_GT(one.result.confidence, 0.8f);

        // Every read stays inside the recording and within one model pass.
        for (const auto& [start, count] : four.reads) {
            EXPECT_GE(start, 0);
            EXPECT_LE(start + count, static_cast<int64_t>(audio.size()));
            EXPECT_LE(count, 240000);
        }
        if (c.version == AsrModelVersion::v3) {
            // Quiet points: chunks begin in the pauses; the last one (planned
            // at frame 441) reads whole frames before its start instead of the
            // trailing silence and stops where the speech ends (frame 480).
            std::vector<std::pair<int64_t, int64_t>> chunkReads;
            for (const auto& read : one.reads) {
                if (read.second > 100000 && read.first == 0 && !chunkReads.empty()) break; // the seam repair's level scan
                if (read.second > 100000) chunkReads.push_back(read);
            }
            EXPECT_EQ(chunkReads, (std::vector<std::pair<int64_t, int64_t>>{
                                      {0, 239360}, {151 * 1280, 239360}, {311 * 1280, 239360}, {293 * 1280, 187 * 1280}}));
        }
    }
}

TEST(ChunkedTranscription, FiveHundredThousandSampleGridPlanReportsTwoFractions) {
    const auto kit = FakeAsrKit::make(AsrModelVersion::v2);
    AsrManager manager(configWith(4, false), kit.models);
    RecordingSource source(std::vector<float>(500000, 0.0f));
    ChunkProcessor processor(source, 500000);
    std::vector<double> fractions;
    processor.process(manager, Clock::now(), [&](double f) { fractions.push_back(f); }, std::nullopt);
    EXPECT_EQ(source.reads(), (std::vector<std::pair<int64_t, int64_t>>{{0, 239360}, {207360, 239360}, {414720, 85280}}));
    EXPECT_EQ(fractions, (std::vector<double>{239360.0 / 500000.0, 446720.0 / 500000.0}));
}

TEST(ChunkedTranscription, SeamRepairRestoresWordsADeafEncoderLosesAtTheSeams) {
    // Tokens every 5 frames; the last 50 frames of every window are deaf, so
    // each seam loses about 25 frames of words. The recording ends in blanks.
    std::vector<FrameSpec> script(500, fake::blank());
    for (int f = 2; f < 440; f += 5) script[static_cast<std::size_t>(f)] = fake::token(1 + (f / 5) % 150);
    const auto audio = fake::makeAudio(script);
    const Expected expected = expectedOf(script);

    for (const bool repair : {false, true}) {
        SCOPED_TRACE(repair ? "repair on" : "repair off");
        CapturedLog log;
        auto kit = FakeAsrKit::make(AsrModelVersion::v2);
        kit.models.preprocessor = std::make_shared<DeafPreprocessor>(kit.models.preprocessor, 50);
        const Outcome run = transcribe(kit.models, configWith(2, std::nullopt, false, repair), audio);
        const Seen seen = seenOf(run.result);
        if (repair) {
            EXPECT_EQ(seen, seenOf(expected, kit.models.vocabulary));
            // The first seam: chunk 0 hears up to frame 132, chunk 1 from 162.
            EXPECT_TRUE(log.contains("Seam-gap repair: recovered 5 tokens in 10.64s\u201312.96s gap"));
        } else {
            EXPECT_LT(seen.ids.size() + 6, expected.ids.size());
            EXPECT_FALSE(log.contains("Seam-gap repair"));
        }
    }
}

TEST(ChunkedTranscription, DualDecodePicksTheGridWhenItHearsMoreAndAgrees) {
    // Pauses 46 frames before each grid point draw the quiet-point plan (A)
    // early; dense speech right after each grid point gives the grid's
    // chunks (C) more tokens that A's reproduce.
    std::vector<FrameSpec> script(560, fake::blank());
    for (int f = 2; f < 560; f += 5) script[static_cast<std::size_t>(f)] = fake::token(1 + (f / 5) % 150);
    for (int g : {162, 324, 486}) {
        for (int f = g; f < g + 25; ++f) script[static_cast<std::size_t>(f)] = fake::token(151 + (f - g));
        for (int f = g - 47; f < g - 42; ++f) script[static_cast<std::size_t>(f)] = fake::silence();
    }
    const auto kit = FakeAsrKit::make(AsrModelVersion::v3);
    CapturedLog log;
    const Outcome run = transcribe(kit.models, configWith(4, std::nullopt, true), fake::makeAudio(script));
    EXPECT_TRUE(log.contains(" -> C")) << [&] {
        std::string all;
        for (const auto& m : log.log->messages("ChunkProcessor")) all += m + "\n";
        return all;
    }();
    EXPECT_EQ(seenOf(run.result), seenOf(expectedOf(script), kit.models.vocabulary));
}

TEST(ChunkedTranscription, AtMostPoolSizeDecodesRunAtOnce) {
    for (const int concurrency : {1, 4}) {
        auto kit = FakeAsrKit::make(AsrModelVersion::v2);
        std::atomic<int> running{0}, most{0};
        kit.preprocessor->beforePrediction = [&] {
            const int now = ++running;
            for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            --running;
        };
        transcribe(kit.models, configWith(concurrency, std::nullopt, false, false), std::vector<float>(16000 * 90, 0.0f));
        if (concurrency == 1)
            EXPECT_EQ(most.load(), 1);
        else
            EXPECT_GE(most.load(), 2);
        EXPECT_LE(most.load(), concurrency);
    }
}

// Passes the manager's progress on, and stops the transcription at the first fraction.
class StopOnProgress final : public ChunkProcessing {
public:
    explicit StopOnProgress(std::stop_source& source) : source_(source) {}
    ASRResult process(const ChunkProcessorRequest& request, AsrManager& manager, Clock::time_point startTime,
                      std::optional<Language> language, const std::function<void(double)>& progress, std::stop_token stop) override {
        return PooledChunkProcessing().process(request, manager, startTime, language,
                                               [&](double f) {
                                                   progress(f);
                                                   source_.request_stop();
                                               },
                                               std::move(stop));
    }

private:
    std::stop_source& source_;
};

TEST(ChunkedTranscription, CancellingFromTheProgressHandlerEndsTheStreamWithTheError) {
    const auto kit = FakeAsrKit::make(AsrModelVersion::v3);
    AsrManager manager(configWith(4), kit.models);
    std::stop_source source;
    manager.setChunkProcessing(std::make_shared<StopOnProgress>(source));
    auto stream = manager.transcriptionProgressStream();
    TdtDecoderState state(2);
    const auto audio = fake::makeAudio(fortySecondScript(false));
    EXPECT_THROW(manager.transcribe(std::span<const float>(audio), state, std::nullopt, source.get_token()), CancellationError);
    EXPECT_EQ(stream->next(), 0.0);
    EXPECT_GT(stream->next().value_or(0), 0.0);
    EXPECT_THROW(stream->next(), CancellationError);
}

TEST(ChunkedTranscription, ReadAndDecodeErrorsEndTheTranscription) {
    const auto kit = FakeAsrKit::make(AsrModelVersion::v2);
    AsrManager manager(configWith(4), kit.models);
    RecordingSource source(fake::makeAudio(fortySecondScript(false)));
    ChunkProcessor processor(source, source.sampleCount());
    source.fail = true;
    EXPECT_THROW(processor.process(manager, Clock::now(), {}, std::nullopt), std::runtime_error);

    source.fail = false;
    std::atomic<int> calls{0};
    kit.preprocessor->beforePrediction = [&] {
        if (++calls == 2) throw ASRError::processingFailed("model broke");
    };
    try {
        processor.process(manager, Clock::now(), {}, std::nullopt);
        FAIL();
    } catch (const ASRError& e) {
        EXPECT_EQ(e.message(), "model broke");
    }
}

TEST(ChunkedTranscription, OutOfRangeSettingsAreRefusedByName) {
    const auto kit = FakeAsrKit::make(AsrModelVersion::v3);
    AsrManager manager(configWith(1), kit.models);
    RecordingSource source(std::vector<float>(300000, 0.0f));
    struct Case {
        double overlap;
        int warmupFrames;
        std::string message;
    };
    for (const Case& c : {Case{std::numeric_limits<double>::infinity(), 0, "overlapSeconds x 16000 is out of range"},
                          Case{std::nan(""), 0, "overlapSeconds x 16000 is out of range"},
                          Case{1e300, 0, "overlapSeconds x 16000 is out of range"},
                          Case{2.0, 1 << 30, "noMelWarmupPrefixFrames 1073741824 is out of range"},
                          Case{2.0, -1, "noMelWarmupPrefixFrames -1 is out of range"}}) {
        ChunkProcessor processor(source, 300000, c.overlap, 1280, c.warmupFrames);
        try {
            processor.process(manager, Clock::now(), {}, std::nullopt);
            ADD_FAILURE() << c.message;
        } catch (const ASRError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    ChunkProcessor wideOverlap(source, 300000, 1e300);
    EXPECT_THROW(wideOverlap.assembleWords({{1, 0, 0.9f, 1}, {2, 1, 0.9f, 1}}, kit.models.vocabulary), ASRError);
}

TEST(ChunkedTranscription, TheManagerChunksLongAudioAndDiskBackedFiles) {
    const auto kit = FakeAsrKit::make(AsrModelVersion::v2);
    AsrManager manager(configWith(4), kit.models);
    const auto script = fortySecondScript(false);
    const auto audio = fake::makeAudio(script);
    TdtDecoderState state(2);
    const Seen wanted = seenOf(expectedOf(script), kit.models.vocabulary);
    EXPECT_EQ(seenOf(manager.transcribe(std::span<const float>(audio), state, std::nullopt)), wanted);

    // A 40 s file goes the disk-backed way (over the streaming threshold).
    asr_test::TempFolder folder;
    asr_test::writeWav(folder.path / "talk.wav", audio);
    EXPECT_EQ(seenOf(manager.transcribe(folder.path / "talk.wav", state, std::nullopt)), wanted);
}

} // namespace
} // namespace brannowick::chunk_test
