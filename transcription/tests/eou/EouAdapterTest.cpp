#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "runtime/Cancellation.h"
#include "runtime/TestRuntime.h"
#include "speech/foundation/DomainError.h"
#include "speech/foundation/ModelRegistry.h"
#include "speech/foundation/tests/hub/FakeHub.h"
#include "transcription/ModelFiles.h"
#include "transcription/ParakeetEouTranscriptionService.h"
#include "transcription/TranscriptionError.h"
#include "transcription/testing/FakeSpeechBackend.h"
#include "transcription/testing/RunToEnd.h"

namespace zorel::testing {
namespace {

namespace fs = std::filesystem;
using State = TranscriptionPreparationState;

TranscriptionModelContext eouContext(std::string cache = "parakeet-eou-streaming/160ms") {
  TranscriptionModelContext c;
  c.identifier = "Parakeet EOU";
  c.provider = TranscriptionProvider::parakeetEou;
  c.cacheDirectoryName = std::move(cache);
  c.repoName = "parakeet-realtime-eou-120m-coreml";
  c.isEnglishOnly = true;
  return c;
}

struct EouAdapterTest : ::testing::Test {
  runtime::TestRuntime rt{true};
  fs::path root = fs::temp_directory_path() / ("zorel-eou-" + std::to_string(std::random_device{}()));
  std::shared_ptr<FakeEouRecognizer::Script> script = std::make_shared<FakeEouRecognizer::Script>();
  bool connected = true;
  EouServiceEnvironment env;
  std::shared_ptr<ParakeetEouTranscriptionService> adapter;

  void SetUp() override {
    fs::create_directories(root);
    env.makeRecognizer = [this](const EouRecognizer::Options& options) -> std::unique_ptr<EouRecognizer> {
      std::lock_guard lock(script->mutex);
      ++script->made;
      script->lastOptions = options;
      return std::make_unique<FakeEouRecognizer>(script);
    };
    env.makeConfiguration = [](bool allow) {
      brannowick::ml::ModelConfiguration c;
      c.allowLowPrecisionAccumulationOnGPU = allow;
      return c;
    };
    env.isConnected = [this] { return connected; };
    env.modelsRoot = [this] { return root; };
    adapter = ParakeetEouTranscriptionService::create(env);
  }
  void TearDown() override {
    adapter.reset();
    rt.runUntilIdle();
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  void layOut(const std::string& cache = "parakeet-eou-streaming/160ms") {
    layOutModelFolder(root / cache, eouRequiredItems());
  }

  template <class F>
  std::exception_ptr runCatching(F& work) {
    return runToEnd(rt, work);
  }

  std::vector<State> prepare(const TranscriptionModelContext& ctx, std::exception_ptr* error = nullptr) {
    std::vector<State> states;
    auto work = [&]() -> runtime::Task<void> {
      co_await adapter->prepare(ctx, [&](const State& s) { states.push_back(s); });
    };
    auto failure = runCatching(work);
    if (error) {
      *error = failure;
    } else if (failure) {
      ADD_FAILURE() << "prepare failed";
    }
    return states;
  }

  TranscriptionResult transcribe(std::vector<float> samples, double rate) {
    TranscriptionRequest request;
    request.samples = std::move(samples);
    request.sampleRate = rate;
    auto work = [&]() -> runtime::Task<TranscriptionResult> {
      co_return co_await adapter->transcribe(std::move(request), eouContext());
    };
    return rt.run(work);
  }

  long adapterCode(std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const brannowick::DomainError& e) {
      EXPECT_EQ(e.domain(), "ParakeetEouTranscriptionService");
      return e.code();
    } catch (...) {
      return 0;
    }
  }
};

TEST_F(EouAdapterTest, CachedModelPreparesOnceWithTheStreamingOptions) {
  layOut();
  EXPECT_TRUE(adapter->isModelCached(eouContext()));
  EXPECT_EQ(prepare(eouContext()), (std::vector<State>{State::checkingCache(), State::loading(), State::ready()}));
  EXPECT_EQ(prepare(eouContext()), std::vector<State>{State::ready()});
  EXPECT_EQ(script->made, 1);
  ASSERT_EQ(script->loadedFolders.size(), 1u);
  EXPECT_EQ(script->loadedFolders[0], root / "parakeet-eou-streaming/160ms");
  EXPECT_EQ(script->lastOptions->chunkMilliseconds, 160);
  EXPECT_EQ(script->lastOptions->eouDebounceMilliseconds, 1280);
  EXPECT_FALSE(script->lastOptions->dumpFeatures);
  EXPECT_TRUE(script->lastOptions->configuration.allowLowPrecisionAccumulationOnGPU);
  EXPECT_EQ(script->resets, 1);
}

TEST_F(EouAdapterTest, SwitchingContextDropsTheOldRecognizerFirst) {
  layOut();
  prepare(eouContext());
  connected = false;
  std::exception_ptr error;
  prepare(eouContext("parakeet-eou-streaming/320ms"), &error);
  EXPECT_THROW(std::rethrow_exception(error), TranscriptionError);
  EXPECT_EQ(script->resets, 2);
  EXPECT_FALSE(adapter->isPrepared(eouContext()));
  EXPECT_FALSE(adapter->hasRecognizer());
}

TEST_F(EouAdapterTest, UnloadOnlyItsOwnContext) {
  layOut();
  prepare(eouContext());
  auto other = [&]() -> runtime::Task<void> { co_await adapter->unload(eouContext("other")); };
  rt.run(other);
  EXPECT_TRUE(adapter->isPrepared(eouContext()));
  auto same = [&]() -> runtime::Task<void> { co_await adapter->unload(eouContext()); };
  rt.run(same);
  EXPECT_FALSE(adapter->isPrepared(eouContext()));
  EXPECT_EQ(adapter->preparationGeneration(), 3);
}

TEST_F(EouAdapterTest, FeedsWholeRecordingsInChunks) {
  layOut();
  script->transcript = "hello there";
  auto result = transcribe(std::vector<float>(6000, 0.1f), 16000.0005);
  EXPECT_EQ(script->chunkSizes, (std::vector<std::uint32_t>{2560, 2560, 880}));
  EXPECT_EQ(result.text, "hello there");
  EXPECT_EQ(result.rawText, result.text);
  EXPECT_FALSE(result.confidence);
  EXPECT_TRUE(result.wordTimings.empty());
  EXPECT_TRUE(result.tokenTimings.empty());

  auto empty = transcribe({}, 16000);
  EXPECT_TRUE(script->chunkSizes.empty());
  EXPECT_EQ(empty.text, "");
}

TEST_F(EouAdapterTest, OtherRatesAreResampledByTheRealConverter) {
  layOut();
  std::vector<float> second(44100);
  for (std::size_t i = 0; i < second.size(); ++i) second[i] = 0.3f * std::sin(2 * M_PI * 440.0 * i / 44100.0);
  transcribe(second, 44100);
  std::uint32_t total = 0;
  for (auto n : script->chunkSizes) total += n;
  EXPECT_NEAR(total, 16000u, 2u);
  for (double r : script->chunkRates) EXPECT_EQ(r, 16000.0);
  EXPECT_EQ(script->chunkSizes.front(), 2560u);
}

TEST_F(EouAdapterTest, ErrorsWithoutARecognizer) {
  auto finish = [&]() -> runtime::Task<void> { co_await adapter->finishLiveSession(); };
  auto ingest = [&]() -> runtime::Task<void> {
    co_await adapter->ingestLiveAudio(platform::AudioPcmBuffer::make({16000, 1}, 160));
  };
  auto cancel = [&]() -> runtime::Task<void> { co_await adapter->cancelLiveSession(); };
  EXPECT_EQ(adapterCode(runCatching(finish)), -4);
  EXPECT_EQ(adapterCode(runCatching(ingest)), -3);
  EXPECT_FALSE(runCatching(cancel));
  EXPECT_FALSE(adapter->takeLastSessionDiagnostics());

  layOut();
  env.makeRecognizer = nullptr;
  adapter = ParakeetEouTranscriptionService::create(env);
  auto transcribeWork = [&]() -> runtime::Task<void> {
    co_await adapter->transcribe(TranscriptionRequest{}, eouContext());
  };
  EXPECT_EQ(adapterCode(runCatching(transcribeWork)), -1);

  std::exception_ptr outside;
  prepare(eouContext("../../elsewhere"), &outside);
  EXPECT_EQ(adapterCode(outside), -2);
  EXPECT_FALSE(adapter->isModelCached(eouContext("../../elsewhere")));
}

TEST_F(EouAdapterTest, LoadFailureInstallsNothing) {
  layOut();
  script->loadError = std::make_exception_ptr(std::runtime_error("vocab.json unreadable"));
  std::exception_ptr error;
  prepare(eouContext(), &error);
  EXPECT_THROW(std::rethrow_exception(error), std::runtime_error);
  EXPECT_FALSE(adapter->hasRecognizer());
}

TEST_F(EouAdapterTest, LiveSessionConvertsCaptureBuffers) {
  layOut();
  prepare(eouContext());
  auto buffer = platform::AudioPcmBuffer::make({44100, 2}, 4410);
  buffer->setFrameLength(4410);
  buffer->channelData(1)[5] = 0.5f;
  auto live = [&]() -> runtime::Task<TranscriptionResult> {
    co_await adapter->ingestLiveAudio(buffer);
    co_return co_await adapter->finishLiveSession();
  };
  auto result = rt.run(live);
  EXPECT_EQ(script->chunkSizes, std::vector<std::uint32_t>{4410});
  EXPECT_EQ(script->chunkRates, std::vector<double>{44100});
  EXPECT_EQ(result.text, "eou transcript");
  EXPECT_FALSE(adapter->takeLastSessionDiagnostics());

  auto converted = toPackageBuffer(*buffer);
  ASSERT_TRUE(converted);
  EXPECT_EQ(converted->format().channelCount, 2u);
  EXPECT_EQ(converted->floatChannel(1)[5], 0.5f);
}

TEST(EouDownloadProgressRelay, ThinsToHundredths) {
  std::vector<State> states;
  EouDownloadProgressRelay relay([&](const State& s) { states.push_back(s); });
  for (double f : {0.005, 0.012, 0.015, 0.03, 0.02}) relay.relay(f, "m");
  EXPECT_EQ(states, (std::vector<State>{State::downloading(0.012, "m"), State::downloading(0.03, "m")}));
}

struct EouDownloadTest : EouAdapterTest {
  brannowick::testing::FakeHub hub;
  const std::string repo = "Tessermond/parakeet-realtime-eou-120m-coreml";

  void SetUp() override {
    EouAdapterTest::SetUp();
    brannowick::ModelRegistry::setBaseURL(hub.url());
    for (const char* model : {"streaming_encoder", "decoder", "joint_decision"}) {
      const std::string folder = std::string("160ms/") + model + ".mlmodelc/";
      hub.addFile(repo, folder + "model.mil", brannowick::testing::HubFile("program"));
      hub.addFile(repo, folder + "coremldata.bin", brannowick::testing::HubFile("data"));
      hub.addFile(repo, folder + "weights/weight.bin", brannowick::testing::HubFile(std::string(4096, 'w')));
    }
    hub.addFile(repo, "160ms/vocab.json", brannowick::testing::HubFile("[\"a\"]"));
    hub.addFile(repo, "320ms/vocab.json", brannowick::testing::HubFile("[\"b\"]"));
  }
  void TearDown() override {
    brannowick::ModelRegistry::setBaseURL(std::nullopt);
    EouAdapterTest::TearDown();
  }
};

TEST_F(EouDownloadTest, DownloadsTheFourItemsFromTheHub) {
  auto states = prepare(eouContext());
  ASSERT_GE(states.size(), 5u);
  EXPECT_EQ(states[0], State::checkingCache());
  EXPECT_EQ(states[1], State::downloading(0.0, "Downloading Parakeet EOU 160ms models"));
  EXPECT_EQ(states[states.size() - 3], State::downloading(1.0, "Download complete"));
  EXPECT_EQ(states[states.size() - 2], State::loading());
  EXPECT_EQ(states.back(), State::ready());
  double last = 0;
  for (std::size_t i = 2; i + 3 < states.size(); ++i) {
    EXPECT_EQ(states[i].kind, State::Kind::downloading);
    EXPECT_GE(states[i].progress - last, 0.01);
    last = states[i].progress;
  }
  const fs::path folder = root / "parakeet-eou-streaming/160ms";
  for (const auto& item : eouRequiredItems()) EXPECT_TRUE(modelFolderHasFiles(folder / item, isCompiledModelItem(item)));
  EXPECT_FALSE(fs::exists(root / "parakeet-eou-streaming/320ms"));
  EXPECT_TRUE(adapter->isPrepared(eouContext()));
}

TEST_F(EouDownloadTest, CancelDuringTheDownloadStillDownloadsButInstallsNothing) {
  auto work = [&]() -> runtime::Task<void> { co_await adapter->prepare(eouContext()); };
  auto handle = runtime::spawnOnMain(work);
  rt.main()->runUntilIdle();  // up to the download, which waits on the background pool
  adapter->cancelPreparation();
  rt.runUntilIdle();
  ASSERT_TRUE(handle.isDone());
  EXPECT_THROW(handle.get(), runtime::CancellationError);
  EXPECT_TRUE(adapter->isModelCached(eouContext()));
  EXPECT_EQ(script->loadedFolders.size(), 1u);
  EXPECT_FALSE(adapter->hasRecognizer());
}

TEST_F(EouDownloadTest, MissingFilesOnTheHubFailTheDownload) {
  hub.script("/" + repo + "/resolve/main/160ms/vocab.json", brannowick::testing::Answer::respond(404), 10);
  std::exception_ptr error;
  prepare(eouContext(), &error);
  EXPECT_TRUE(error);
  EXPECT_FALSE(adapter->hasRecognizer());
  EXPECT_FALSE(adapter->isModelCached(eouContext()));

  connected = false;
  prepare(eouContext(), &error);
  EXPECT_THROW(std::rethrow_exception(error), TranscriptionError);
}

}  // namespace
}  // namespace zorel::testing
