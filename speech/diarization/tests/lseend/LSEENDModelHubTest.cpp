#include "speech/diarization/lseend/LSEENDError.h"
#include "speech/diarization/lseend/LSEENDModel.h"
#include "speech/foundation/tests/hub/HubTestSupport.h"

#include "TinyLSEENDModel.h"

#include <gtest/gtest.h>

using namespace brannowick;
using brannowick::testing::HubTest;
namespace fs = std::filesystem;

namespace {
const std::string kRepo = "Tessermond/ls-eend-coreml";
const std::string kModelPath = "optimized/ami/100ms/ls_eend_ami_100ms.mlmodelc";
} // namespace

TEST_F(HubTest, LSEENDModelIsDownloadedOnceThenLoadedFromTheCache) {
    // Serve the tiny model's files under the variant's path in the repository.
    const fs::path made = brannowick::test::writeTinyLSEENDModel(temp / "made.mlmodelc");
    for (const char* file : {"model.mil", "metadata.json"})
        hub().addFile(kRepo, kModelPath + "/" + file, {brannowick::testing::readFile(made / file)});
    const fs::path base = temp / "models";
    const auto model = LSEENDModel::loadFromHuggingFace(ModelNames::LSEEND::Variant::ami,
                                                        ModelNames::LSEEND::StepSize::step100ms, base);
    EXPECT_EQ(model->metadata().maxSpeakers, 2);
    EXPECT_TRUE(fs::exists(base / "ls-eend/ami" / kModelPath / "model.mil"));
    const auto requests = hub().requests().size();
    LSEENDModel::loadFromHuggingFace(ModelNames::LSEEND::Variant::ami, ModelNames::LSEEND::StepSize::step100ms, base);
    EXPECT_EQ(hub().requests().size(), requests);  // a cached model needs no network
}

TEST_F(HubTest, LSEENDModelMissingAfterTheDownloadIsAnError) {
    hub().addFile(kRepo, "optimized/ami/100ms/other.txt", {"x"});
    try {
        LSEENDModel::loadFromHuggingFace(ModelNames::LSEEND::Variant::ami, ModelNames::LSEEND::StepSize::step100ms,
                                         temp / "models");
        ADD_FAILURE();
    } catch (const LSEENDError& e) {
        EXPECT_EQ(e.kind(), LSEENDError::Kind::initializationFailed);
        EXPECT_NE(std::string(e.what()).find("Expected HF path: 100ms/ls_eend_ami_100ms.mlmodelc"), std::string::npos);
    }
}
