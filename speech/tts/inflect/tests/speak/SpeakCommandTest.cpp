#include "speech/tts/inflect/tests/InflectTestModels.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

using namespace rt_test;

namespace {

struct RunResult {
    int status;
    std::string output;
};

// Runs the tool with a hub address nobody answers on, so nothing leaves the machine.
RunResult runTool(const std::string& arguments) {
    const std::string command = std::string("REGISTRY_URL=http://127.0.0.1:9 '") + BRANNOWICK_TOOL_PATH + "' " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {-1, ""};
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

struct Wav {
    int rate = 0, channels = 0, format = 0;
    std::vector<short> samples;
};

Wav readWav(const fs::path& file) {
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    Wav w;
    if (!f) return w;
    w.rate = info.samplerate;
    w.channels = info.channels;
    w.format = info.format;
    w.samples.resize(static_cast<std::size_t>(info.frames));
    sf_read_short(f, w.samples.data(), info.frames);
    sf_close(f);
    return w;
}

} // namespace

TEST(SpeakCommand, WritesA16BitWavOfThePhonemes) {
    TempDir dir;
    writeMicroModels(dir.path());
    const auto out = dir.path() / "hello.wav";
    const auto run = runTool("speak 'h\u0259lo\u028A' --engine inflect --ipa --seed 3 --model '" + dir.path().string() + "' --out '" + out.string() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Wrote " + out.string() + ": 0.35 s of audio at 24000 Hz (8448 samples)"), std::string::npos) << run.output;
    const auto wav = readWav(out);
    EXPECT_EQ(wav.rate, 24000);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Five symbols and six blanks of three frames each.
    EXPECT_EQ(wav.samples.size(), 11u * 3 * 256);
    EXPECT_FALSE(fs::exists(dir.path() / "hello.wav.tmp"));
}

TEST(SpeakCommand, RefusesWrongInvocations) {
    struct Case {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"speak hi --engine inflect", "--out is required"},
        {"speak hi --out x.wav", "--engine is required"},
        {"speak hi --engine nosuch --out x.wav", "unknown engine \"nosuch\""},
        {"speak hi --engine kokoroAne --out x.wav", "is not available here"},
        {"speak hi --engine inflect --language fr --out x.wav", "--language applies to the chatterbox engine only"},
        {"speak hi --engine chatterbox --ipa --out x.wav", "--ipa applies to the inflect engine only"},
        {"speak hi --engine chatterbox --seed -1 --out x.wav", "--seed needs a whole number"},
    };
    for (const auto& c : cases) {
        const auto run = runTool(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
    }
    // A models root without the engine's files fails without a download.
    TempDir empty;
    const auto missing = runTool("speak hi --engine inflect --ipa --model '" + empty.path().string() + "' --out '" +
                                 (empty.path() / "x.wav").string() + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("Inflect model download failed"), std::string::npos) << missing.output;
}

// Opt-in: BRANNOWICK_TEST_TTS_MODELS names a models root laid out as the TTS
// models folder; every engine whose folder is there speaks one sentence.
TEST(SpeakCommand, RealModelsNamedByTheEnvironment) {
    const char* root = std::getenv("BRANNOWICK_TEST_TTS_MODELS");
    if (!root || !*root) GTEST_SKIP() << "BRANNOWICK_TEST_TTS_MODELS is not set";
    TempDir dir;
    struct Engine {
        const char* name;
        const char* folder;
    } engines[] = {{"chatterbox", "chatterbox-multilingual"}, {"chatterboxNano", "chatterbox-nano"}, {"inflect", "inflect-v2-coreml/micro"}};
    int spoken = 0;
    for (const auto& e : engines) {
        if (!fs::exists(fs::path(root) / e.folder)) continue;
        const auto out = dir.path() / (std::string(e.name) + ".wav");
        const auto run = runTool(std::string("speak 'Hello from Zorel.' --engine ") + e.name + " --model '" + root + "' --out '" + out.string() + "'");
        EXPECT_EQ(run.status, 0) << e.name << "\n" << run.output;
        EXPECT_GT(readWav(out).samples.size(), 24000u / 2) << e.name;
        ++spoken;
    }
    if (spoken == 0) GTEST_SKIP() << "no engine folder under " << root;
}
