#include "speech/asr/ASRError.h"
#include "speech/diarization/campplus/CampPlusEmbedder.h"
#include "speech/diarization/tests/pipeline/FakeDiarizerModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <stdlib.h>

namespace brannowick {
namespace {

using test::FunctionModel;
namespace fs = std::filesystem;

// Preprocessor: features = the scaled waveform; network: a 192-value
// embedding whose first values are the first features (zeros stay zeros).
CampPlusModels fakeModels(bool dropFeatures = false, bool dropEmbedding = false) {
    ml::ModelDescription d;
    auto pre = std::make_shared<FunctionModel>(d, [dropFeatures](const ml::FeatureProvider& in, int) {
        std::map<std::string, ml::FeatureValue> out;
        if (!dropFeatures) out["features"] = *in.featureValue("waveform");
        return out;
    });
    auto net = std::make_shared<FunctionModel>(d, [dropEmbedding](const ml::FeatureProvider& in, int) {
        const auto feats = in.featureValue("feats")->multiArrayValue();
        ml::MultiArray e({1, 192}, ml::MultiArrayDataType::Float16);
        for (int64_t i = 0; i < 192 && i < feats.count(); ++i) e.setValue(i, feats.value(i) / 32768.0);
        std::map<std::string, ml::FeatureValue> out;
        if (!dropEmbedding) out["embedding"] = ml::FeatureValue::fromMultiArray(e);
        return out;
    });
    return {pre, net};
}

TEST(CampPlusEmbedder, UnitLengthEmbeddings) {
    CampPlusEmbedder embedder(fakeModels());
    const std::vector<float> samples = {0.5f, -0.25f, 0.125f, 0.0f};
    const auto e = embedder.embed(samples);
    ASSERT_EQ(e.size(), 192u);
    double norm = 0;
    for (float v : e) norm += v * v;
    EXPECT_NEAR(norm, 1.0, 1e-3);
    EXPECT_NEAR(CampPlusEmbedder::cosineSimilarity(e, e), 1.0f, 1e-3);
    EXPECT_EQ(CampPlusEmbedder::cosineSimilarity({}, e), 0.0f);
    const auto zeros = embedder.embed(std::vector<float>(10, 0.0f));
    for (float v : zeros) EXPECT_EQ(v, 0.0f);
}

TEST(CampPlusEmbedder, MissingOutputsAndModels) {
    try {
        CampPlusEmbedder(fakeModels(true)).embed(std::vector<float>(4, 0.1f));
        FAIL();
    } catch (const ASRError& e) {
        EXPECT_EQ(e.message(), "CAM++ preprocessor produced no `features`");
    }
    try {
        CampPlusEmbedder(fakeModels(false, true)).embed(std::vector<float>(4, 0.1f));
        FAIL();
    } catch (const ASRError& e) {
        EXPECT_EQ(e.message(), "CAM++ produced no `embedding`");
    }
    std::string pattern = (fs::temp_directory_path() / "campplus-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    EXPECT_FALSE(CampPlusModels::modelsExist(folder));
    try {
        CampPlusModels::loadModel("CamPlusPlus", folder, {});
        FAIL();
    } catch (const ASRError& e) {
        EXPECT_EQ(e.message(), "CAM++ model not found: CamPlusPlus");
    }
    // A package without a compiler is refused as unsupported by the compiler seam.
    fs::create_directories(folder / "CamPlusPlus.mlpackage");
    EXPECT_THROW(CampPlusModels::loadModel("CamPlusPlus", folder, {}), ml::ModelError);
    // Both bundles present in the cache's "campplus" folder: no download (and so no network).
    const fs::path cached = folder / "campplus";
    fs::create_directories(cached / "CamPlusPreprocessor.mlmodelc");
    fs::create_directories(cached / "CamPlusPlus.mlmodelc");
    EXPECT_TRUE(CampPlusModels::modelsExist(cached));
    EXPECT_EQ(CampPlusModels::download(false, {}, folder), cached);
    fs::remove_all(folder);
}

} // namespace
} // namespace brannowick
