#include "transcription/tests/batch/BatchAdapterFixture.h"

#include "runtime/Cancellation.h"
#include "speech/foundation/DomainError.h"
#include "transcription/TranscriptionError.h"

namespace zorel::testing {
namespace {

using State = TranscriptionPreparationState;
using brannowick::DownloadPhase;

TEST_F(BatchAdapterTest, CachedModelPreparesOnceAndASecondPrepareOnlyReportsReady) {
  script->present.insert(AsrModelVersion::ultra);
  makeAdapter();
  const auto ctx = contextOf(ModelOption::parakeetUltra);
  EXPECT_EQ(prepare(ctx), (std::vector<State>{State::checkingCache(), State::loading(), State::loading(), State::ready()}));
  EXPECT_TRUE(adapter->isPrepared(ctx));
  EXPECT_EQ(adapter->contextActor()->contextIdentifier(), ctx.contextIdentifier());

  EXPECT_EQ(prepare(ctx), std::vector<State>{State::ready()});
  EXPECT_EQ(script->loads, 1);
  EXPECT_EQ(script->initializations, 1);
  EXPECT_EQ(script->downloads, 0);
}

TEST_F(BatchAdapterTest, MissingModelIsDownloadedWithRelayedProgress) {
  script->downloadReports = {{0.1, DownloadPhase::downloading(1, 2)},
                             {0.102, DownloadPhase::downloading(1, 2)},
                             {0.5, DownloadPhase::downloading(2, 2)},
                             {0.6, DownloadPhase::compiling("Encoder")}};
  makeAdapter();
  const auto ctx = contextOf(ModelOption::parakeetTdt06bV3);
  EXPECT_EQ(prepare(ctx), (std::vector<State>{State::downloading(0, "Checking model files..."),
                                              State::downloading(0.2, "Downloading model files (1/2)"),
                                              State::downloading(1.0, "Downloading model files (2/2)"),
                                              State::loading(), State::downloading(1.0, "Download complete"),
                                              State::loading(), State::ready()}));
  EXPECT_EQ(script->downloads, 1);
  EXPECT_EQ(script->recoveries, 1);
  EXPECT_TRUE(adapter->isPrepared(ctx));
}

TEST_F(BatchAdapterTest, OfflineCases) {
  connected = false;
  const auto ctx = contextOf(ModelOption::parakeetTdt06b);
  struct Case {
    const char* name;
    bool cached;
    bool damaged;
  };
  for (const auto& c : {Case{"cached", true, false}, Case{"damaged", true, true}, Case{"missing", false, false}}) {
    script->present.clear();
    script->loadErrors.clear();
    if (c.cached) script->present.insert(AsrModelVersion::v2);
    if (c.damaged)
      script->loadErrors[AsrModelVersion::v2] =
          std::make_exception_ptr(brannowick::DomainError("com.apple.CoreML", 0, "damaged weights"));
    makeAdapter();
    std::exception_ptr error;
    prepare(ctx, &error);
    if (!c.cached) {
      ASSERT_TRUE(error) << c.name;
      try {
        std::rethrow_exception(error);
      } catch (const TranscriptionError& e) {
        EXPECT_EQ(e.kind(), TranscriptionError::Kind::modelNotAvailableOffline);
      }
    } else if (c.damaged) {
      ASSERT_TRUE(error) << c.name;
      EXPECT_THROW(std::rethrow_exception(error), brannowick::DomainError);
    } else {
      EXPECT_FALSE(error) << c.name;
      EXPECT_TRUE(adapter->isPrepared(ctx));
    }
    EXPECT_EQ(script->downloads, 0) << c.name;
  }
}

TEST_F(BatchAdapterTest, DamagedCacheOnlineGoesThroughRecovery) {
  script->present.insert(AsrModelVersion::v2);
  script->loadErrors[AsrModelVersion::v2] =
      std::make_exception_ptr(brannowick::DomainError("com.apple.CoreML", 0, "damaged weights"));
  makeAdapter();
  const auto ctx = contextOf(ModelOption::parakeetTdt06b);
  prepare(ctx);
  EXPECT_EQ(script->recoveries, 1);
  EXPECT_TRUE(adapter->isPrepared(ctx));
  bool logged = false;
  for (const auto& r : sink->records("com.vorstane.app", "ParakeetService"))
    logged = logged || r.message == "Cached model could not load; attempting SDK recovery: damaged weights";
  EXPECT_TRUE(logged);
}

TEST_F(BatchAdapterTest, OvertakenPrepareThrowsAndOnlyTheLatestCommits) {
  script->present = {AsrModelVersion::v2, AsrModelVersion::ultra};
  makeAdapter();
  const auto first = contextOf(ModelOption::parakeetTdt06b);
  const auto second = contextOf(ModelOption::parakeetUltra);
  auto a = [&]() -> runtime::Task<void> { co_await adapter->prepare(first); };
  auto b = [&]() -> runtime::Task<void> { co_await adapter->prepare(second); };
  auto ha = runtime::spawnOnMain(a);
  auto hb = runtime::spawnOnMain(b);
  rt.runUntilIdle();
  ASSERT_TRUE(ha.isDone() && hb.isDone());
  EXPECT_THROW(ha.get(), runtime::CancellationError);
  EXPECT_NO_THROW(hb.get());
  EXPECT_TRUE(adapter->isPrepared(second));
  EXPECT_FALSE(adapter->isPrepared(first));
}

TEST_F(BatchAdapterTest, CancelDuringDownloadFinishesTheWorkThenDiscardsIt) {
  makeAdapter();
  script->onDownload = [&] { adapter->cancelPreparation(); };
  const auto ctx = contextOf(ModelOption::parakeetTdt06bV3);
  std::exception_ptr error;
  prepare(ctx, &error);
  EXPECT_THROW(std::rethrow_exception(error), runtime::CancellationError);
  EXPECT_EQ(script->downloads, 1);
  EXPECT_EQ(script->initializations, 1);  // the new actor was set up...
  EXPECT_EQ(script->cleanups, 1);         // ...and cleaned up again
  EXPECT_FALSE(adapter->isPrepared(ctx));
  EXPECT_FALSE(adapter->contextActor());
}

TEST_F(BatchAdapterTest, OvertakenAfterInitialisationCleansItsActor) {
  script->present.insert(AsrModelVersion::v3);
  makeAdapter();
  script->onInitialize = [&] { adapter->cancelPreparation(); };
  std::exception_ptr error;
  prepare(contextOf(ModelOption::parakeetTdt06bV3), &error);
  EXPECT_THROW(std::rethrow_exception(error), runtime::CancellationError);
  EXPECT_EQ(script->cleanups, 1);
  EXPECT_FALSE(adapter->activeContextIdentifier());
}

TEST_F(BatchAdapterTest, SwitchingContextReleasesTheOldModelFirst) {
  script->present = {AsrModelVersion::v2, AsrModelVersion::v3};
  makeAdapter();
  prepare(contextOf(ModelOption::parakeetTdt06b));
  script->loadErrors[AsrModelVersion::v3] = std::make_exception_ptr(std::runtime_error("unreadable"));
  connected = false;
  std::exception_ptr error;
  prepare(contextOf(ModelOption::parakeetTdt06bV3), &error);
  EXPECT_TRUE(error);
  EXPECT_EQ(script->cleanups, 1);  // the v2 actor went before v3 was tried
  EXPECT_FALSE(adapter->isPrepared(contextOf(ModelOption::parakeetTdt06b)));
  EXPECT_FALSE(adapter->contextActor());
}

TEST_F(BatchAdapterTest, UnloadReleasesOnlyItsOwnModelButAlwaysInvalidatesPreparation) {
  script->present.insert(AsrModelVersion::v2);
  makeAdapter();
  const auto ctx = contextOf(ModelOption::parakeetTdt06b);
  prepare(ctx);
  const auto before = adapter->preparationGeneration();
  auto other = [&]() -> runtime::Task<void> { co_await adapter->unload(contextOf(ModelOption::parakeetUltra)); };
  rt.run(other);
  EXPECT_TRUE(adapter->isPrepared(ctx));
  EXPECT_EQ(adapter->preparationGeneration(), before + 1);
  EXPECT_EQ(booster->resets, 0);

  auto same = [&]() -> runtime::Task<void> { co_await adapter->unload(ctx); };
  rt.run(same);
  EXPECT_FALSE(adapter->isPrepared(ctx));
  EXPECT_EQ(script->cleanups, 1);
  EXPECT_EQ(booster->resets, 1);
}

TEST_F(BatchAdapterTest, ModelVersionOfUnknownContexts) {
  TranscriptionModelContext unknown{.identifier = "Some Other Model"};
  unknown.isEnglishOnly = true;
  EXPECT_EQ(ParakeetTranscriptionService::modelVersion(unknown), AsrModelVersion::v2);
  unknown.isEnglishOnly = false;
  EXPECT_EQ(ParakeetTranscriptionService::modelVersion(unknown), AsrModelVersion::v3);
  EXPECT_EQ(ParakeetTranscriptionService::modelVersion(contextOf(ModelOption::parakeetTdt11b, true)),
            AsrModelVersion::v3);
  script->present.insert(AsrModelVersion::v2);
  makeAdapter();
  unknown.isEnglishOnly = true;
  EXPECT_TRUE(adapter->isModelCached(unknown));
  unknown.isEnglishOnly = false;
  EXPECT_FALSE(adapter->isModelCached(unknown));
}

TEST_F(BatchAdapterTest, LiveSessionNeverExists) {
  script->present.insert(AsrModelVersion::v2);
  makeAdapter();
  prepare(contextOf(ModelOption::parakeetTdt06b));
  auto ingest = [&]() -> runtime::Task<void> { co_await adapter->ingestLiveAudio(nullptr); };
  auto finish = [&]() -> runtime::Task<void> { co_await adapter->finishLiveSession(); };
  auto cancel = [&]() -> runtime::Task<void> {
    co_await adapter->cancelLiveSession();
    co_await adapter->cancelLiveSession();
  };
  for (auto [work, code] : {std::pair{runCatching(ingest), -11L}, std::pair{runCatching(finish), -12L}}) {
    try {
      std::rethrow_exception(work);
    } catch (const brannowick::DomainError& e) {
      EXPECT_EQ(e.domain(), "ParakeetTranscriptionService");
      EXPECT_EQ(e.code(), code);
      EXPECT_STREQ(e.what(), "Live session not active");
    }
  }
  EXPECT_FALSE(runCatching(cancel));
  EXPECT_FALSE(adapter->takeLastSessionDiagnostics());
  EXPECT_TRUE(adapter->isPrepared(contextOf(ModelOption::parakeetTdt06b)));
}

TEST_F(BatchAdapterTest, MemoryLineWithoutFigures) {
  makeAdapter();
  adapter->logMemoryUsage("PROBE");
  auto lines = sink->records("com.vorstane.app", "ParakeetService");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().message, "💾 MEMORY PROBE: Used: 0.0MB, Total: 0.0MB");
  EXPECT_TRUE(readProcessMemory().has_value());
  EXPECT_GT(readProcessMemory()->residentBytes, 0u);
}

TEST_F(BatchAdapterTest, TokenizerIsLoadedOnceAndPrewarmFollowsTheVocabulary) {
  makeAdapter();
  int loads = 0;
  auto loader = env.speech.loadCtcTokenizer;
  env.speech.loadCtcTokenizer = [&, loader](const fs::path& folder) {
    ++loads;
    return loader(folder);
  };
  makeAdapter();
  const CtcModels ctc{CtcModelVariant::ctc110m, nullptr};
  std::shared_ptr<const CtcTokenizer> t1, t2;
  auto a = [&]() -> runtime::Task<void> { t1 = co_await adapter->loadCtcTokenizer(ctc); };
  auto b = [&]() -> runtime::Task<void> { t2 = co_await adapter->loadCtcTokenizer(ctc); };
  runtime::spawnOnMain(a);
  runtime::spawnOnMain(b);
  rt.runUntilIdle();
  EXPECT_EQ(loads, 1);
  ASSERT_TRUE(t1);
  EXPECT_EQ(t1, t2);
  EXPECT_EQ(t1->folder, root / "ctc110m");

  // Prewarm: nothing with boosting off or without vocabulary.
  makeAdapter();
  auto prewarm = [&]() -> runtime::Task<void> { co_await adapter->prewarmCtcTokenizer(std::nullopt, ctc); };
  rt.run(prewarm);
  EXPECT_EQ(loads, 1);
  boosting = true;
  makeAdapter();
  rt.run(prewarm);
  EXPECT_EQ(loads, 1);
  env.dictionaryWords = [] { return std::vector<std::string>{"Zorel"}; };
  env.speech.loadCtcTokenizer = [&](const fs::path&) -> std::shared_ptr<const CtcTokenizer> {
    ++loads;
    throw std::runtime_error("tokenizer.json missing");
  };
  makeAdapter();
  rt.run(prewarm);  // the failure is logged, not thrown
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(sink->records("com.vorstane.app", "ParakeetService").back().message,
            "CTC tokenizer prewarm failed: tokenizer.json missing");
}

}  // namespace
}  // namespace zorel::testing
