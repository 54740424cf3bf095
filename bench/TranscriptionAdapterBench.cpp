// The recognizer adapters' own cost around the speech package: the main
// actor's share of a 5 s batch transcription with a recognizer that answers
// at once (target: under 0.3 ms), and feeding 60 s of audio to a
// recognizer that does nothing (target: under 2 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "runtime/TestRuntime.h"
#include "transcription/ModelFiles.h"
#include "transcription/ParakeetEouTranscriptionService.h"
#include "transcription/ParakeetTranscriptionService.h"
#include "transcription/testing/FakeSpeechBackend.h"

namespace {

using namespace zorel;
namespace fs = std::filesystem;

// Runs queued jobs until none is left; returns the seconds spent in main-actor jobs.
double pumpTimingMain(runtime::TestRuntime& rt) {
  double mainSeconds = 0;
  for (bool ran = true; ran;) {
    ran = false;
    const auto start = std::chrono::steady_clock::now();
    const bool mainRan = rt.main()->runOne();
    if (mainRan) mainSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ran = mainRan || rt.background()->runOne();
  }
  return mainSeconds;
}

void BM_BatchTranscriptionMainActorShare(benchmark::State& state) {
  runtime::TestRuntime rt(true);
  auto script = std::make_shared<testing::FakeSpeechScript>(fs::temp_directory_path());
  script->present.insert(AsrModelVersion::v2);
  auto env = testing::fakeEnvironment(script);
  auto adapter = ParakeetTranscriptionService::create(env);
  TranscriptionModelContext ctx{.identifier = std::string(rawValue(ModelOption::parakeetTdt06b))};
  auto prepare = [&]() -> runtime::Task<void> { co_await adapter->prepare(ctx); };
  rt.run(prepare);

  TranscriptionRequest request;
  request.samples.assign(5 * 16000, 0.01f);
  request.sampleRate = 16000;
  request.voiceDuration = 5.0;
  for (auto _ : state) {
    auto copy = request;  // the caller's request, built outside the measured share
    auto work = [&]() -> runtime::Task<void> {
      auto result = co_await adapter->transcribe(std::move(copy), ctx);
      benchmark::DoNotOptimize(result);
    };
    runtime::spawnOnMain(work);
    state.SetIterationTime(pumpTimingMain(rt));
  }
}
BENCHMARK(BM_BatchTranscriptionMainActorShare)->UseManualTime()->Unit(benchmark::kMicrosecond);

class NoOpEouRecognizer final : public EouRecognizer {
 public:
  void loadModels(const fs::path&) override {}
  void processAudioBuffer(const brannowick::AudioPCMBuffer& buffer) override { benchmark::DoNotOptimize(buffer); }
  std::string finish() override { return {}; }
  void reset() override {}
};

void BM_EouFeedSixtySeconds(benchmark::State& state) {
  runtime::TestRuntime rt(true);
  const fs::path root = fs::temp_directory_path() / "zorel-eou-bench";
  testing::layOutModelFolder(root / "eou/160ms", eouRequiredItems());
  EouServiceEnvironment env;
  env.makeRecognizer = [](const EouRecognizer::Options&) { return std::make_unique<NoOpEouRecognizer>(); };
  env.makeConfiguration = [](bool) { return brannowick::ml::ModelConfiguration{}; };
  env.isConnected = [] { return false; };
  env.modelsRoot = [root] { return root; };
  auto adapter = ParakeetEouTranscriptionService::create(env);
  TranscriptionModelContext ctx{.identifier = "Parakeet EOU", .provider = TranscriptionProvider::parakeetEou,
                                .cacheDirectoryName = "eou/160ms"};
  auto prepare = [&]() -> runtime::Task<void> { co_await adapter->prepare(ctx); };
  rt.run(prepare);
  const std::vector<float> minute(60 * 16000, 0.01f);
  for (auto _ : state) {
    auto work = [&]() -> runtime::Task<void> {
      TranscriptionRequest request;
      request.samples = minute;
      request.sampleRate = 16000;
      auto result = co_await adapter->transcribe(std::move(request), ctx);
      benchmark::DoNotOptimize(result);
    };
    rt.run(work);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_EouFeedSixtySeconds)->Unit(benchmark::kMicrosecond);

}  // namespace
