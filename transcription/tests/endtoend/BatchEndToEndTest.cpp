// The real batch adapter over the real model repository and recognizer: the
// model cache is laid out in a temporary data folder and the recognizer runs
// the speech package's fake models, whose audio encodes the tokens to decode.
// With ZOREL_REAL_ASR_MODEL_DIR (a downloaded model folder) and
// ZOREL_REAL_ASR_MODEL_VERSION ("v2", "v3"...), a second test runs the real
// model the same way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "runtime/TestRuntime.h"
#include "speech/asr/testing/FakeAsrKit.h"
#include "speech/foundation/MLModelConfigurationUtils.h"
#include "transcription/ModelFiles.h"
#include "transcription/ParakeetTranscriptionService.h"
#include "transcription/testing/FakeSpeechBackend.h"

namespace zorel {
namespace {

namespace fs = std::filesystem;

// A data folder of its own for one test, restored afterwards.
struct TemporaryDataHome {
  fs::path path = fs::temp_directory_path() / ("zorel-e2e-" + std::to_string(std::random_device{}()));
  std::optional<std::string> previous;
  TemporaryDataHome() {
    if (const char* v = std::getenv("XDG_DATA_HOME")) previous = v;
    fs::create_directories(path);
    ::setenv("XDG_DATA_HOME", path.c_str(), 1);
  }
  ~TemporaryDataHome() {
    if (previous) ::setenv("XDG_DATA_HOME", previous->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

TranscriptionModelContext v2Context() {
  return TranscriptionModelContext{.identifier = std::string(rawValue(ModelOption::parakeetTdt06b)),
                                   .provider = TranscriptionProvider::parakeet,
                                   .cacheDirectoryName = "parakeet-tdt-0.6b-v2-coreml",
                                   .isEnglishOnly = true};
}

TEST(BatchEndToEnd, PreparesFromTheCacheAndTranscribesTwoSeconds) {
  TemporaryDataHome home;
  runtime::TestRuntime rt(true);
  const fs::path folder = brannowick::MLModelConfigurationUtils::defaultModelsDirectory(brannowick::Repo::parakeetV2);
  ASSERT_EQ(folder.string().rfind(home.path.string(), 0), 0u);
  testing::layOutModelFolder(folder, requiredCacheItems(ModelOption::parakeetTdt06b));

  auto env = ParakeetServiceEnvironment::standard();
  env.isRunningTests = false;
  env.isConnected = [] { return false; };  // proves that nothing is fetched
  env.speech.models = makeBrannowickModelRepository(
      [](const fs::path&, const brannowick::ml::ModelConfiguration&, AsrModelVersion version) {
        auto models = brannowick::testing::FakeAsrKit::make(version).models;
        models.vocabulary[5] = "\u2581Hel";
        models.vocabulary[6] = "lo";
        models.vocabulary[7] = "\u2581world";
        return models;
      });
  auto adapter = ParakeetTranscriptionService::create(env);
  EXPECT_TRUE(adapter->isModelCached(v2Context()));
  EXPECT_TRUE(ParakeetTranscriptionService::hasCompleteModelCache(ModelOption::parakeetTdt06b, *env.speech.models));

  // 25 frames of 1280 samples: 2 s, "Hello world" (tokens 5, 6 and 7 of the fake vocabulary).
  std::vector<brannowick::testing::FrameSpec> frames(25, brannowick::testing::blank());
  frames[4] = brannowick::testing::token(5);
  frames[5] = brannowick::testing::token(6);
  frames[12] = brannowick::testing::token(7);
  TranscriptionRequest request;
  request.samples = brannowick::testing::makeAudio(frames);
  ASSERT_EQ(request.samples.size(), 32000u);
  request.sampleRate = 16000;
  auto work = [&]() -> runtime::Task<TranscriptionResult> {
    co_return co_await adapter->transcribe(std::move(request), v2Context());
  };
  const TranscriptionResult result = rt.run(work);
  EXPECT_EQ(result.text, "Hello world");
  EXPECT_EQ(result.asrModelUsed, "v2");
  EXPECT_TRUE(adapter->isPrepared(v2Context()));
  ASSERT_EQ(result.wordTimings.size(), 2u);
  EXPECT_EQ(result.wordTimings[0].word, "Hello");
  EXPECT_EQ(result.wordTimings[1].word, "world");
  EXPECT_EQ(result.tokenTimings.size(), 3u);

  auto unload = [&]() -> runtime::Task<void> { co_await adapter->unload(v2Context()); };
  rt.run(unload);
  EXPECT_FALSE(adapter->isPrepared(v2Context()));
}

TEST(BatchEndToEnd, RealModelFolderWhenNamed) {
  const char* dir = std::getenv("ZOREL_REAL_ASR_MODEL_DIR");
  const char* versionText = std::getenv("ZOREL_REAL_ASR_MODEL_VERSION");
  if (!dir || !versionText) GTEST_SKIP() << "set ZOREL_REAL_ASR_MODEL_DIR and ZOREL_REAL_ASR_MODEL_VERSION to run";
  const auto version = brannowick::versionFromName(versionText);
  ASSERT_TRUE(version) << versionText;
  TemporaryDataHome home;
  runtime::TestRuntime rt(true);
  const fs::path folder = brannowick::MLModelConfigurationUtils::defaultModelsDirectory(repoOf(*version));
  fs::create_directories(folder.parent_path());
  fs::create_directory_symlink(fs::absolute(dir), folder);

  auto env = ParakeetServiceEnvironment::standard();
  env.isConnected = [] { return false; };
  auto adapter = ParakeetTranscriptionService::create(env);
  TranscriptionModelContext ctx{.identifier = "Real model", .isEnglishOnly = *version == AsrModelVersion::v2};
  if (*version != AsrModelVersion::v2 && *version != AsrModelVersion::v3) GTEST_SKIP() << "v2 or v3 only";
  TranscriptionRequest request;
  request.samples.assign(32000, 0.0f);
  auto work = [&]() -> runtime::Task<TranscriptionResult> {
    co_return co_await adapter->transcribe(std::move(request), ctx);
  };
  const TranscriptionResult result = rt.run(work);
  EXPECT_TRUE(result.confidence.has_value());
}

}  // namespace
}  // namespace zorel
