#include "speech/asr/vad/VadManager.h"
#include "speech/foundation/DownloadError.h"
#include "speech/foundation/tests/hub/HubTestSupport.h"

#include "TinySileroModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace brannowick;
using brannowick::test::TinySileroOptions;
using brannowick::test::tinySileroProbability;
using brannowick::test::writeTinySileroModel;
namespace fs = std::filesystem;

namespace {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "brannowick-vad-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

std::shared_ptr<const ml::Model> tinyModel(const fs::path& root, const TinySileroOptions& options = {}) {
    return ml::Model::load(writeTinySileroModel(root / VadManager::modelFileName, options), {});
}

std::vector<float> wave(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = 0.02f * static_cast<float>(std::sin(0.01 * static_cast<double>(i))) *
                     static_cast<float>(1 + i / 4096);
    return samples;
}

void expectValues(const std::vector<float>& values, std::size_t count, float expected) {
    ASSERT_EQ(values.size(), count);
    for (float v : values) ASSERT_FLOAT_EQ(v, expected);
}

} // namespace

TEST(VadManager, ProcessesARecordingChunkByChunkCarryingStateAndContext) {
    TempFolder temp;
    VadManager vad(VadConfig::defaultConfig(), tinyModel(temp.path));
    EXPECT_TRUE(vad.isAvailable());
    const auto samples = wave(10000);
    const auto results = vad.process(std::span<const float>(samples));
    ASSERT_EQ(results.size(), 3u);

    // The third chunk holds 1808 samples and 2288 copies of the last one.
    std::vector<float> third(samples.begin() + 8192, samples.end());
    third.resize(4096, samples.back());
    const std::vector<std::vector<float>> chunks = {{samples.begin(), samples.begin() + 4096},
                                                    {samples.begin() + 4096, samples.begin() + 8192}, third};
    std::vector<float> context(64, 0.0f);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(results[k].probability, tinySileroProbability(context, chunks[k]), 1e-6) << "chunk " << k;
        EXPECT_EQ(results[k].isVoiceActive, results[k].probability >= 0.85f);
        EXPECT_GE(results[k].processingTime, 0.0);
        // The states count the chunks: each model call adds one.
        expectValues(results[k].outputState.hiddenState, 128, static_cast<float>(k + 1));
        expectValues(results[k].outputState.cellState, 128, static_cast<float>(k + 1));
        context.assign(chunks[k].end() - 64, chunks[k].end());
        EXPECT_EQ(results[k].outputState.context, context);
    }
    expectValues(results[2].outputState.context, 64, samples.back());
}

TEST(VadManager, CutsALongChunkAndStartsWithoutStateFromTheInitialOne) {
    TempFolder temp;
    VadManager vad(VadConfig::defaultConfig(), tinyModel(temp.path));
    const auto samples = wave(5000);
    const auto result = vad.processChunk(samples);
    EXPECT_EQ(result.outputState.context, std::vector<float>(samples.begin() + 4032, samples.begin() + 4096));
    EXPECT_NEAR(result.probability,
                tinySileroProbability(std::vector<float>(64, 0.0f), std::span(samples).first(4096)), 1e-6);
    const auto fromInitial = vad.processChunk(samples, VadState::initial());
    EXPECT_EQ(fromInitial.probability, result.probability);
    EXPECT_EQ(fromInitial.outputState, result.outputState);

    // An empty chunk is 4096 zeros.
    const auto empty = vad.processChunk({});
    expectValues(empty.outputState.context, 64, 0.0f);
    EXPECT_FLOAT_EQ(empty.probability, 0.5f);
}

TEST(VadManager, AProbabilityEqualToTheThresholdIsVoiceActive) {
    TempFolder temp;
    const auto model = tinyModel(temp.path);
    const auto samples = wave(4096);
    const float p = VadManager(VadConfig::defaultConfig(), model).processChunk(samples).probability;
    VadConfig config;
    config.defaultThreshold = p;
    EXPECT_TRUE(VadManager(config, model).processChunk(samples).isVoiceActive);
    config.defaultThreshold = std::nextafter(p, 2.0f);
    EXPECT_FALSE(VadManager(config, model).processChunk(samples).isVoiceActive);
}

TEST(VadManager, WithoutAModelChunksAreRefusedButEmptyAudioNeedsNone) {
    VadManager vad(VadConfig::defaultConfig(), std::shared_ptr<const ml::Model>{});
    EXPECT_FALSE(vad.isAvailable());
    EXPECT_TRUE(vad.processAudioSamples({}).empty());
    try {
        vad.processChunk(wave(100));
        FAIL();
    } catch (const VadError& e) {
        EXPECT_EQ(e.kind(), VadError::Kind::notInitialized);
        EXPECT_STREQ(e.what(), "VAD system not initialized");
    }
    EXPECT_THROW(vad.processStreamingChunk(wave(100), VadManager::makeStreamState(), VadSegmentationConfig(), false, 0),
                 VadError);
}

TEST(VadManager, FindsOutputsByNameAndRefusesMissingOrShortOnes) {
    struct Case {
        const char* what;
        TinySileroOptions options;
        std::string error; // empty: accepted
    };
    const std::string twice = "Model processing failed: Model processing failed: ";
    const std::vector<Case> cases = {
        {"names with a prefix and a suffix", {40.0f, "model_VAD_OUTPUT_0", "x_new_hidden_state", "new_cell_state_1", false}, ""},
        {"no probability", {40.0f, "speech_probability", "new_hidden_state", "new_cell_state", false}, twice + "No VAD output"},
        {"states shorter than 128", {40.0f, "vad_output", "new_hidden_state", "new_cell_state", true},
         twice + "No new hidden state output"},
        {"no cell state", {40.0f, "vad_output", "new_hidden_state", "cell_next", false}, twice + "No new cell state output"},
    };
    for (const auto& c : cases) {
        TempFolder temp;
        VadManager vad(VadConfig::defaultConfig(), tinyModel(temp.path, c.options));
        const auto samples = wave(4096);
        if (c.error.empty()) {
            const auto result = vad.processChunk(samples);
            EXPECT_NEAR(result.probability, tinySileroProbability(std::vector<float>(64, 0.0f), samples), 1e-6) << c.what;
            expectValues(result.outputState.cellState, 128, 1.0f);
            continue;
        }
        try {
            vad.processChunk(samples);
            ADD_FAILURE() << c.what;
        } catch (const VadError& e) {
            EXPECT_EQ(e.kind(), VadError::Kind::modelProcessingFailed) << c.what;
            EXPECT_EQ(e.what(), c.error) << c.what;
        }
    }
}

TEST(VadManager, TakesPcmBuffersInTheTargetFormatAsTheyAre) {
    TempFolder temp;
    VadManager vad(VadConfig::defaultConfig(), tinyModel(temp.path));
    const auto samples = wave(6000);
    auto buffer = AudioPCMBuffer::make(*AudioFormat::make(16000, 1), 6000);
    ASSERT_TRUE(buffer);
    buffer->setFrameLength(6000);
    std::copy(samples.begin(), samples.end(), buffer->floatChannel(0));
    const auto fromBuffer = vad.process(*buffer);
    const auto fromSamples = vad.process(std::span<const float>(samples));
    ASSERT_EQ(fromBuffer.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(fromBuffer[k].probability, fromSamples[k].probability);

    // Another rate is converted first: 6000 samples at 8 kHz are 12000 at 16 kHz.
    auto slow = AudioPCMBuffer::make(*AudioFormat::make(8000, 1), 6000);
    slow->setFrameLength(6000);
    std::copy(samples.begin(), samples.end(), slow->floatChannel(0));
    EXPECT_EQ(vad.process(*slow).size(), 3u);
}

using brannowick::testing::HubTest;

namespace {
const std::string kSileroRepo = "Tessermond/silero-vad-coreml";
}

TEST_F(HubTest, VadModelIsDownloadedIntoTheModelsFolderAndLoaded) {
    const fs::path made = writeTinySileroModel(temp / "made");
    for (const char* file : {"model.mil", "coremldata.bin"})
        hub().addFile(kSileroRepo, std::string(VadManager::modelFileName) + "/" + file,
                      {brannowick::testing::readFile(made / file)});
    const fs::path base = temp / "base";
    VadManager vad(VadConfig::defaultConfig(), base);
    EXPECT_TRUE(vad.isAvailable());
    EXPECT_TRUE(fs::exists(base / "Models" / "silero-vad" / VadManager::modelFileName / "model.mil"));
    EXPECT_NEAR(vad.processChunk(wave(4096)).probability,
                tinySileroProbability(std::vector<float>(64, 0.0f), wave(4096)), 1e-6);
    EXPECT_TRUE(log->contains("VAD model loaded successfully"));
    EXPECT_TRUE(log->contains("VAD system initialized in "));

    // A second manager finds the cache and asks the hub nothing.
    const auto requests = hub().requests().size();
    VadManager again(VadConfig::defaultConfig(), base);
    EXPECT_EQ(hub().requests().size(), requests);
}

TEST_F(HubTest, VadModelMissingFromTheRepositoryIsTheHubsError) {
    hub().addFile(kSileroRepo, "README.md", {"no model here"});
    try {
        VadManager vad(VadConfig::defaultConfig(), temp / "base");
        FAIL();
    } catch (const VadError& e) {
        FAIL() << e.what();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), std::string("Model file not found: ") + VadManager::modelFileName);
    }
}

TEST_F(HubTest, VadModelMissingOfflineIsTheHubsError) {
    ModelHub::setOfflineMode(true);
    EXPECT_THROW(VadManager(VadConfig::defaultConfig(), temp / "base"), DownloadError);
}
