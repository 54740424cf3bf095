#include "speech/foundation/AssetDownloader.h"
#include "speech/foundation/tests/hub/HubTestSupport.h"

namespace brannowick {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

class AssetDownloaderTest : public testing::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    hub().addFile("T/assets", "voice.bin", {"voice data"});
  }
  AssetDownloader::Descriptor descriptor(AssetDownloader::TransferMode mode, const fs::path& destination,
                                         bool skip = false, const std::string& file = "voice.bin") {
    return {"voice pack", hub().url() + "/T/assets/resolve/main/" + file, destination, skip, std::move(mode)};
  }
  const AppLogger logger{"Assets"};
};

TEST_F(AssetDownloaderTest, BothModesFetchIntoNewFolders) {
  const fs::path viaData = temp / "a" / "b" / "data.bin";
  EXPECT_EQ(AssetDownloader::download(descriptor(AssetDownloader::DataMode{AssetDownloader::writeAtomically}, viaData),
                                      ModelHub::session(), logger),
            viaData);
  EXPECT_EQ(readFile(viaData), "voice data");
  const fs::path viaFile = temp / "c" / "file.bin";
  writeFile(viaFile, "old");
  AssetDownloader::download(descriptor(AssetDownloader::FileMode{AssetDownloader::replaceByMove}, viaFile),
                            ModelHub::session(), logger);
  EXPECT_EQ(readFile(viaFile), "voice data");
  EXPECT_TRUE(log->contains("Downloading voice pack\u2026"));
  EXPECT_TRUE(log->contains("Cached voice pack at " + viaFile.string()));
}

TEST_F(AssetDownloaderTest, ExistingDestinationIsKeptWhenAsked) {
  const fs::path existing = temp / "empty.bin";
  writeFile(existing, "");
  AssetDownloader::download(descriptor(AssetDownloader::DataMode{AssetDownloader::writeAtomically}, existing, true),
                            ModelHub::session(), logger);
  EXPECT_EQ(readFile(existing), "");
  EXPECT_TRUE(hub().requests().empty());
}

TEST_F(AssetDownloaderTest, FailedAnswerLeavesTheDestinationAlone) {
  const fs::path destination = temp / "kept.bin";
  writeFile(destination, "previous");
  for (auto mode : {AssetDownloader::TransferMode{AssetDownloader::DataMode{AssetDownloader::writeAtomically}},
                    AssetDownloader::TransferMode{AssetDownloader::FileMode{AssetDownloader::replaceByMove}}}) {
    try {
      AssetDownloader::download(descriptor(mode, destination, false, "missing.bin"), ModelHub::session(), logger);
      ADD_FAILURE();
    } catch (const AssetDownloader::Error& e) {
      EXPECT_EQ(e.statusCode(), 404);
      EXPECT_STREQ(e.what(), "Unexpected response (status 404) while downloading voice pack");
    }
    EXPECT_EQ(readFile(destination), "previous");
  }
  EXPECT_EQ(AssetDownloader::fetchData(hub().url() + "/T/assets/resolve/main/voice.bin", "voice", ModelHub::session(), logger),
            "voice data");
  EXPECT_THROW(AssetDownloader::fetchData(hub().url() + "/none", "none", ModelHub::session(), logger), AssetDownloader::Error);
}

}  // namespace
}  // namespace brannowick
