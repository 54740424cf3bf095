#include "speech/foundation/ModelHubCache.h"
#include "speech/foundation/tests/hub/HubTestSupport.h"

namespace brannowick {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;
using CacheTest = testing::HubTest;

const std::string kCommit = "df2625ac79a7ac6b65ad868fee6d80f320da4232";

TEST_F(CacheTest, RevisionComesFromTheCatalogueUnlessOverridden) {
  EXPECT_EQ(ModelHub::revision(Repo::diarizer), kCommit);
  EXPECT_EQ(ModelHub::revision(Repo::parakeetV3), "main");
  ModelRegistry::setRevisionOverrides({{"Tessermond/parakeet-tdt-0.6b-v3-coreml", "v1.2"}});
  EXPECT_EQ(ModelHub::revision(Repo::parakeetV3), "v1.2");
}

TEST_F(CacheTest, MarkerRules) {
  const fs::path folder = temp / "repo";
  fs::create_directories(folder);
  EXPECT_TRUE(ModelHub::revisionMatches(folder, "main"));
  EXPECT_FALSE(ModelHub::revisionMatches(folder, kCommit));
  writeFile(folder / ".brannowick-revision", kCommit + "\n  ");
  EXPECT_TRUE(ModelHub::revisionMatches(folder, kCommit));
  EXPECT_FALSE(ModelHub::revisionMatches(folder, "main"));
  writeFile(folder / ".brannowick-revision", "DF2625AC79A7AC6B65AD868FEE6D80F320DA4232");
  EXPECT_FALSE(ModelHub::revisionMatches(folder, kCommit));
  writeFile(folder / ".brannowick-revision", std::string("\xFF\xFE", 2));
  EXPECT_FALSE(ModelHub::revisionMatches(folder, "\xFF\xFE"));
}

TEST_F(CacheTest, PreparingAFolderForARevision) {
  const fs::path folder = temp / "nested" / "repo";
  writeFile(folder / "old.bin", "old");
  ModelHub::revisionMarker(folder, kCommit);  // pinned, no marker: emptied
  EXPECT_FALSE(fs::exists(folder / "old.bin"));
  EXPECT_EQ(readFile(folder / ".brannowick-revision"), kCommit + "\n");
  EXPECT_EQ(fs::file_size(folder / ".brannowick-revision"), 41u);

  writeFile(folder / "kept.bin", "k");
  ModelHub::revisionMarker(folder, kCommit);  // matching marker: untouched
  EXPECT_TRUE(fs::exists(folder / "kept.bin"));

  ModelHub::revisionMarker(folder, "main");  // marker names a commit: emptied, no marker
  EXPECT_FALSE(fs::exists(folder / "kept.bin"));
  EXPECT_FALSE(fs::exists(folder / ".brannowick-revision"));
  writeFile(folder / "main.bin", "m");
  ModelHub::revisionMarker(folder, "main");
  EXPECT_TRUE(fs::exists(folder / "main.bin"));
}

TEST_F(CacheTest, EnsureDirectoryReplacesBlockingFiles) {
  writeFile(temp / "x" / "a", "file in the way");
  ModelHub::ensureDirectory(temp / "x" / "a" / "b" / "c");
  EXPECT_TRUE(fs::is_directory(temp / "x" / "a" / "b" / "c"));
  EXPECT_TRUE(log->contains("Removing file blocking directory creation: " + (temp / "x" / "a").string()));
  ModelHub::ensureDirectory(temp / "x" / "a" / "b" / "c");  // already there: nothing happens
}

TEST_F(CacheTest, CompiledModelCheck) {
  struct Row {
    std::function<void(const fs::path&)> make;
    long code;
    std::string description;
  };
  const Row rows[] = {
      {[](const fs::path&) {}, kFileNoSuchFileError, "Model file not found: Enc"},
      {[](const fs::path& p) { writeFile(p, "x"); }, kFileReadCorruptFileError, "Model path is not a directory: Enc"},
      {[](const fs::path& p) { fs::create_directories(p); }, kFileReadCorruptFileError, "Missing coremldata.bin in model: Enc"},
  };
  int i = 0;
  for (const auto& row : rows) {
    const fs::path model = temp / ("m" + std::to_string(i++)) / "Enc.mlmodelc";
    row.make(model);
    try {
      ModelHub::validateModelBundle(model, "Enc");
      ADD_FAILURE();
    } catch (const ModelHub::ModelBundleError& e) {
      EXPECT_EQ(e.code(), row.code);
      EXPECT_EQ(e.what(), row.description);
    }
  }
  writeFile(temp / "ok.mlmodelc" / "coremldata.bin", "");
  EXPECT_NO_THROW(ModelHub::validateModelBundle(temp / "ok.mlmodelc", "ok"));
}

TEST_F(CacheTest, MissingAndIncompleteFiles) {
  writeFile(temp / "Encoder.mlmodelc" / "coremldata.bin", "c");
  writeFile(temp / "Encoder.mlmodelc" / "weights" / "weight.bin.partial", "p");
  writeFile(temp / "Decoder.mlmodelc" / "coremldata.bin", "c");
  fs::create_directories(temp / "vocab.json");  // a folder of that name counts as present
  fs::create_directories(temp / "Joint.mlmodelc");
  const std::set<std::string> required{"Encoder.mlmodelc", "Decoder.mlmodelc", "Joint.mlmodelc", "vocab.json", "meta.json"};
  EXPECT_EQ(ModelHub::missingOrIncompleteFiles(required, temp),
            (std::vector<std::string>{"Encoder.mlmodelc", "Joint.mlmodelc", "meta.json"}));
  EXPECT_EQ(ModelHub::missingFiles(required, temp), (std::vector<std::string>{"meta.json"}));
  fs::remove(temp / "Encoder.mlmodelc" / "weights" / "weight.bin.partial");
  EXPECT_EQ(ModelHub::missingOrIncompleteFiles(required, temp), (std::vector<std::string>{"Joint.mlmodelc", "meta.json"}));
}

TEST_F(CacheTest, DeletingACorruptFolder) {
  ModelHub::deleteCorruptedCache(temp / "absent");
  EXPECT_TRUE(log->entries().empty());
  writeFile(temp / "bad" / "x.bin", "x");
  ModelHub::deleteCorruptedCache(temp / "bad");
  EXPECT_FALSE(fs::exists(temp / "bad"));
  EXPECT_TRUE(log->contains("Successfully deleted corrupted cache at " + (temp / "bad").string()));
}

TEST_F(CacheTest, UndersizedFilesAndPathMatches) {
  writeFile(temp / "Encoder.mlmodelc" / "weights" / "weight.bin", std::string(40, 'w'));
  writeFile(temp / "long.bin", std::string(50, 'l'));
  const std::vector<RemoteFile> hubFiles{{"sub/Encoder.mlmodelc/weights/weight.bin", 100},
                                         {"sub/missing.bin", 10},
                                         {"sub/long.bin", 20},
                                         {"sub/zero.bin", 0},
                                         {"sub/unknown.bin", -1}};
  EXPECT_EQ(ModelHub::undersizedFiles(hubFiles, temp, "sub"),
            (std::vector<std::string>{"Encoder.mlmodelc/weights/weight.bin (40/100 bytes)", "missing.bin (0/10 bytes)"}));

  const std::vector<std::string> required{"Encoder.mlmodelc"};
  EXPECT_TRUE(ModelHub::matchesRequiredPath("Encoder.mlmodelc", true, required));
  EXPECT_TRUE(ModelHub::matchesRequiredPath("Encoder.mlmodelc/coremldata.bin", false, required));
  EXPECT_FALSE(ModelHub::matchesRequiredPath("Encoder.mlmodelc.bak", false, required));
  EXPECT_TRUE(ModelHub::matchesRequiredPath("a", true, {"a/b/c.json"}));
  EXPECT_FALSE(ModelHub::matchesRequiredPath("a", false, {"a/b/c.json"}));

  EXPECT_FALSE(ModelHub::isUnlistedPlainFile("Decoder.mlmodelc", {}));
  EXPECT_TRUE(ModelHub::isUnlistedPlainFile("sub/vocab.json", {"config.json"}));
  EXPECT_FALSE(ModelHub::isUnlistedPlainFile("sub/vocab.json", {"vocab.json"}));
}

TEST_F(CacheTest, ClearingAndTheModelsRoot) {
  ::setenv("XDG_DATA_HOME", (temp / "data").c_str(), 1);
  EXPECT_EQ(ModelHub::modelsRoot(), temp / "data" / "Brannowick" / "Models");
  writeFile(ModelHub::modelsRoot() / "parakeet-eou-streaming" / "160ms" / "a.bin", "a");
  writeFile(ModelHub::modelsRoot() / "silero-vad" / "b.bin", "b");
  ModelHub::clearCache(Repo::parakeetEou160, ModelHub::modelsRoot());
  EXPECT_FALSE(fs::exists(ModelHub::modelsRoot() / "parakeet-eou-streaming" / "160ms"));
  EXPECT_TRUE(fs::exists(ModelHub::modelsRoot() / "silero-vad" / "b.bin"));
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  ::setenv("HOME", temp.c_str(), 1);
  writeFile(temp / ".cache" / "brannowick" / "old.bin", "o");
  ModelHub::clearAllCaches();
  ::setenv("HOME", savedHome.c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_FALSE(fs::exists(temp / "data" / "Brannowick" / "Models"));
  EXPECT_FALSE(fs::exists(temp / ".cache" / "brannowick"));
  EXPECT_TRUE(log->contains("All model caches cleared"));
}

}  // namespace
}  // namespace brannowick
