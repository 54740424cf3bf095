#include "speech/foundation/DownloadError.h"
#include "speech/foundation/ModelHubLoading.h"
#include "speech/foundation/ml/ModelLoader.h"
#include "speech/foundation/tests/hub/HubTestSupport.h"
#include "speech/foundation/tests/hub/StubModelBackend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>

using namespace brannowick;
using brannowick::testing::HubTest;
using brannowick::testing::writeFile;
using brannowick::testing::StubBackendHubTest;
namespace fs = std::filesystem;

namespace {

const std::string kVadRepo = "Tessermond/silero-vad-coreml";
const std::string kVadModel = "silero-vad-unified-256ms-v6.2.1.mlmodelc";

class ModelLoadingTest : public StubBackendHubTest {
protected:
    void SetUp() override {
        StubBackendHubTest::SetUp();
        folder = temp / repoFolderName(Repo::vad);
    }
    void makeModel(const fs::path& where, const std::string& name) { writeFile(where / name / "coremldata.bin", "c"); }
    void serveModel(const std::string& name, const std::string& revision = "main") {
        hub().addFile(kVadRepo, name + "/coremldata.bin", {"served"}, revision);
    }
    std::vector<std::string> messages() const { return log->messages("DownloadUtils"); }
    bool logged(const std::string& prefix) const {
        for (const auto& m : messages())
            if (m.rfind(prefix, 0) == 0) return true;
        return false;
    }
    ProgressHandler recorder() {
        return [this](const DownloadProgress& p) { progress.push_back(p); };
    }
    static brannowick::testing::Answer status(int code, std::string body) {
        brannowick::testing::Answer a;
        a.status = code;
        a.body = std::move(body);
        return a;
    }
    static std::exception_ptr corrupt() {
        return std::make_exception_ptr(ml::ModelError(ml::ModelError::Kind::loadFailed, "weight file truncated"));
    }

    fs::path folder;
    std::vector<DownloadProgress> progress;
};

} // namespace

TEST_F(ModelLoadingTest, CompleteCacheLoadsWithoutRequestsAndReportsProgress) {
    hub();
    for (const auto& n : {kVadModel, std::string("A.mlmodelc"), std::string("B.mlmodelc")}) makeModel(folder, n);
    auto models = ModelHub::prepareModels(Repo::vad, {kVadModel, "A.mlmodelc", "B.mlmodelc"}, temp, ml::ComputeUnits::cpuOnly,
                                          std::nullopt, DownloadConfig::defaults(), recorder());
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models.at("A.mlmodelc")->configuration().computeUnits, ml::ComputeUnits::cpuOnly);
    EXPECT_TRUE(models.at("A.mlmodelc")->configuration().allowLowPrecisionAccumulationOnGPU);
    EXPECT_TRUE(hub().requests().empty());
    const std::vector<std::pair<double, DownloadPhase>> expected{
        {0.5, DownloadPhase::downloading(0, 0)}, {0.5, DownloadPhase::compiling(kVadModel)},
        {0.5 + 0.5 / 3, DownloadPhase::compiling("A.mlmodelc")}, {0.5 + 1.0 / 3, DownloadPhase::compiling("B.mlmodelc")},
        {1.0, DownloadPhase::compiling("")}};
    ASSERT_EQ(progress.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(progress[i].fractionCompleted, expected[i].first, 1e-9);
        EXPECT_EQ(progress[i].phase, expected[i].second);
    }
    EXPECT_TRUE(logged("Found " + repoFolderName(Repo::vad) + " locally, no download needed"));
    int compiled = 0;
    for (const auto& m : messages()) compiled += m.rfind("Compiled model ", 0) == 0 && m.find(" ms :: ") != std::string::npos;
    EXPECT_EQ(compiled, 3);
}

TEST_F(ModelLoadingTest, NamesOutsideTheFamilyAreCheckedAndDownloaded) {
    makeModel(folder, kVadModel);
    serveModel("Extra.mlmodelc");
    auto models = ModelHub::prepareModels(Repo::vad, {"Extra.mlmodelc"}, temp, ml::ComputeUnits::all, std::nullopt,
                                          DownloadConfig::defaults());
    EXPECT_EQ(models.count("Extra.mlmodelc"), 1u);
    EXPECT_FALSE(hub().requestsFor("Extra.mlmodelc/coremldata.bin").empty());
    EXPECT_TRUE(logged("Models not found in cache at " + folder.string()));
}

TEST_F(ModelLoadingTest, PinnedRevisionWithoutMarkerIsStaleAndOfflineNamesEveryFile) {
    makeModel(folder, kVadModel);
    makeModel(folder, "A.mlmodelc");
    ModelRegistry::setRevisionOverrides({{kVadRepo, "abc123"}});
    ModelHub::setOfflineMode(true);
    try {
        ModelHub::prepareModels(Repo::vad, {"A.mlmodelc"}, temp, ml::ComputeUnits::all, std::nullopt, DownloadConfig::defaults());
        FAIL();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.kind(), DownloadError::Kind::modelMissing);
        EXPECT_EQ(e.missing(), (std::vector<std::string>{"A.mlmodelc", kVadModel}));
    }
    EXPECT_TRUE(logged("Offline mode: required models missing at " + folder.string() + ": [\"A.mlmodelc\", \"" + kVadModel + "\"]"));
    EXPECT_TRUE(backend->loaded.empty());
}

TEST_F(ModelLoadingTest, EmptyListAndBrokenBundles) {
    makeModel(folder, kVadModel);
    auto none = ModelHub::prepareModels(Repo::vad, {}, temp, ml::ComputeUnits::all, std::nullopt, DownloadConfig::defaults(), recorder());
    EXPECT_TRUE(none.empty());
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress[1].fractionCompleted, 1.0);

    fs::create_directories(folder / "Hollow.mlmodelc/weights");
    writeFile(folder / "Hollow.mlmodelc" / "model.mil", "x");
    EXPECT_THROW(ModelHub::prepareModels(Repo::vad, {"Hollow.mlmodelc"}, temp, ml::ComputeUnits::all, std::nullopt,
                                         DownloadConfig::defaults()),
                 ModelHub::ModelBundleError);
}

TEST_F(ModelLoadingTest, LoadModelsRebuildsOnceAfterACorruptLoad) {
    makeModel(folder, kVadModel);
    serveModel(kVadModel);
    backend->failures.push_back([] { std::rethrow_exception(corrupt()); });
    auto models = ModelHub::loadModels(Repo::vad, {kVadModel}, temp, ml::ComputeUnits::all, std::nullopt, DownloadConfig::defaults());
    EXPECT_EQ(models.size(), 1u);
    EXPECT_EQ(backend->loaded.size(), 2u);
    EXPECT_TRUE(logged("First load failed: weight file truncated"));
    EXPECT_TRUE(logged("Deleting cache and re-downloading\u2026"));
    EXPECT_TRUE(logged("Models not found in cache at "));
    EXPECT_EQ(brannowick::testing::readFile(folder / kVadModel / "coremldata.bin"), "served");
}

TEST_F(ModelLoadingTest, LoadModelsDiagnosesASecondFailure) {
    makeModel(folder, kVadModel);
    serveModel(kVadModel);
    for (int i = 0; i < 2; ++i) backend->failures.push_back([] { std::rethrow_exception(corrupt()); });
    EXPECT_THROW(ModelHub::loadModels(Repo::vad, {kVadModel}, temp, ml::ComputeUnits::all, std::nullopt, DownloadConfig::defaults()),
                 ml::ModelError);
    EXPECT_EQ(backend->loaded.size(), 2u);
    EXPECT_TRUE(logged("Load still failing but all 1 required " + repoFolderName(Repo::vad) + " files match"));
}

TEST_F(ModelLoadingTest, RecoveryKeepsTheCacheForOfflineCancelledAndTransientFailures) {
    makeModel(folder, kVadModel);
    struct Case { std::function<std::exception_ptr()> error; bool offline; std::string line; };
    const Case cases[] = {
        {[] { return std::make_exception_ptr(UrlError(UrlError::Code::notConnectedToInternet, "offline")); }, false,
         "Load failed with transient network error; preserving model cache for resume. offline"},
        {[] { return std::make_exception_ptr(CancellationError()); }, false, "Load cancelled; preserving model cache. "},
        {corrupt, true, "Offline mode: load failed and re-download blocked. weight file truncated"},
    };
    for (const auto& c : cases) {
        log->clear();
        ModelHub::setOfflineMode(c.offline);
        int calls = 0;
        EXPECT_ANY_THROW(ModelHub::loadWithRecovery(Repo::vad, temp, {kVadModel}, std::nullopt, DownloadConfig::defaults(), {},
                                                    [&]() -> int {
                                                        ++calls;
                                                        std::rethrow_exception(c.error());
                                                    }));
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(logged(c.line)) << c.line;
        EXPECT_TRUE(fs::exists(folder / kVadModel / "coremldata.bin"));
    }
}

TEST_F(ModelLoadingTest, LoadWithRecoveryRedownloadsAndReturnsTheSecondValue) {
    makeModel(folder, kVadModel);
    writeFile(folder / "vocab.json", "{}");
    serveModel(kVadModel);
    hub().addFile(kVadRepo, "vocab.json", {"{\"1\":\"a\"}"});
    int calls = 0;
    const int value = ModelHub::loadWithRecovery(Repo::vad, temp, {kVadModel, "vocab.json"}, std::nullopt,
                                                 DownloadConfig::defaults(), {}, [&] {
                                                     if (++calls == 1) std::rethrow_exception(corrupt());
                                                     return 42;
                                                 });
    EXPECT_EQ(value, 42);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(logged("Models missing or incomplete in cache at " + folder.string() + ": [\"" + kVadModel + "\", \"vocab.json\"]"));
    EXPECT_EQ(brannowick::testing::readFile(folder / "vocab.json"), "{\"1\":\"a\"}");
}

TEST_F(ModelLoadingTest, EnsuringFilesOfflineAndIncomplete) {
    makeModel(folder, kVadModel);
    hub();
    ModelHub::setOfflineMode(true);
    try {
        ModelHub::loadWithRecovery(Repo::vad, temp, {kVadModel, "vocab.json"}, std::nullopt, DownloadConfig::defaults(), {},
                                   [] { return 0; });
        FAIL();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.kind(), DownloadError::Kind::modelMissing);
        EXPECT_EQ(e.missing(), std::vector<std::string>{"vocab.json"});
    }
    EXPECT_TRUE(logged("Offline mode: required models missing or incomplete at " + folder.string() + ": [\"vocab.json\"]"));
    EXPECT_TRUE(hub().requests().empty());

    // A compiled model holding a partial transfer counts as incomplete.
    ModelHub::setOfflineMode(false);
    writeFile(folder / kVadModel / "weights" / "weight.bin.partial", "half");
    serveModel(kVadModel);
    hub().addFile(kVadRepo, kVadModel + "/weights/weight.bin", {"whole"});
    int calls = 0;
    ModelHub::loadWithRecovery(Repo::vad, temp, {kVadModel}, std::nullopt, DownloadConfig::defaults(), {}, [&] { return ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(logged("Models missing or incomplete in cache at " + folder.string() + ": [\"" + kVadModel + "\"]"));
    EXPECT_EQ(brannowick::testing::readFile(folder / kVadModel / "weights" / "weight.bin"), "whole");

    // Nothing required: no download whatever the marker says.
    log->clear();
    ModelRegistry::setRevisionOverrides({{kVadRepo, "pinned"}});
    const auto before = hub().requests().size();
    EXPECT_EQ(ModelHub::loadWithRecovery(Repo::vad, temp, {}, std::nullopt, DownloadConfig::defaults(), {}, [] { return 7; }), 7);
    EXPECT_EQ(hub().requests().size(), before);
    EXPECT_TRUE(logged("Found "));
}

TEST_F(ModelLoadingTest, SizeDiagnosis) {
    hub().addFile(kVadRepo, kVadModel + "/coremldata.bin", {"0123456789"});
    hub().addFile(kVadRepo, kVadModel + "/model.mil", {"program"});
    hub().addFile(kVadRepo, "other.json", {"not required"});
    writeFile(folder / kVadModel / "coremldata.bin", "01234");
    writeFile(folder / kVadModel / "model.mil", "program");
    ModelHub::diagnoseLoadFailure(Repo::vad, temp, {kVadModel});
    EXPECT_TRUE(logged("Load still failing and 1 " + repoFolderName(Repo::vad) + " file(s) are smaller than their published HuggingFace size"));

    log->clear();
    writeFile(folder / kVadModel / "coremldata.bin", "0123456789");
    ModelHub::diagnoseLoadFailure(Repo::vad, temp, {kVadModel});
    EXPECT_TRUE(logged("Load still failing but all 2 required " + repoFolderName(Repo::vad) + " files match"));

    log->clear();
    hub().script("/api/models/" + kVadRepo + "/tree/main", status(429, "slow down"), 10);
    ModelHub::diagnoseLoadFailure(Repo::vad, temp, {kVadModel});
    EXPECT_TRUE(logged("Load-failure size diagnosis unavailable: "));
    EXPECT_FALSE(logged("Load still failing"));

    log->clear();
    ModelHub::setOfflineMode(true);
    ModelHub::diagnoseLoadFailure(Repo::vad, temp, {kVadModel});
    EXPECT_TRUE(messages().empty());
}

TEST_F(ModelLoadingTest, SingleFileFetchRetriesTransientFailures) {
    hub().addFile(kVadRepo, "config.json", {"{\"ok\":true}"});
    const std::string path = "/" + kVadRepo + "/resolve/main/config.json";
    const std::string url = hub().url() + path;
    hub().script(path, status(503, "busy"), 2);
    EXPECT_EQ(ModelHub::fetchFile(url, "config.json", 3, 2.0), "{\"ok\":true}");
    EXPECT_EQ(recordedSleeps(), (std::vector<double>{2.0, 4.0}));

    hub().script(path, status(503, "busy"), 1);
    EXPECT_THROW(ModelHub::fetchFile(url, "config.json", 1, 2.0), DownloadError);

    hub().script(path, status(200, ""), 1);
    try {
        ModelHub::fetchFile(url, "config.json", 1, 1.0);
        FAIL();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.kind(), DownloadError::Kind::invalidArtifact);
    }

    ModelHub::setOfflineMode(true);
    const auto before = hub().requests().size();
    try {
        ModelHub::fetchFile(url, "config.json", 3, 1.0);
        FAIL();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.kind(), DownloadError::Kind::networkDisabled);
        EXPECT_STREQ(e.what(), "Brannowick offline mode: fetchFile(config.json) blocked");
    }
    EXPECT_EQ(hub().requests().size(), before);
}
