#include "speech/asr/ASRError.h"
#include "speech/asr/vad/FsmnVadManager.h"
#include "speech/foundation/ml/Float16.h"
#include "speech/foundation/ml/ModelCompiler.h"
#include "speech/foundation/ml/ModelError.h"
#include "speech/foundation/tests/hub/HubTestSupport.h"

#include "TinyFsmnModels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

using namespace brannowick;
namespace fs = std::filesystem;

namespace {

using Outputs = std::map<std::string, ml::FeatureValue>;

// A model that answers with a function of its input.
class FakeModel final : public ml::Model {
public:
    explicit FakeModel(std::function<Outputs(const ml::FeatureProvider&)> predict) : predict_(std::move(predict)) {}
    const ml::ModelDescription& description() const override { return description_; }
    const ml::ModelConfiguration& configuration() const override { return configuration_; }
    std::unique_ptr<ml::FeatureProvider> prediction(const ml::FeatureProvider& input,
                                                    const ml::PredictionOptions&) const override {
        return std::make_unique<ml::DictionaryFeatureProvider>(predict_(input));
    }

private:
    std::function<Outputs(const ml::FeatureProvider&)> predict_;
    ml::ModelDescription description_;
    ml::ModelConfiguration configuration_;
};

// Stand-ins for the pair: frame i's first feature is the sample at i x 160
// (the preprocessor undoing the x 32768), the frame's silence score is one
// minus that feature. So audio of ones is speech and silence is silence.
struct FakePair {
    std::vector<int64_t> windowLengths;  // samples each preprocessor call got
    std::vector<float> windowFirstSamples;
    std::vector<int64_t> scorerLengths;  // frames each scorer call got
    // Frames the preprocessor gives for a window (default n / 160).
    std::function<int64_t(int64_t window, int64_t samples)> frames = [](int64_t, int64_t n) { return n / 160; };
    ml::MultiArrayDataType featureType = ml::MultiArrayDataType::Float32;
    bool featuresMissing = false, scoresMissing = false;
    int64_t scoreFramesShort = 0; // scores for this many frames fewer than the scorer's length

    FsmnVadModels models() {
        FsmnVadModels m;
        m.preprocessor = std::make_shared<FakeModel>([this](const ml::FeatureProvider& in) {
            const auto wave = in.featureValue("waveform")->multiArrayValue();
            const int64_t n = wave.shape()[1];
            const int64_t t = frames(static_cast<int64_t>(windowLengths.size()), n);
            windowLengths.push_back(n);
            windowFirstSamples.push_back(wave.data<float>()[0] / 32768.0f);
            ml::MultiArray features({1, t, 400}, featureType);
            for (int64_t i = 0; i < t; ++i) {
                const float v = i * 160 < n ? wave.data<float>()[i * 160] / 32768.0f : 0.0f;
                features.setValue(i * 400, v);
            }
            if (featuresMissing) return Outputs{{"feature_maps", ml::FeatureValue::fromMultiArray(features)}};
            return Outputs{{"features", ml::FeatureValue::fromMultiArray(features)}};
        });
        m.scorer = std::make_shared<FakeModel>([this](const ml::FeatureProvider& in) {
            const auto feats = in.featureValue("feats")->multiArrayValue();
            const int64_t p = feats.shape()[1];
            scorerLengths.push_back(p);
            const int64_t rows = p - scoreFramesShort;
            ml::MultiArray scores({1, rows, 2}, ml::MultiArrayDataType::Float32);
            for (int64_t i = 0; i < rows; ++i) {
                scores.data<float>()[i * 2] = 1.0f - feats.data<float>()[i * 400];
                scores.data<float>()[i * 2 + 1] = feats.data<float>()[i * 400];
            }
            return Outputs{{scoresMissing ? "logits" : "scores", ml::FeatureValue::fromMultiArray(scores)}};
        });
        return m;
    }
};

std::vector<float> speechThenSilence(int64_t speechSamples, int64_t total) {
    std::vector<float> audio(static_cast<std::size_t>(total), 0.0f);
    std::fill(audio.begin(), audio.begin() + speechSamples, 1.0f);
    return audio;
}

std::string failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ASRError& e) {
        EXPECT_EQ(e.kind(), ASRError::Kind::processingFailed);
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(FsmnVadManager, TurnsFrameScoresIntoSegments) {
    using Segments = std::vector<FsmnVadSegment>;
    struct Case {
        const char* what;
        std::vector<float> audio;
        Segments expected;
        std::vector<int64_t> windows, scorerLengths;
    };
    const std::vector<Case> cases = {
        {"200 speech frames, then silence", speechThenSilence(32000, 48000), {{0, 2130}}, {48000}, {512}},
        {"empty audio calls no model", {}, {}, {}, {}},
        {"500000 samples take two windows; the open segment ends with the audio", speechThenSilence(500000, 500000),
         {{0, 31250}}, {488320, 12000}, {3072, 512}},
        {"speech over 60 s is cut, the next segment starts 35 frames earlier", speechThenSilence(992000, 992000),
         {{0, 60000}, {59660, 62000}}, {488320, 488320, 16000}, {3072, 3072, 512}},
    };
    for (const auto& c : cases) {
        FakePair pair;
        FsmnVadManager detector(pair.models());
        EXPECT_EQ(detector.detect(c.audio), c.expected) << c.what;
        EXPECT_EQ(pair.windowLengths, c.windows) << c.what;
        EXPECT_EQ(pair.scorerLengths, c.scorerLengths) << c.what;
    }
}

TEST(FsmnVadManager, TheNextWindowRepeatsTheLastTwoFrames) {
    FakePair pair;
    FsmnVadManager detector(pair.models());
    std::vector<float> audio(500000);
    for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<float>(i % 1000) / 1000.0f;
    detector.detect(audio);
    ASSERT_EQ(pair.windowLengths.size(), 2u);
    // The first window gives 3052 frames; the second starts at (3052 - 2) x 160.
    EXPECT_FLOAT_EQ(pair.windowFirstSamples[1], audio[488000]);
}

TEST(FsmnVadManager, AWindowWithoutFramesEndsTheScores) {
    FakePair pair;
    pair.frames = [](int64_t window, int64_t n) { return window == 0 ? n / 160 : 0; };
    FsmnVadManager detector(pair.models());
    EXPECT_EQ(detector.detect(speechThenSilence(500000, 500000)), (std::vector<FsmnVadSegment>{{0, 30520}}));
}

TEST(FsmnVadManager, ReadsFloat16FeaturesValueByValue) {
    FakePair pair;
    pair.featureType = ml::MultiArrayDataType::Float16;
    FsmnVadManager detector(pair.models());
    EXPECT_EQ(detector.detect(speechThenSilence(32000, 48000)), (std::vector<FsmnVadSegment>{{0, 2130}}));
}

TEST(FsmnVadManager, RefusesOutputsThatDoNotFit) {
    const auto audio = speechThenSilence(32000, 48000);
    struct Case {
        const char* what;
        std::function<void(FakePair&)> setUp;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"no features", [](FakePair& p) { p.featuresMissing = true; },
         "ASR processing failed: FSMN-VAD preprocessor produced no `features`"},
        {"no scores", [](FakePair& p) { p.scoresMissing = true; },
         "ASR processing failed: FSMN-VAD scorer produced no `scores`"},
        {"more frames than the scorer takes", [](FakePair& p) { p.frames = [](int64_t, int64_t) { return 3073; }; },
         "ASR processing failed: FSMN-VAD preprocessor FsmnVadPreprocessor produced 3073 frames, more than the 3072 "
         "the scorer takes"},
        {"scores shorter than the frames", [](FakePair& p) { p.scoreFramesShort = 300; },
         "ASR processing failed: FSMN-VAD scorer FsmnVad produced `scores` of MultiArray (Float32 1 × 212 × 2) for 300 "
         "frames"},
    };
    for (const auto& c : cases) {
        FakePair pair;
        c.setUp(pair);
        FsmnVadManager detector(pair.models());
        EXPECT_EQ(failureOf([&] { detector.detect(audio); }), c.error) << c.what;
    }
    // Exactly 3072 frames fit.
    FakePair fits;
    fits.frames = [](int64_t, int64_t) { return 3072; };
    FsmnVadManager detector(fits.models());
    EXPECT_NO_THROW(detector.detect(audio));
    EXPECT_EQ(fits.scorerLengths, std::vector<int64_t>{3072});
}

namespace {

// A tiny compiled model folder the loader accepts (its outputs do not matter here).
fs::path writeModelFolder(const fs::path& folder, const std::string& input, const std::string& output, const std::string& shape) {
    fs::create_directories(folder);
    std::ofstream(folder / "model.mil")
        << "program(1.3)\n{\n    func main<ios17>(tensor<fp32, " << shape << "> " << input << ") {\n"
        << "        tensor<fp32, " << shape << "> " << output << " = mul(x = " << input << ", y = fp32(1.0))[name = string(\""
        << output << "\")];\n    } -> (" << output << ");\n}\n";
    std::ofstream(folder / "coremldata.bin") << "";
    return folder;
}

void writePair(const fs::path& folder, bool scorerAsPackage = false) {
    writeModelFolder(folder / "FsmnVadPreprocessor.mlmodelc", "waveform", "features", "[1, ?]");
    if (scorerAsPackage) {
        fs::create_directories(folder / "FsmnVad.mlpackage");
        std::ofstream(folder / "FsmnVad.mlpackage" / "Manifest.json") << "{}";
    } else {
        writeModelFolder(folder / "FsmnVad.mlmodelc", "feats", "scores", "[1, ?, 400]");
    }
}

// Compiles by handing out a folder the test wrote, recording what it was asked.
class FakeCompiler final : public ml::ModelCompiler {
public:
    explicit FakeCompiler(fs::path result) : result_(std::move(result)) {}
    fs::path compileModel(const fs::path& package, const fs::path&) const override {
        compiled.push_back(package);
        return result_;
    }
    mutable std::vector<fs::path> compiled;

private:
    fs::path result_;
};

class FsmnVadModelsTest : public brannowick::testing::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldData = old;
        ::setenv("XDG_DATA_HOME", (temp / "data").c_str(), 1);
    }
    void TearDown() override {
        ml::ModelCompiler::setShared(nullptr);
        if (oldData) ::setenv("XDG_DATA_HOME", oldData->c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
        HubTest::TearDown();
    }
    std::optional<std::string> oldData;
};

} // namespace

TEST_F(FsmnVadModelsTest, LoadsBothModelsWithTheirComputeUnits) {
    const fs::path folder = temp / "pair";
    EXPECT_FALSE(FsmnVadModels::modelsExist(folder));
    writePair(folder);
    EXPECT_TRUE(FsmnVadModels::modelsExist(folder));
    const auto models = FsmnVadModels::load(folder);
    EXPECT_EQ(models.preprocessor->configuration().computeUnits, ml::ComputeUnits::cpuOnly);
    EXPECT_EQ(models.scorer->configuration().computeUnits, ml::ComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(log->contains("Loaded FSMN-VAD models"));
}

TEST_F(FsmnVadModelsTest, AScorerOnlyAsAPackageIsCompiledFirst) {
    const fs::path folder = temp / "pair";
    writePair(folder, true);
    EXPECT_FALSE(FsmnVadModels::modelsExist(folder));
    // The runtime has no compiler of its own: the package is refused, named.
    try {
        FsmnVadModels::load(folder);
        FAIL();
    } catch (const ml::ModelError& e) {
        EXPECT_EQ(e.kind(), ml::ModelError::Kind::unsupported);
        EXPECT_NE(std::string(e.what()).find("FsmnVad.mlpackage"), std::string::npos) << e.what();
    }
    const auto compiler = std::make_shared<FakeCompiler>(writeModelFolder(temp / "compiled" / "FsmnVad.mlmodelc", "feats",
                                                                          "scores", "[1, ?, 400]"));
    ml::ModelCompiler::setShared(compiler);
    const auto models = FsmnVadModels::load(folder);
    EXPECT_EQ(compiler->compiled, std::vector<fs::path>{folder / "FsmnVad.mlpackage"});
    EXPECT_EQ(models.scorer->configuration().computeUnits, ml::ComputeUnits::cpuAndNeuralEngine);
}

TEST_F(FsmnVadModelsTest, AMissingModelIsNamed) {
    const fs::path folder = temp / "pair";
    writeModelFolder(folder / "FsmnVadPreprocessor.mlmodelc", "waveform", "features", "[1, ?]");
    EXPECT_EQ(failureOf([&] { FsmnVadModels::load(folder); }), "ASR processing failed: FSMN-VAD model not found: FsmnVad");
    EXPECT_EQ(failureOf([&] { FsmnVadModels::load(temp / "empty"); }),
              "ASR processing failed: FSMN-VAD model not found: FsmnVadPreprocessor");
}

TEST_F(FsmnVadModelsTest, DownloadsIntoTheModelsFolderOnceUnlessForced) {
    const fs::path made = temp / "made";
    writePair(made);
    for (const char* model : {"FsmnVadPreprocessor.mlmodelc", "FsmnVad.mlmodelc"})
        for (const char* file : {"model.mil", "coremldata.bin"})
            hub().addFile("Tessermond/fsmn-vad-coreml", std::string(model) + "/" + file,
                          {brannowick::testing::readFile(made / model / file)});
    const fs::path expected = temp / "data" / "Brannowick" / "Models" / "fsmn-vad";
    EXPECT_EQ(FsmnVadModels::defaultFolder(), expected);
    const auto detector = FsmnVadManager::load();
    EXPECT_TRUE(FsmnVadModels::modelsExist(expected));
    EXPECT_TRUE(log->contains("Downloading FSMN-VAD models from HuggingFace..."));

    const auto requests = hub().requests().size();
    EXPECT_EQ(FsmnVadModels::download(), expected);
    EXPECT_EQ(hub().requests().size(), requests);
    EXPECT_TRUE(log->contains("FSMN-VAD models already present at: " + expected.string()));

    // Forcing removes the folder and fetches everything again.
    fs::remove(expected / "FsmnVad.mlmodelc" / "model.mil");
    EXPECT_EQ(FsmnVadModels::download(true), expected);
    EXPECT_GT(hub().requests().size(), requests);
    EXPECT_TRUE(fs::exists(expected / "FsmnVad.mlmodelc" / "model.mil"));
}

TEST_F(FsmnVadModelsTest, TinyCompiledPairDetectsSpeechThroughTheRuntime) {
    brannowick::test::writeTinyFsmnPair(temp / "pair");
    FsmnVadManager detector(FsmnVadModels::load(temp / "pair"));
    // 1 s of quiet, 2 s of samples of 0.1, 2 s of quiet.
    std::vector<float> audio(80000, 0.0f);
    for (std::size_t i = 16000; i < 48000; ++i) audio[i] = i % 2 ? 0.1f : -0.1f;
    // Speech frames 100-299: opens at frame 114 (start 79 x 10 ms), ends 80
    // frames after the detector turns to silence at frame 304.
    EXPECT_EQ(detector.detect(audio), (std::vector<FsmnVadSegment>{{790, 3130}}));
}
