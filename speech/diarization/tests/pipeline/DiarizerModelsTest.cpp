#include "speech/diarization/DiarizerError.h"
#include "speech/diarization/DiarizerModels.h"
#include "speech/foundation/DomainError.h"
#include "speech/foundation/ModelHubCache.h"
#include "speech/foundation/ml/ModelCompiler.h"
#include "speech/foundation/ml/ModelLoader.h"
#include "speech/foundation/tests/hub/HubTestSupport.h"
#include "speech/foundation/tests/hub/StubModelBackend.h"

#include <gtest/gtest.h>

#include <functional>

using namespace brannowick;
using brannowick::testing::HubTest;
using brannowick::testing::writeFile;
using brannowick::testing::StubBackendHubTest;
namespace fs = std::filesystem;

namespace {

const std::string kRepo = "Tessermond/speaker-diarization-coreml";

class DiarizerModelsTest : public StubBackendHubTest {
protected:
    void SetUp() override {
        StubBackendHubTest::SetUp();
        folder = temp / "speaker-diarization";
        for (const auto& name : DiarizerModels::requiredModelNames())
            hub().addFile(kRepo, name + "/coremldata.bin", {"served"}, ModelHub::revision(Repo::diarizer));
    }
    std::size_t fileRequests() const {
        std::size_t count = 0;
        for (const auto& r : const_cast<DiarizerModelsTest*>(this)->hub().requests())
            count += r.path.find("/resolve/") != std::string::npos;
        return count;
    }
    void failNextLoad(std::function<void()> failure) {
        std::lock_guard lock(backend->mutex);
        backend->failures.push_back(std::move(failure));
    }

    fs::path folder;
};

} // namespace

TEST_F(DiarizerModelsTest, DownloadsOnceThenLoadsFromTheCache) {
    const auto first = DiarizerModels::download(folder);
    EXPECT_TRUE(first.segmentationModel && first.embeddingModel);
    EXPECT_GE(first.compilationDuration, 0.0);
    const auto downloaded = fileRequests();
    EXPECT_EQ(downloaded, 2u);
    DiarizerModels::downloadIfNeeded(folder);
    EXPECT_EQ(fileRequests(), downloaded);
    EXPECT_TRUE(log->contains("Checking for diarizer models..."));
}

TEST_F(DiarizerModelsTest, ACorruptCacheIsRebuiltOnce) {
    DiarizerModels::download(folder);
    const auto before = fileRequests();
    writeFile(folder / "stale-leftover.bin", "x");
    failNextLoad([] { throw ml::ModelError(ml::ModelError::Kind::loadFailed, "weight file truncated"); });
    EXPECT_NO_THROW(DiarizerModels::download(folder));
    EXPECT_EQ(fileRequests(), before + 2);
    EXPECT_FALSE(fs::exists(folder / "stale-leftover.bin"));
    EXPECT_TRUE(log->contains("First load failed: "));
}

TEST_F(DiarizerModelsTest, TransientCancelledAndUnsupportedFailuresKeepTheCache) {
    DiarizerModels::download(folder);
    const struct {
        const char* name;
        std::function<void()> failure;
    } cases[] = {
        {"transient", [] { throw UrlError(UrlError::Code::timedOut, "timed out"); }},
        {"cancelled", [] { throw CancellationError(); }},
        {"unsupported", [] { throw ml::ModelError(ml::ModelError::Kind::unsupported, "seg: op \"cond\" is not supported"); }},
    };
    for (const auto& c : cases) {
        const auto before = fileRequests();
        writeFile(folder / "marker-of-this-cache", c.name);
        failNextLoad(c.failure);
        EXPECT_ANY_THROW(DiarizerModels::download(folder)) << c.name;
        EXPECT_EQ(fileRequests(), before) << c.name;
        EXPECT_TRUE(fs::exists(folder / "marker-of-this-cache")) << c.name;
    }
    EXPECT_TRUE(log->contains("preserving model cache"));
}

TEST_F(DiarizerModelsTest, ModelsLiveBesideTheGivenFolder) {
    // A folder form: models are looked for in "speaker-diarization" beside the given name.
    const auto models = DiarizerModels::download(temp / "elsewhere");
    EXPECT_TRUE(fs::exists(temp / "speaker-diarization" / "wespeaker_v2.mlmodelc" / "coremldata.bin"));
    EXPECT_TRUE(models.embeddingModel);
}

TEST_F(DiarizerModelsTest, PackagesGoThroughTheRefusingCompiler) {
    writeFile(temp / "seg.mlpackage" / "Manifest.json", "{}");
    writeFile(temp / "emb.mlmodelc" / "coremldata.bin", "c");
    try {
        DiarizerModels::load(temp / "seg.mlpackage", temp / "emb.mlmodelc");
        FAIL();
    } catch (const ml::ModelError& e) {
        EXPECT_EQ(e.kind(), ml::ModelError::Kind::unsupported);
        EXPECT_NE(std::string(e.what()).find("seg.mlpackage"), std::string::npos);
    }
    writeFile(temp / "seg.mlmodelc" / "coremldata.bin", "c");
    const auto models = DiarizerModels::load(temp / "seg.mlmodelc", temp / "emb.mlmodelc");
    EXPECT_TRUE(models.segmentationModel);
}

TEST(DiarizerModels, DefaultConfigurationFollowsCI) {
    const char* previous = std::getenv("CI");
    const std::string saved = previous ? previous : "";
    ::setenv("CI", "1", 1);
    EXPECT_EQ(DiarizerModels::defaultConfiguration().computeUnits, ml::ComputeUnits::cpuAndNeuralEngine);
    ::unsetenv("CI");
    EXPECT_EQ(DiarizerModels::defaultConfiguration().computeUnits, ml::ComputeUnits::all);
    EXPECT_TRUE(DiarizerModels::defaultConfiguration().allowLowPrecisionAccumulationOnGPU);
    if (previous) ::setenv("CI", saved.c_str(), 1);
    EXPECT_EQ(DiarizerModels::requiredModelNames(),
              (std::vector<std::string>{"pyannote_segmentation.mlmodelc", "wespeaker_v2.mlmodelc"}));
}
