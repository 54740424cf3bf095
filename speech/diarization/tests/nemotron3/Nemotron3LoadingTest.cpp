#include "speech/diarization/nemotron3/Nemotron3Error.h"
#include "speech/diarization/nemotron3/Nemotron3Models.h"
#include "speech/foundation/tests/hub/HubTestSupport.h"
#include "speech/foundation/tests/hub/StubModelBackend.h"

#include <gtest/gtest.h>

using namespace brannowick;
using brannowick::testing::HubTest;
using brannowick::testing::StubBackendHubTest;
using brannowick::testing::readFile;
using brannowick::testing::writeFile;
namespace fs = std::filesystem;

namespace {

const std::string kRepo = "Tessermond/nemotron-3-diarization-coreml";
const std::string kModel = "monolithic/v2/Nemotron3Diarizer_fast.mlmodelc/coremldata.bin";

class Nemotron3Loading : public StubBackendHubTest {
protected:
    void SetUp() override {
        StubBackendHubTest::SetUp();
        repository = temp / "nemotron-3-diarization";
        hub().addFile(kRepo, kModel, {"model"});
        hub().addFile(kRepo, "learnable_sil_emb.bin", {std::string(2048, '\0')});
        hub().addFile(kRepo, "pre_encode_proj_t.bin", {std::string(16, '\0')});
    }
    std::size_t requestsFor(const std::string& fragment) {
        std::size_t n = 0;
        for (const auto& r : hub().requestsFor(fragment)) n += r.path.find("/resolve/") != std::string::npos;
        return n;
    }
    void cache(const std::string& marker) {
        writeFile(repository / kModel, "model");
        writeFile(repository / "learnable_sil_emb.bin", std::string(2048, '\0'));
        writeFile(repository / "leftover", "x");
        if (!marker.empty()) writeFile(repository / ".brannowick-nemotron3-weights", marker);
    }

    fs::path repository;
    const Nemotron3Config config = Nemotron3Config::fast();
};

} // namespace

TEST_F(Nemotron3Loading, FreshDownloadWritesTheMarker) {
    const auto models = Nemotron3Models::loadFromHuggingFace(config, temp);
    EXPECT_EQ(models.silenceEmbedding().size(), 512u);
    EXPECT_EQ(readFile(repository / ".brannowick-nemotron3-weights"), "ga-2026-09-23\n");
    EXPECT_EQ(requestsFor("pre_encode_proj_t.bin"), 0u);  // monolithic form: not needed
}

TEST_F(Nemotron3Loading, StaleCachesAreReplacedCurrentOnesKept) {
    const struct {
        const char* marker;
        bool replaced;
        const char* line;
    } cases[] = {
        {"", true, "Cached Nemotron 3 models are from an earlier release; replacing with ga-2026-09-23."},
        {"ga-2025-01-01\n", true, "Cached Nemotron 3 models are from ga-2025-01-01; replacing with ga-2026-09-23."},
        {"ga-2026-09-23", false, nullptr},
    };
    for (const auto& c : cases) {
        std::error_code ec;
        fs::remove_all(repository, ec);
        cache(c.marker);
        const auto before = requestsFor("coremldata.bin");
        Nemotron3Models::loadFromHuggingFace(config, temp);
        EXPECT_EQ(fs::exists(repository / "leftover"), !c.replaced) << c.marker;
        EXPECT_EQ(requestsFor("coremldata.bin") > before, c.replaced) << c.marker;
        if (c.line) {
            EXPECT_TRUE(log->contains(c.line)) << c.line;
        }
    }
}

TEST_F(Nemotron3Loading, TheStaleCheckRemovesALinkNotItsTarget) {
    const fs::path elsewhere = temp / "precious";
    writeFile(elsewhere / "keep.txt", "mine");
    fs::create_directory_symlink(elsewhere, repository);
    Nemotron3Models::removeStaleCache(repository);
    EXPECT_FALSE(fs::exists(fs::symlink_status(repository)));
    EXPECT_EQ(readFile(elsewhere / "keep.txt"), "mine");
}

TEST_F(Nemotron3Loading, OnlyMissingWeightsAreFetched) {
    cache("ga-2026-09-23\n");
    fs::remove(repository / "learnable_sil_emb.bin");
    Nemotron3Models::loadFromHuggingFace(config, temp);
    EXPECT_EQ(requestsFor("learnable_sil_emb.bin"), 1u);
    EXPECT_EQ(requestsFor("coremldata.bin"), 0u);
}

TEST_F(Nemotron3Loading, WeightFileSizesAreChecked) {
    const fs::path folder = temp / "local";
    writeFile(folder / "Nemotron3Diarizer_fast.mlmodelc" / "coremldata.bin", "m");
    const struct {
        std::size_t bytes;
        const char* error;
    } cases[] = {{2052, "Failed to load Nemotron 3 diarization model: learnable_sil_emb.bin has 513 floats, expected 512"},
                 {2050, nullptr}};
    for (const auto& c : cases) {
        writeFile(folder / "learnable_sil_emb.bin", std::string(c.bytes, '\0'));
        if (c.error) {
            try {
                Nemotron3Models::load(config, folder);
                ADD_FAILURE();
            } catch (const Nemotron3Error& e) {
                EXPECT_STREQ(e.what(), c.error);
            }
        } else {
            EXPECT_NO_THROW(Nemotron3Models::load(config, folder));
        }
    }
    auto split = *Nemotron3Config::preset("fast32-split");
    writeFile(folder / split.modelFileName / "coremldata.bin", "m");
    writeFile(folder / "pre_encode_proj_t.bin", std::string(2097148, '\0'));
    EXPECT_THROW(Nemotron3Models::load(split, folder), Nemotron3Error);
    writeFile(folder / "pre_encode_proj_t.bin", std::string(2097152, '\0'));
    EXPECT_NO_THROW(Nemotron3Models::load(split, folder));
    try {
        Nemotron3Models::load(*Nemotron3Config::preset("low"), folder);
        ADD_FAILURE();
    } catch (const Nemotron3Error& e) {
        EXPECT_EQ(e.kind(), Nemotron3Error::Kind::modelLoadFailed);
        EXPECT_NE(std::string(e.what()).find("Neither Nemotron3Diarizer_low.mlmodelc nor its .mlpackage found at"), std::string::npos);
    }
}
