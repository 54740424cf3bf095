// Loading the Sortformer models through a loopback hub: a model the runtime
// cannot run keeps its cache (fetched once over two initialises), and an
// offline load deletes nothing.
#include "speech/diarization/sortformer/OfflineSortformerDiarizer.h"
#include "speech/diarization/sortformer/SortformerModels.h"
#include "speech/foundation/ModelHub.h"
#include "speech/foundation/ml/ModelError.h"
#include "speech/foundation/tests/hub/HubTestSupport.h"

#include <gtest/gtest.h>

using namespace brannowick;
using brannowick::testing::HubTest;
namespace fs = std::filesystem;

namespace {
const std::string kRepo = "Tessermond/diar-streaming-sortformer-coreml";

// A compiled model folder whose operation list names an operation this
// runtime does not have.
void serveUnsupportedModel(brannowick::testing::FakeHub& hub, const std::string& folder) {
    hub.addFile(kRepo, folder + "/model.mil",
                {"program(1.3)\n{\n    func main<ios18>(tensor<fp32, [1]> x) {\n"
                 "        tensor<fp32, [1]> y = relu(x = x)[name = string(\"y\")];\n    } -> (y);\n}\n"});
    hub.addFile(kRepo, folder + "/metadata.json",
                {R"([{"mlProgramOperationTypeHistogram": {"Ios18.relu": 1, "Ios18.made_up_op": 1}}])"});
    hub.addFile(kRepo, folder + "/coremldata.bin", {"x"});
}
} // namespace

TEST_F(HubTest, SortformerModelTheRuntimeCannotRunIsFetchedOnce) {
    const auto config = SortformerConfig::defaultConfig();
    const auto file = ModelNames::Sortformer::fileName(config.precision, *config.modelVariant);
    serveUnsupportedModel(hub(), file);
    const fs::path base = temp / "models";
    auto attempt = [&] {
        try {
            SortformerModels::loadFromHub(config, base);
            ADD_FAILURE() << "loaded";
        } catch (const ml::ModelError& e) {
            EXPECT_EQ(e.kind(), ml::ModelError::Kind::unsupported);
        }
    };
    attempt();
    const auto requests = hub().requests().size();
    EXPECT_TRUE(fs::exists(base / "sortformer" / file / "model.mil"));
    attempt();
    EXPECT_EQ(hub().requests().size(), requests);  // kept the cache: nothing fetched again

    // The offline model too.
    const auto offline = ModelNames::Sortformer::offlineFileName(config.precision);
    serveUnsupportedModel(hub(), offline);
    OfflineSortformerDiarizer diarizer;
    EXPECT_THROW(OfflineSortformerModels::loadFromHub(diarizer.config(), base, ml::ComputeUnits::cpuOnly), ml::ModelError);
    EXPECT_TRUE(fs::exists(base / "sortformer" / offline / "model.mil"));
}

TEST_F(HubTest, SortformerOfflineModeDeletesNothing) {
    const auto config = SortformerConfig::defaultConfig();
    const auto file = ModelNames::Sortformer::fileName(config.precision, *config.modelVariant);
    const fs::path folder = temp / "models" / "sortformer" / file;
    fs::create_directories(folder);
    brannowick::testing::writeFile(folder / "coremldata.bin", "damaged");
    const bool was = ModelHub::offlineMode();
    ModelHub::setOfflineMode(true);
    EXPECT_ANY_THROW(SortformerModels::loadFromHub(config, temp / "models"));
    ModelHub::setOfflineMode(was);
    EXPECT_TRUE(fs::exists(folder / "coremldata.bin"));
    EXPECT_TRUE(hub().requests().empty());
}
