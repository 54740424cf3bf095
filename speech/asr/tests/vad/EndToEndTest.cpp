// Two spoken sentences (espeak-ng) trimmed, padded with silence and joined
// with sox into one recording of speech and pauses, through the Silero
// detector on the tiny model, in one pass and streamed: the regions must lie
// within one chunk (plus the padding) of where the script put the speech.
// With BRANNOWICK_TEST_MODELS_DIR naming a folder that holds the real
// compiled model, the same recording also runs through it.
#include "speech/asr/vad/VadManager.h"

#include "TinySileroModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace brannowick;
namespace fs = std::filesystem;

namespace {

bool onPath(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

constexpr double kChunk = 4096.0 / 16000.0; // seconds
constexpr double kPadding = 0.1;            // seconds, the default

struct Span {
    double start, end;
};

class SpokenRecording : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onPath("espeak-ng") || !onPath("sox")) GTEST_SKIP() << "espeak-ng and sox are needed (scripts/setup installs them)";
        std::string pattern = (fs::temp_directory_path() / "brannowick-vad-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        const char* lines[] = {"The quarterly numbers look better than we expected this time.",
                               "Let us meet on Monday and go through every line together."};
        // Leading silence, each sentence followed by its pause.
        const double pauses[] = {1.5, 1.5};
        double at = 1.0;
        std::string parts;
        for (int k = 0; k < 2; ++k) {
            const std::string raw = (dir / ("raw" + std::to_string(k) + ".wav")).string();
            const std::string trimmed = (dir / ("line" + std::to_string(k) + ".wav")).string();
            run("espeak-ng -w '" + raw + "' '" + lines[k] + "'");
            // 16 kHz mono, silence trimmed at both ends so the script knows where speech is.
            run("sox '" + raw + "' -r 16000 -c 1 -b 16 '" + trimmed +
                "' silence 1 0.02 1% reverse silence 1 0.02 1% reverse");
            const double length = durationOf(trimmed);
            script.push_back({at, at + length});
            const std::string padded = (dir / ("padded" + std::to_string(k) + ".wav")).string();
            run("sox '" + trimmed + "' '" + padded + "' pad " + (k == 0 ? "1.0" : "0") + " " + std::to_string(pauses[k]));
            parts += " '" + padded + "'";
            at += length + pauses[k];
        }
        recording = dir / "recording.wav";
        run("sox" + parts + " '" + recording.string() + "'");
        model = ml::Model::load(
            brannowick::test::writeTinySileroModel(dir / VadManager::modelFileName, {100.0f}), {});
    }

    void TearDown() override {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }

    static double durationOf(const std::string& file) {
        const auto samples = AudioConverter().resampleAudioFile(file);
        return static_cast<double>(samples.size()) / 16000.0;
    }

    // Each region starts at most one chunk and the padding before its
    // sentence, and no later than one chunk after; ends likewise around it.
    void expectMatchesScript(const std::vector<Span>& regions, const std::string& what) {
        ASSERT_EQ(regions.size(), script.size()) << what;
        for (const auto& r : regions) ASSERT_LT(r.start, r.end) << what;
        for (std::size_t k = 0; k < regions.size(); ++k) {
            EXPECT_GE(regions[k].start, script[k].start - kPadding - kChunk) << what << " sentence " << k;
            EXPECT_LE(regions[k].start, script[k].start + kChunk) << what << " sentence " << k;
            EXPECT_GE(regions[k].end, script[k].end - kChunk) << what << " sentence " << k;
            EXPECT_LE(regions[k].end, script[k].end + kPadding + kChunk) << what << " sentence " << k;
        }
    }

    std::vector<Span> onePass(VadManager& vad) {
        const auto results = vad.process(recording);
        const auto total = static_cast<int64_t>(AudioConverter().resampleAudioFile(recording).size());
        std::vector<Span> regions;
        for (const auto& s : vad.segmentSpeech(results, total, VadSegmentationConfig()))
            regions.push_back({s.startTime, s.endTime});
        return regions;
    }

    std::vector<Span> streamed(VadManager& vad) {
        const auto samples = AudioConverter().resampleAudioFile(recording);
        auto state = VadManager::makeStreamState();
        std::vector<Span> regions;
        for (std::size_t from = 0; from < samples.size(); from += 4096) {
            const auto piece = std::span(samples).subspan(from, std::min<std::size_t>(4096, samples.size() - from));
            const auto step = vad.processStreamingChunk(piece, state, VadSegmentationConfig(), true, 3);
            state = step.state;
            if (!step.event) continue;
            if (step.event->isStart()) regions.push_back({*step.event->time, -1});
            else if (!regions.empty()) regions.back().end = *step.event->time;
        }
        return regions; // the last pause is long enough for every region to end
    }

    fs::path dir;
    fs::path recording;
    std::vector<Span> script;
    std::shared_ptr<const ml::Model> model;
};

} // namespace

TEST_F(SpokenRecording, TinyModelFindsEachSentenceInOnePassAndStreamed) {
    VadManager vad(VadConfig::defaultConfig(), model);
    expectMatchesScript(onePass(vad), "one pass");
    expectMatchesScript(streamed(vad), "streamed");
}

TEST_F(SpokenRecording, RealModelFindsTheSameRegions) {
    const char* root = std::getenv("BRANNOWICK_TEST_MODELS_DIR");
    if (!root || !*root) GTEST_SKIP() << "set BRANNOWICK_TEST_MODELS_DIR to a folder holding " << VadManager::modelFileName;
    fs::path folder = fs::path(root) / VadManager::modelFileName;
    if (!fs::exists(folder)) folder = fs::path(root) / "silero-vad" / VadManager::modelFileName;
    if (!fs::exists(folder)) GTEST_SKIP() << "no " << VadManager::modelFileName << " in " << root;
    VadManager vad(VadConfig::defaultConfig(), ml::Model::load(folder, {}));
    expectMatchesScript(onePass(vad), "one pass");
    expectMatchesScript(streamed(vad), "streamed");
}
