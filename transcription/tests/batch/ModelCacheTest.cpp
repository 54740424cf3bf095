#include "transcription/tests/batch/BatchAdapterFixture.h"

#include <fstream>

namespace zorel::testing {
namespace {

void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

using Service = ParakeetTranscriptionService;

TEST_F(BatchAdapterTest, ModelFolderHasFilesRules) {
  const fs::path compiled = root / "Encoder.mlmodelc";
  EXPECT_FALSE(modelFolderHasFiles(compiled, true));
  write(compiled / "model.mil", "x");
  write(compiled / "coremldata.bin", "x");
  write(compiled / "weights" / "weight.bin", "");
  EXPECT_FALSE(modelFolderHasFiles(compiled, true));  // an empty weight file
  write(compiled / "weights" / "weight.bin", "x");
  EXPECT_TRUE(modelFolderHasFiles(compiled, true));
  EXPECT_FALSE(modelFolderHasFiles(compiled, false));  // a folder is not a file

  const fs::path plain = root / "assets";
  fs::create_directories(plain / "nested");
  write(plain / "nested" / "deep.bin", "x");  // only direct files count
  EXPECT_FALSE(modelFolderHasFiles(plain, true));
  write(plain / "empty.bin", "");
  EXPECT_FALSE(modelFolderHasFiles(plain, true));
  write(plain / "one.bin", "1");
  EXPECT_TRUE(modelFolderHasFiles(plain, true));

  write(root / "vocab.json", "");
  EXPECT_FALSE(modelFolderHasFiles(root / "vocab.json", false));
  write(root / "vocab.json", "[]");
  EXPECT_TRUE(modelFolderHasFiles(root / "vocab.json", false));
  EXPECT_FALSE(modelFolderHasFiles(root / "missing.json", false));
}

TEST_F(BatchAdapterTest, CompleteCacheNeedsEveryItemAndNoPartialFile) {
  auto repository = makeFakeModelRepository(script);
  EXPECT_FALSE(Service::hasCompleteModelCache(ModelOption::parakeetEou120m, *repository));
  EXPECT_FALSE(Service::hasCompleteModelCache(ModelOption::qwen3Asr06b, *repository));

  const auto model = ModelOption::parakeetTdt06bV3;
  const fs::path folder = repository->modelsDirectory(AsrModelVersion::v3);
  const auto items = requiredCacheItems(model);
  ASSERT_GE(items.size(), 4u);
  layOutModelFolder(folder, items);
  EXPECT_FALSE(Service::hasCompleteModelCache(model, *repository));  // the package does not see it yet
  script->present.insert(AsrModelVersion::v3);
  EXPECT_TRUE(Service::hasCompleteModelCache(model, *repository));

  write(folder / items[0] / "weights" / "weight.bin.partial", "x");
  EXPECT_FALSE(Service::hasCompleteModelCache(model, *repository));
  fs::remove(folder / items[0] / "weights" / "weight.bin.partial");

  write(folder / items.back(), "");
  EXPECT_FALSE(Service::hasCompleteModelCache(model, *repository));
  write(folder / items.back(), "{}");
  EXPECT_TRUE(Service::hasCompleteModelCache(model, *repository));

  // A link out of the cache is not walked into.
  const fs::path outside = root / "outside";
  write(outside / "stale.partial", "x");
  fs::create_directory_symlink(outside, folder / "link");
  EXPECT_TRUE(Service::folderHasRequiredModels(folder, items));
  EXPECT_TRUE(Service::folderHasRequiredModels(root / "does-not-exist", {}));
}

TEST(ModelOptionCatalogue, VersionsAndItems) {
  EXPECT_EQ(asrModelVersion(ModelOption::parakeetTdt01b), AsrModelVersion::v3);
  EXPECT_EQ(asrModelVersion(ModelOption::parakeetTdt06b), AsrModelVersion::v2);
  EXPECT_EQ(asrModelVersion(ModelOption::parakeetUltra), AsrModelVersion::ultra);
  EXPECT_FALSE(asrModelVersion(ModelOption::parakeetEou120m));
  EXPECT_FALSE(asrModelVersion(ModelOption::qwen3Asr06b));
  EXPECT_EQ(requiredCacheItems(ModelOption::parakeetEou120m),
            (std::vector<std::string>{"streaming_encoder.mlmodelc", "decoder.mlmodelc", "joint_decision.mlmodelc",
                                      "vocab.json"}));
  EXPECT_TRUE(requiredCacheItems(ModelOption::qwen3Asr06b).empty());
  EXPECT_TRUE(isCompiledModelItem("Decoder.MLMODELC"));
  EXPECT_FALSE(isCompiledModelItem("vocab.json"));
}

}  // namespace
}  // namespace zorel::testing
