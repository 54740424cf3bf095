// The recognizer's model catalogue: file names, the vocabulary reader, the
// platform check, loading from a folder of tiny compiled models, and download,
// presence and validation against a loopback hub.
#include "speech/asr/AsrModels.h"
#include "speech/asr/AsrModelsError.h"
#include "speech/foundation/DownloadError.h"
#include "speech/foundation/ModelHubCache.h"
#include "speech/foundation/ml/ModelError.h"
#include "speech/foundation/tests/hub/HubTestSupport.h"

#include <nlohmann/json.hpp>

namespace brannowick {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

// A compiled model folder whose program copies its input (or names an
// operation the runtime refuses).
void writeModel(const fs::path& folder, const std::string& op = "identity") {
    writeFile(folder / "model.mil", "program(1.3)\n{\n    func main<ios17>(tensor<fp32, [1, 2]> x) {\n        tensor<fp32, [1, 2]> y = " + op +
                                        "(x = x)[name = string(\"y\")];\n    } -> (y);\n}\n");
    writeFile(folder / "coremldata.bin", "");
}

std::string vocabularyOf(int count) {
    nlohmann::json pieces = nlohmann::json::array();
    for (int k = 0; k < count; ++k) pieces.push_back("\xE2\x96\x81w" + std::to_string(k));
    return pieces.dump();
}

// Every file of a version in `folder`: its models and a vocabulary covering
// the ids below the blank.
void writeVersion(const fs::path& folder, AsrModelVersion version, ParakeetEncoderPrecision precision = ParakeetEncoderPrecision::int8) {
    for (const auto& name : AsrModels::requiredModelFiles(version, precision)) writeModel(folder / name);
    writeFile(folder / AsrModels::modelFileNames(version, precision).vocabulary, vocabularyOf(blankId(version)));
}

std::string describe(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

class AsrModelsTest : public testing::HubTest {
protected:
    void TearDown() override {
        AsrModels::setHostSystemVersionForTesting(std::nullopt);
        ::unsetenv("XDG_DATA_HOME");
        testing::HubTest::TearDown();
    }
    std::vector<std::string> messages() const { return log->messages("AsrModels"); }
};

TEST_F(AsrModelsTest, FileNamesPerVersion) {
    using P = ParakeetEncoderPrecision;
    EXPECT_EQ(AsrModels::modelFileNames(AsrModelVersion::v3, P::int4).encoder, "EncoderInt4.mlmodelc");
    EXPECT_EQ(AsrModels::modelFileNames(AsrModelVersion::v3, P::int4).joint, "JointDecisionv3.mlmodelc");
    EXPECT_EQ(AsrModels::modelFileNames(AsrModelVersion::redux, P::int4).encoder, "Encoder.mlmodelc");
    EXPECT_EQ(AsrModels::modelFileNames(AsrModelVersion::tdtJa, P::int8).vocabulary, "vocab.json");
    EXPECT_EQ(AsrModels::requiredModelFiles(AsrModelVersion::tdtCtc110m, P::int8),
              (NameSet{"Preprocessor.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc"}));
    EXPECT_EQ(AsrModels::variant(AsrModelVersion::v3, P::int8V2), "int8-v2");
    EXPECT_EQ(AsrModels::variant(AsrModelVersion::v2, P::int8V2), std::nullopt);
    EXPECT_EQ(AsrModels::repositoryDirectory("/m/other", AsrModelVersion::tdtJa), fs::path("/m/parakeet-ja"));
    EXPECT_EQ(AsrModels::repositoryDirectory("/m/parakeet-ja", AsrModelVersion::tdtJa), fs::path("/m/parakeet-ja"));
    ::setenv("CI", "1", 1);
    const auto ci = AsrModels::optimizedConfiguration(false);
    EXPECT_EQ(ci.computeUnits, ml::ComputeUnits::cpuOnly);
    EXPECT_FALSE(ci.allowLowPrecisionAccumulationOnGPU);
    ::unsetenv("CI");
    EXPECT_EQ(AsrModels::optimizedConfiguration(true).computeUnits, ml::ComputeUnits::cpuAndNeuralEngine);
}

TEST_F(AsrModelsTest, ReadsVocabularyFiles) {
    struct Case {
        const char* name;
        std::string content;
        std::string outcome; // the error's text, or the entries "id=piece;..."
    };
    const std::vector<Case> cases{
        {"array", R"(["a", "b", "c"])", "0=a;1=b;2=c;"},
        {"object with odd keys", R"({"0": "a", "x": "b", "-1": "c", "+2": "d", "": "e", "99999999999999999999": "f", "07": "g"})",
         "-1=c;0=a;2=d;7=g;"},
        {"a number", "42", "Failed to load ASR models: Vocabulary file has unexpected format"},
        {"array of numbers", "[1, 2]", "Failed to load ASR models: Vocabulary file has unexpected format"},
        {"object of numbers", R"({"0": 1})", "Failed to load ASR models: Vocabulary file has unexpected format"},
        {"a string", R"("abc")", "Failed to load ASR models: Vocabulary file has unexpected format"},
        {"truncated", R"(["a", "b)", "Failed to load ASR models: Vocabulary parsing failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = temp / "vocab.json";
        writeFile(file, c.content);
        std::string outcome;
        try {
            for (const auto& [id, piece] : AsrModels::loadVocabulary(file)) outcome += std::to_string(id) + "=" + piece + ";";
        } catch (const AsrModelsError& e) {
            outcome = e.what();
        }
        EXPECT_EQ(outcome, c.outcome);
    }
    EXPECT_TRUE(log->contains("Loaded vocabulary with 3 tokens from " + (temp / "vocab.json").string()));
    EXPECT_TRUE(log->contains("Failed to load or parse vocabulary file at " + (temp / "vocab.json").string()));
    EXPECT_EQ(describe([&] { AsrModels::loadVocabulary(temp / "missing" / "vocab.json"); }),
              "ASR model 'vocab.json' not found at: " + (temp / "missing" / "vocab.json").string());
    EXPECT_TRUE(log->contains("Vocabulary file not found at "));
}

TEST_F(AsrModelsTest, PlatformCheckPassesOnLinuxAndNamesTheVersion) {
    for (auto v : {AsrModelVersion::v2, AsrModelVersion::v3, AsrModelVersion::redux, AsrModelVersion::ultra, AsrModelVersion::vavevo2,
                   AsrModelVersion::tdtCtc110m, AsrModelVersion::tdtJa})
        EXPECT_NO_THROW(AsrModels::checkPlatformSupport(v));
    AsrModels::setHostSystemVersionForTesting(std::array<int, 3>{14, 6, 1});
    EXPECT_EQ(describe([] { AsrModels::checkPlatformSupport(AsrModelVersion::redux); }),
              "Failed to load ASR models: Parakeet Redux requires iOS 18 / macOS 15 (its compressed encoder uses iOS 18 Core ML ops). "
              "Use AsrModelVersion.ultra on iOS 17 / macOS 14.");
    EXPECT_NE(describe([] { AsrModels::loadLocal("/nowhere", AsrModelVersion::vavevo2); }).find("Vavevo-2 requires iOS 18"),
              std::string::npos);
    EXPECT_NO_THROW(AsrModels::checkPlatformSupport(AsrModelVersion::ultra));
}

TEST_F(AsrModelsTest, LoadsLocalFolders) {
    // tdtCtc110m: no encoder, the preprocessor with the base units.
    const fs::path fused = temp / "fused";
    writeVersion(fused, AsrModelVersion::tdtCtc110m);
    ml::ModelConfiguration base = AsrModels::defaultConfiguration();
    base.computeUnits = ml::ComputeUnits::cpuAndGPU;
    const AsrModels m = AsrModels::loadLocal(fused, AsrModelVersion::tdtCtc110m, base);
    EXPECT_FALSE(m.encoder);
    EXPECT_FALSE(m.ctcHead);
    EXPECT_EQ(m.preprocessor->configuration().computeUnits, ml::ComputeUnits::cpuAndGPU);
    EXPECT_EQ(m.vocabulary.size(), 1024u);

    // v3 with an encoder on its own units, the preprocessor on the CPU, and
    // a working CTC head.
    const fs::path v3 = temp / "v3";
    writeVersion(v3, AsrModelVersion::v3);
    writeModel(v3 / "CtcHead.mlmodelc");
    const AsrModels n = AsrModels::loadLocal(v3, AsrModelVersion::v3, std::nullopt, ParakeetEncoderPrecision::int8, ml::ComputeUnits::all);
    EXPECT_EQ(n.encoder->configuration().computeUnits, ml::ComputeUnits::all);
    EXPECT_EQ(n.preprocessor->configuration().computeUnits, ml::ComputeUnits::cpuOnly);
    EXPECT_EQ(n.decoder->configuration().computeUnits, ml::ComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(n.ctcHead);

    // A corrupt CTC head fails the whole load.
    writeFile(v3 / "CtcHead.mlmodelc" / "model.mil", "not a program");
    EXPECT_THROW(AsrModels::loadLocal(v3, AsrModelVersion::v3), std::exception);

    // tdtJa with a vocabulary short of the blank id (3071).
    const fs::path ja = temp / "ja";
    writeVersion(ja, AsrModelVersion::tdtJa);
    writeFile(ja / "vocab.json", vocabularyOf(3070));
    EXPECT_EQ(describe([&] { AsrModels::loadLocal(ja, AsrModelVersion::tdtJa); }),
              "Failed to load ASR models: Local vocabulary must contain every token before the blank ID");

    // v2 without its decoder.
    const fs::path v2 = temp / "v2";
    writeVersion(v2, AsrModelVersion::v2);
    writeFile(v2 / "parakeet_vocab.json", vocabularyOf(1025)); // an extra id past the blank does no harm
    fs::remove_all(v2 / "Decoder.mlmodelc");
    EXPECT_EQ(describe([&] { AsrModels::loadLocal(v2, AsrModelVersion::v2); }),
              "ASR model 'Decoder.mlmodelc' not found at: " + (v2 / "Decoder.mlmodelc").string());
}

// Serves every file of a version's repository (and its vocabulary unless
// told not to) from the loopback hub.
void serveVersion(testing::FakeHub& hub, AsrModelVersion version, const fs::path& scratch, bool withVocabulary = true,
                  const std::string& op = "identity") {
    const std::string repo = repoRemotePath(AsrModels::repository(version));
    writeVersion(scratch, version);
    for (const auto& name : AsrModels::requiredModelFiles(version, ParakeetEncoderPrecision::int8)) {
        if (op != "identity") writeModel(scratch / name, op);
        for (const auto& entry : fs::recursive_directory_iterator(scratch / name))
            if (entry.is_regular_file())
                hub.addFile(repo, fs::relative(entry.path(), scratch).string(), testing::HubFile(readFile(entry.path())));
    }
    if (withVocabulary) {
        const std::string vocabulary = AsrModels::modelFileNames(version, ParakeetEncoderPrecision::int8).vocabulary;
        hub.addFile(repo, vocabulary, testing::HubFile(readFile(scratch / vocabulary)));
    }
}

TEST_F(AsrModelsTest, DownloadsChecksAndLoadsThroughTheHub) {
    serveVersion(hub(), AsrModelVersion::v2, temp / "scratch", /*withVocabulary=*/false);
    // The vocabulary is not in the listing: it is fetched on its own.
    hub().script("/Tessermond/parakeet-tdt-0.6b-v2-coreml/resolve/main/parakeet_vocab.json",
                 testing::Answer::respond(200, vocabularyOf(1024), {{"Content-Type", "application/json"}}));
    const fs::path target = temp / "models" / "parakeet-tdt-0.6b-v2";
    EXPECT_FALSE(AsrModels::modelsExist(target, AsrModelVersion::v2));
    EXPECT_EQ(AsrModels::download(target, false, AsrModelVersion::v2), target);
    EXPECT_TRUE(AsrModels::modelsExist(target, AsrModelVersion::v2));
    EXPECT_TRUE(AsrModels::modelsExist(target));
    EXPECT_TRUE(log->contains("Vocabulary parakeet_vocab.json missing after model download; fetching directly"));
    EXPECT_TRUE(log->contains("Downloaded vocabulary parakeet_vocab.json (" + std::to_string(vocabularyOf(1024).size() / 1024) + " KB)"));
    EXPECT_FALSE(fs::exists(target / ".parakeet_vocab.json.tmp"));

    // Present: no network the second time.
    const std::size_t before = hub().requests().size();
    AsrModels::download(target, false, AsrModelVersion::v2);
    EXPECT_EQ(hub().requests().size(), before);
    EXPECT_TRUE(log->contains("ASR models already present at: " + target.string()));

    // The hub-backed load.
    const AsrModels m = AsrModels::load(target, std::nullopt, AsrModelVersion::v2);
    EXPECT_TRUE(m.encoder && m.decoder && m.joint);
    EXPECT_EQ(m.preprocessor->configuration().computeUnits, ml::ComputeUnits::cpuOnly);
    EXPECT_TRUE(log->contains("Loaded Preprocessor.mlmodelc with compute units: cpuOnly"));
    EXPECT_TRUE(log->contains("Successfully loaded all ASR models with optimized compute units"));

    // Validation of the default cache folder.
    ::setenv("XDG_DATA_HOME", (temp / "data").c_str(), 1);
    EXPECT_FALSE(AsrModels::isModelValid(AsrModelVersion::v2));
    EXPECT_TRUE(log->contains("Model validation failed: model files not found"));
    const fs::path cache = AsrModels::defaultCacheDirectory(AsrModelVersion::v2);
    fs::create_directories(cache.parent_path());
    fs::copy(target, cache, fs::copy_options::recursive);
    EXPECT_TRUE(AsrModels::isModelValid(AsrModelVersion::v2));
    writeFile(cache / "Decoder.mlmodelc" / "model.mil", "broken");
    EXPECT_FALSE(AsrModels::isModelValid(AsrModelVersion::v2));
    EXPECT_TRUE(log->contains("Model validation failed: Decoder - "));
}

TEST_F(AsrModelsTest, PresenceIsFileExistenceOnly) {
    const fs::path folder = temp / "PARAKEET-TDT-CTC-110M";
    for (const auto& name : AsrModels::requiredModelFiles(AsrModelVersion::tdtCtc110m, ParakeetEncoderPrecision::int8))
        fs::create_directories(folder / name);
    EXPECT_FALSE(AsrModels::modelsExist(folder, AsrModelVersion::tdtCtc110m));
    // The version comes from the path, whatever its case.
    EXPECT_FALSE(AsrModels::modelsExist(temp / "parakeet-tdt-ctc-110m"));
}

TEST_F(AsrModelsTest, AVocabularyFetchThatFailsLeavesNoFile) {
    serveVersion(hub(), AsrModelVersion::v2, temp / "scratch", /*withVocabulary=*/false);
    hub().script("/Tessermond/parakeet-tdt-0.6b-v2-coreml/resolve/main/parakeet_vocab.json", testing::Answer::respond(404, "gone"), 8);
    const fs::path target = temp / "models" / "parakeet-tdt-0.6b-v2";
    EXPECT_THROW(AsrModels::download(target, false, AsrModelVersion::v2), DownloadError);
    EXPECT_FALSE(fs::exists(target / "parakeet_vocab.json"));
    ModelHub::setOfflineMode(true);
    EXPECT_THROW(AsrModels::download(target, false, AsrModelVersion::v2), DownloadError);
}

TEST_F(AsrModelsTest, AModelTheRuntimeRefusesIsNotDownloadedAgain) {
    serveVersion(hub(), AsrModelVersion::v2, temp / "scratch", true, "cond");
    const fs::path target = temp / "models" / "parakeet-tdt-0.6b-v2";
    try {
        AsrModels::load(target, std::nullopt, AsrModelVersion::v2);
        ADD_FAILURE() << "loaded a refused model";
    } catch (const ml::ModelError& e) {
        EXPECT_EQ(e.kind(), ml::ModelError::Kind::unsupported);
    }
    // Each file was transferred once: the cache was kept, not deleted and fetched again.
    EXPECT_EQ(hub().requestsFor("/resolve/main/Preprocessor.mlmodelc/model.mil").size(), 1u);
    EXPECT_TRUE(fs::exists(target / "Preprocessor.mlmodelc" / "model.mil"));
}

} // namespace
} // namespace brannowick
