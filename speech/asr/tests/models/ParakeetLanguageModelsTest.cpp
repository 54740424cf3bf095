// A per-language recognizer bundle described by the test, downloaded,
// checked and loaded through the loopback hub.
#include "speech/asr/AsrModelsError.h"
#include "speech/asr/ParakeetLanguageModels.h"
#include "speech/foundation/tests/hub/HubTestSupport.h"

namespace brannowick {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

ParakeetLanguageModelConfig description() {
    ParakeetLanguageModelConfig d;
    d.blankId = 4;
    d.repo = Repo::parakeetJa;
    d.displayName = "Test Language";
    d.loggerCategory = "TestLanguage";
    d.preprocessorFileName = "Preprocessor.mlmodelc";
    d.encoderFileName = "Encoder.mlmodelc";
    d.decoderFileName = "Decoderv2.mlmodelc";
    d.vocabularyFileName = "vocab.json";
    d.jointFileName = "Jointerv2.mlmodelc";
    return d;
}

void writeModel(const fs::path& folder) {
    writeFile(folder / "model.mil", "program(1.3)\n{\n    func main<ios17>(tensor<fp32, [1, 2]> x) {\n        tensor<fp32, [1, 2]> y = "
                                    "identity(x = x)[name = string(\"y\")];\n    } -> (y);\n}\n");
    writeFile(folder / "coremldata.bin", "");
}

class ParakeetLanguageModelsTest : public testing::HubTest {};

TEST_F(ParakeetLanguageModelsTest, DownloadsChecksAndLoadsABundle) {
    const auto d = description();
    const std::string repo = repoRemotePath(d.repo);
    for (const char* name : {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoderv2.mlmodelc", "Jointerv2.mlmodelc"}) {
        writeModel(temp / "scratch" / name);
        for (const char* file : {"model.mil", "coremldata.bin"})
            hub().addFile(repo, std::string(name) + "/" + file, testing::HubFile(readFile(temp / "scratch" / name / file)));
    }
    hub().addFile(repo, "vocab.json", testing::HubFile(R"({"0": "a", "x": "b", "2": "c"})"));

    const fs::path target = temp / "models" / "parakeet-ja";
    EXPECT_FALSE(ParakeetLanguageModels::modelsExist(d, target));
    EXPECT_EQ(ParakeetLanguageModels::download(d, target, true), target);
    EXPECT_TRUE(ParakeetLanguageModels::modelsExist(d, target));
    const std::size_t before = hub().requests().size();
    ParakeetLanguageModels::download(d, target, true);
    EXPECT_EQ(hub().requests().size(), before);
    EXPECT_TRUE(log->contains("Test Language models already present at: " + target.string()));

    const auto bundle = ParakeetLanguageModels::load(d, target, true);
    EXPECT_TRUE(bundle.preprocessor && bundle.encoder && bundle.decoder && bundle.joint);
    EXPECT_EQ(bundle.blankId, 4);
    EXPECT_EQ(bundle.vocabulary, (Vocabulary{{0, "a"}, {2, "c"}}));
    EXPECT_TRUE(log->contains("Loaded preprocessor, encoder (default), decoder, and joint"));
    EXPECT_TRUE(log->contains("Loaded Test Language vocabulary with 2 tokens from "));
    EXPECT_EQ(log->messages("TestLanguage").back(), "Successfully loaded Test Language models with 2 tokens");

    writeFile(target / "vocab.json", "[1]");
    try {
        ParakeetLanguageModels::load(d, target, true);
        ADD_FAILURE();
    } catch (const AsrModelsError& e) {
        EXPECT_STREQ(e.what(), "Failed to load ASR models: Failed to parse vocab.json - expected array or dictionary format");
    }
    fs::remove(target / "vocab.json");
    EXPECT_FALSE(ParakeetLanguageModels::modelsExist(d, target));
}

TEST_F(ParakeetLanguageModelsTest, EncoderPrecisionsAndBadFolderNames) {
    auto d = description();
    d.hasEncoderPrecisions = true;
    d.fp32EncoderFileName = "EncoderFp32.mlmodelc";
    const fs::path at = temp / "parakeet-ja";
    for (const char* name : {"Preprocessor.mlmodelc", "EncoderFp32.mlmodelc", "Decoderv2.mlmodelc", "Jointerv2.mlmodelc"})
        fs::create_directories(at / name);
    writeFile(at / "vocab.json", "[]");
    EXPECT_TRUE(ParakeetLanguageModels::modelsExist(d, at)); // only the 32-bit encoder is there

    auto nested = description();
    nested.repo = Repo::parakeetEou160; // "parakeet-eou-streaming/160ms"
    try {
        ParakeetLanguageModels::download(nested, temp / "x", true);
        ADD_FAILURE();
    } catch (const AsrModelsError& e) {
        EXPECT_EQ(e.message(), "Test Language describes the repository folder \"parakeet-eou-streaming/160ms\", which is not one plain "
                               "folder name");
    }
    EXPECT_TRUE(hub().requests().empty());
}

} // namespace
} // namespace brannowick
