// brannowick-tool vad end to end: the tiny models stand in the models
// folder of a temporary data folder, so nothing is downloaded.
#include "speech/foundation/AudioConverter.h"

#include "TinyFsmnModels.h"
#include "TinySileroModel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int status;
    std::string out;
};

class VadTool : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "brannowick-vad-tool-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        const fs::path models = dir / "data" / "Brannowick" / "Models";
        brannowick::test::writeTinySileroModel(models / "silero-vad" / "silero-vad-unified-256ms-v6.2.1.mlmodelc");
        brannowick::test::writeTinyFsmnPair(models / "fsmn-vad");
        // 0.256 s quiet, 0.512 s of samples of 0.1, 1.032 s quiet (the
        // tiny FSMN preprocessor needs a whole number of 160-sample frames).
        std::vector<float> samples(28800, 0.0f);
        for (std::size_t i = 4096; i < 12288; ++i) samples[i] = i % 2 ? 0.1f : -0.1f;
        const auto wav = brannowick::AudioWAV::data(samples, false, 16000);
        audio = dir / "speech.wav";
        std::ofstream(audio, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()),
                                                     static_cast<std::streamsize>(wav.size()));
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    ToolRun tool(const std::string& arguments) {
        // An unreachable hub: a test must never reach the network.
        const std::string command = "XDG_DATA_HOME='" + (dir / "data").string() +
                                    "' REGISTRY_URL=http://127.0.0.1:9 '" BRANNOWICK_TOOL_PATH "' vad " + arguments +
                                    " 2>/dev/null";
        ToolRun run{0, {}};
        FILE* pipe = ::popen(command.c_str(), "r");
        std::array<char, 4096> buffer{};
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.out.append(buffer.data(), n);
        const int status = ::pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    fs::path dir, audio;
};

} // namespace

TEST_F(VadTool, PrintsSileroRegionsAndStreamEvents) {
    const auto regions = tool("'" + audio.string() + "'");
    ASSERT_EQ(regions.status, 0) << regions.out;
    const auto report = nlohmann::json::parse(regions.out);
    EXPECT_EQ(report["engine"], "silero");
    EXPECT_DOUBLE_EQ(report["durationSeconds"].get<double>(), 1.8);
    ASSERT_EQ(report["segments"].size(), 1u);
    EXPECT_DOUBLE_EQ(report["segments"][0]["start"].get<double>(), 0.156);
    EXPECT_DOUBLE_EQ(report["segments"][0]["end"].get<double>(), 0.868);

    const auto streamed = tool("--stream --engine silero '" + audio.string() + "'");
    ASSERT_EQ(streamed.status, 0) << streamed.out;
    const auto events = nlohmann::json::parse(streamed.out)["events"];
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["kind"], "speechStart");
    EXPECT_EQ(events[0]["sample"], 2496);
    EXPECT_DOUBLE_EQ(events[0]["time"].get<double>(), 0.156);
    EXPECT_EQ(events[1]["kind"], "speechEnd");
    EXPECT_EQ(events[1]["sample"], 13888);
}

TEST_F(VadTool, PrintsFsmnSegmentsInMilliseconds) {
    const auto run = tool("--engine fsmn '" + audio.string() + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto segments = nlohmann::json::parse(run.out)["segments"];
    ASSERT_EQ(segments.size(), 1u);
    // Speech frames 26-76: opens at frame 40 (start frame 5), turns to
    // silence at frame 81 and ends 80 frames later, 70 frames back.
    EXPECT_EQ(segments[0]["startMs"], 50);
    EXPECT_EQ(segments[0]["endMs"], 900);
}

TEST_F(VadTool, RefusesWrongInvocations) {
    for (const std::string args : {"", "--engine whisper x.wav", "--stream --engine fsmn x.wav", "a.wav b.wav"})
        EXPECT_EQ(tool(args).status, 2) << args;
    EXPECT_EQ(tool("'" + (dir / "missing.wav").string() + "'").status, 1);
}
