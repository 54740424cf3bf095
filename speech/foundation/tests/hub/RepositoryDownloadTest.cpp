#include "speech/foundation/DownloadError.h"
#include "speech/foundation/ModelHubCache.h"
#include "speech/foundation/ModelHubDownload.h"
#include "speech/foundation/tests/hub/HubTestSupport.h"

#include <atomic>
#include <thread>

namespace brannowick {
namespace {

namespace fs = std::filesystem;
using testing::HubFile;
using testing::readFile;
using testing::writeFile;

class RepositoryDownloadTest : public testing::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    config.timeout = 10;
    config.stallWindow = 0;
  }
  std::vector<DownloadProgress> reports;
  ProgressHandler recorder() {
    return [this](const DownloadProgress& p) {
      std::lock_guard lock(reportMutex);
      reports.push_back(p);
    };
  }
  std::mutex reportMutex;  // guards reports
  DownloadConfig config;
};

TEST(RepositoryFilter, RequiredFileRules) {
  const std::vector<std::string> root{"Encoder.mlmodelc/", "vocab.json/"};
  EXPECT_TRUE(ModelHub::shouldInclude("Encoder.mlmodelc", true, std::nullopt, root));
  EXPECT_TRUE(ModelHub::shouldInclude("Encoder.mlmodelc/weights/weight.bin", false, std::nullopt, root));
  EXPECT_FALSE(ModelHub::shouldInclude("Other.mlmodelc", true, std::nullopt, root));
  EXPECT_TRUE(ModelHub::shouldInclude("vocab.json", false, std::nullopt, root));
  EXPECT_TRUE(ModelHub::shouldInclude("config.json", false, std::nullopt, root));
  EXPECT_TRUE(ModelHub::shouldInclude("notes.txt", false, std::nullopt, root));
  EXPECT_FALSE(ModelHub::shouldInclude("README.md", false, std::nullopt, root));
  const std::vector<std::string> sub{"S/Encoder.mlmodelc/"};
  EXPECT_TRUE(ModelHub::shouldInclude("S", true, "S", sub));
  EXPECT_TRUE(ModelHub::shouldInclude("S/Encoder.mlmodelc", true, "S", sub));
  EXPECT_FALSE(ModelHub::shouldInclude("S/Other.mlmodelc", true, "S", sub));
  EXPECT_TRUE(ModelHub::shouldInclude("S/weights.bin", false, "S", sub));
  EXPECT_TRUE(ModelHub::shouldInclude("S/tok.model", false, "S", sub));
  EXPECT_FALSE(ModelHub::shouldInclude("S/Other.mlmodelc/x.bin", false, "S", sub));
  EXPECT_FALSE(ModelHub::shouldInclude("T/weights.bin", false, "S", sub));
}

TEST_F(RepositoryDownloadTest, SubPathRepositoryLandsInItsOwnFolder) {
  const std::string repo = "Tessermond/parakeet-realtime-eou-120m-coreml";
  for (const char* p : {"160ms/streaming_encoder.mlmodelc/coremldata.bin", "160ms/streaming_encoder.mlmodelc/weights/weight.bin",
                        "160ms/decoder.mlmodelc/coremldata.bin", "160ms/joint_decision.mlmodelc/coremldata.bin",
                        "160ms/vocab.json", "160ms/Other.mlmodelc/coremldata.bin", "160ms/extra.bin", "160ms/README.md",
                        "320ms/vocab.json", "parakeet_vocab.json"})
    hub().addFile(repo, p, {std::string("content of ") + p});
  hub().addFile(repo, "160ms/empty.json", {""});
  ModelHub::download(Repo::parakeetEou160, temp, std::nullopt, {"parakeet_vocab.json"}, config, recorder());

  const fs::path folder = temp / "parakeet-eou-streaming" / "160ms";
  EXPECT_EQ(readFile(folder / "streaming_encoder.mlmodelc" / "weights" / "weight.bin"),
            "content of 160ms/streaming_encoder.mlmodelc/weights/weight.bin");
  EXPECT_EQ(readFile(folder / "vocab.json"), "content of 160ms/vocab.json");
  EXPECT_EQ(readFile(folder / "parakeet_vocab.json"), "content of parakeet_vocab.json");
  EXPECT_TRUE(fs::exists(folder / "extra.bin"));
  EXPECT_TRUE(fs::exists(folder / "empty.json"));
  EXPECT_FALSE(fs::exists(folder / "README.md"));
  EXPECT_FALSE(fs::exists(folder / "Other.mlmodelc"));
  EXPECT_TRUE(hub().requestsFor("Other.mlmodelc").empty());
  EXPECT_TRUE(hub().requestsFor("empty.json").empty());
  EXPECT_TRUE(log->contains("Downloaded all required models for parakeet-eou-streaming/160ms"));

  ASSERT_GE(reports.size(), 2u);
  EXPECT_EQ(reports.front(), (DownloadProgress{0.0, DownloadPhase::listing()}));
  EXPECT_DOUBLE_EQ(reports.back().fractionCompleted, 0.5);
  for (std::size_t i = 1; i < reports.size(); ++i) {
    EXPECT_LE(reports[i].fractionCompleted, 0.5);
    EXPECT_LE(reports[i - 1].fractionCompleted, reports[i].fractionCompleted);
  }

  // A second call finds everything on disk: listings only, no transfer.
  const auto before = hub().requestsFor("/resolve/").size();
  reports.clear();
  log->clear();
  ModelHub::download(Repo::parakeetEou160, temp, std::nullopt, {"parakeet_vocab.json"}, config, recorder());
  EXPECT_EQ(hub().requestsFor("/resolve/").size(), before);
  EXPECT_EQ(reports, (std::vector<DownloadProgress>{{0.0, DownloadPhase::listing()}}));
  std::vector<std::string> downloadedLines;
  for (const auto& m : log->messages("DownloadUtils"))
    if (m.rfind("Downloaded ", 0) == 0) downloadedLines.push_back(m);
  EXPECT_EQ(downloadedLines, std::vector<std::string>{"Downloaded all required models for parakeet-eou-streaming/160ms"});
}

TEST_F(RepositoryDownloadTest, ProgressLinesAndMissingRequiredFiles) {
  const std::string repo = "Tessermond/silero-vad-coreml";
  for (int i = 0; i < 25; ++i) hub().addFile(repo, "c" + std::to_string(100 + i) + ".json", {"{}"});
  try {
    ModelHub::download(Repo::vad, temp, std::nullopt, {}, config);
    FAIL();
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.kind(), DownloadError::Kind::modelNotFound);
    EXPECT_EQ(e.path(), "silero-vad-unified-256ms-v6.2.1.mlmodelc");
  }
  EXPECT_TRUE(fs::exists(temp / "silero-vad" / "c124.json"));
  std::vector<std::string> lines;
  for (const auto& m : log->messages("DownloadUtils"))
    if (m.rfind("Downloaded ", 0) == 0) lines.push_back(m);
  EXPECT_EQ(lines, (std::vector<std::string>{"Downloaded 10/25 files", "Downloaded 20/25 files", "Downloaded 25/25 files"}));
}

TEST_F(RepositoryDownloadTest, OfflineModeFailsBeforeAnything) {
  hub();
  ModelHub::setOfflineMode(true);
  try {
    ModelHub::download(Repo::vad, temp, std::nullopt, {}, config, recorder());
    FAIL();
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.operation(), "download(silero-vad)");
  }
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(hub().requests().empty());
  EXPECT_FALSE(fs::exists(temp / "silero-vad"));
}

TEST_F(RepositoryDownloadTest, PinnedRevisionReplacesAnUnmarkedFolder) {
  const std::string commit = "df2625ac79a7ac6b65ad868fee6d80f320da4232";
  for (const char* p : {"pyannote_segmentation.mlmodelc/coremldata.bin", "wespeaker_v2.mlmodelc/coremldata.bin"})
    hub().addFile("Tessermond/speaker-diarization-coreml", p, {"x"}, commit);
  writeFile(temp / "speaker-diarization" / "stale.bin", "old revision");
  ModelHub::download(Repo::diarizer, temp, std::nullopt, {}, config);
  EXPECT_FALSE(fs::exists(temp / "speaker-diarization" / "stale.bin"));
  EXPECT_EQ(readFile(temp / "speaker-diarization" / ".brannowick-revision"), commit + "\n");
  EXPECT_TRUE(fs::exists(temp / "speaker-diarization" / "wespeaker_v2.mlmodelc" / "coremldata.bin"));
  EXPECT_EQ(hub().requests().front().target, "/api/models/Tessermond/speaker-diarization-coreml/tree/" + commit);
}

TEST_F(RepositoryDownloadTest, RevisionOverrideReachesListingAndFiles) {
  ModelRegistry::setRevisionOverrides({{"Tessermond/silero-vad-coreml", "v2"}});
  hub().addFile("Tessermond/silero-vad-coreml", "silero-vad-unified-256ms-v6.2.1.mlmodelc/coremldata.bin", {"x"}, "v2");
  ModelHub::download(Repo::vad, temp, std::nullopt, {}, config);
  for (const auto& r : hub().requests()) EXPECT_NE(r.path.find("/v2"), std::string::npos) << r.path;
  EXPECT_EQ(readFile(temp / "silero-vad" / ".brannowick-revision"), "v2\n");
}

TEST_F(RepositoryDownloadTest, ListedPathsCannotLeaveTheModelFolder) {
  const std::string repo = "Tessermond/silero-vad-coreml";
  hub().addFile(repo, "silero-vad-unified-256ms-v6.2.1.mlmodelc/coremldata.bin", {"x"});
  hub().addFile(repo, "../../escape.json", {"bad"});
  hub().addFile(repo, "/abs.json", {"bad"});
  ModelHub::download(Repo::vad, temp / "root", std::nullopt, {}, config);
  EXPECT_FALSE(fs::exists(temp / "escape.json"));
  EXPECT_FALSE(fs::exists(temp / "root" / "escape.json"));
  EXPECT_TRUE(log->contains("Skipping unsafe path"));
}

class SubdirectoryDownloadTest : public RepositoryDownloadTest {
 protected:
  void addVoices(int count) {
    for (int i = 0; i < count; ++i)
      hub().addFile("Tessermond/kokoro-82m-coreml", "voices/v" + std::to_string(10 + i) + ".bin", {std::string(1000, 'v')});
  }
  std::vector<std::string> perFileLines() {
    std::vector<std::string> out;
    for (const auto& m : log->messages("DownloadUtils"))
      if (m.find(" voices files") != std::string::npos) out.push_back(m);
    return out;
  }
};

TEST_F(SubdirectoryDownloadTest, RunsAtMostTheConfiguredNumberOfTransfers) {
  addVoices(12);
  hub().setFileDelay(std::chrono::milliseconds(60));
  config.maxConcurrentFiles = 4;
  ModelHub::downloadSubdirectory(Repo::kokoro, "voices", temp, config, recorder());
  EXPECT_LE(hub().maxConcurrentFiles(), 4);
  EXPECT_GE(hub().maxConcurrentFiles(), 2);
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(fs::exists(temp / "voices" / ("v" + std::to_string(10 + i) + ".bin")));
  EXPECT_EQ(perFileLines(), (std::vector<std::string>{"Downloaded 5/12 voices files", "Downloaded 10/12 voices files",
                                                      "Downloaded 12/12 voices files"}));
  EXPECT_TRUE(log->contains("Downloaded voices from kokoro"));
  ASSERT_FALSE(reports.empty());
  EXPECT_DOUBLE_EQ(reports.back().fractionCompleted, 1.0);
  for (std::size_t i = 2; i < reports.size(); ++i) EXPECT_LE(reports[i - 1].fractionCompleted, reports[i].fractionCompleted);
}

TEST_F(SubdirectoryDownloadTest, NonPositiveWindowMeansOneAtATime) {
  addVoices(3);
  hub().setFileDelay(std::chrono::milliseconds(30));
  config.maxConcurrentFiles = 0;
  ModelHub::downloadSubdirectory(Repo::kokoro, "voices", temp, config);
  EXPECT_EQ(hub().maxConcurrentFiles(), 1);
}

TEST_F(SubdirectoryDownloadTest, FirstFailureStopsTheRest) {
  addVoices(12);
  hub().setFileDelay(std::chrono::milliseconds(30));
  hub().script("/Tessermond/kokoro-82m-coreml/resolve/main/voices/v12.bin",
               testing::Answer::respond(404, "gone"));
  config.maxConcurrentFiles = 4;
  try {
    ModelHub::downloadSubdirectory(Repo::kokoro, "voices", temp, config);
    FAIL();
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.kind(), DownloadError::Kind::downloadFailed);
    EXPECT_EQ(e.path(), "voices/v12.bin");
  }
  EXPECT_LT(hub().requestsFor("/resolve/").size(), 12u);
}

TEST_F(SubdirectoryDownloadTest, EmptyFolderSkipsAndOffline) {
  hub().addFile("Tessermond/kokoro-82m-coreml", "voices/keep/a.bin", {"a"});
  hub().addFile("Tessermond/kokoro-82m-coreml", "voices/skip/b.bin", {"b"});
  ModelHub::downloadSubdirectory(Repo::kokoro, "voices", temp, config, recorder(),
                                 [](const std::string& p) { return p == "voices/skip"; });
  EXPECT_TRUE(fs::exists(temp / "voices" / "keep" / "a.bin"));
  EXPECT_FALSE(fs::exists(temp / "voices" / "skip"));
  EXPECT_TRUE(hub().requestsFor("tree/main/voices/skip").empty());

  reports.clear();
  ModelHub::downloadSubdirectory(Repo::kokoro, "nothing", temp, config, recorder());
  EXPECT_TRUE(log->contains("Found 0 files in nothing"));
  EXPECT_EQ(reports.back(), (DownloadProgress{1.0, DownloadPhase::downloading(0, 0)}));

  ModelHub::setOfflineMode(true);
  try {
    ModelHub::downloadSubdirectory(Repo::kokoro, "other", temp, config);
    FAIL();
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.operation(), "download(kokoro/other)");
  }
  EXPECT_FALSE(fs::exists(temp / "other"));
}

}  // namespace
}  // namespace brannowick
