// Shared set-up of the batch adapter's tests: the manual runtime (main actor
// and background pool both pumped by the test), a temporary models folder,
// the scripted speech package and a fake recording service.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/log/RecordingLogSink.h"
#include "runtime/TestRuntime.h"
#include "transcription/ModelFiles.h"
#include "transcription/ParakeetTranscriptionService.h"
#include "transcription/testing/FakeSpeechBackend.h"
#include "transcription/testing/RunToEnd.h"

namespace zorel::testing {

namespace fs = std::filesystem;

inline TranscriptionModelContext contextOf(ModelOption model, bool englishOnly = false) {
  TranscriptionModelContext c;
  c.identifier = std::string(rawValue(model));
  c.provider = TranscriptionProvider::parakeet;
  c.cacheDirectoryName = "cache-" + std::string(rawValue(model));
  c.isEnglishOnly = englishOnly;
  return c;
}

inline TranscriptionRequest requestOf(std::size_t samples, double rate = 16000) {
  TranscriptionRequest r;
  r.samples.assign(samples, 0.01f);
  r.sampleRate = rate;
  r.audioSource = AudioSource::microphone;
  r.allowsDurationSplit = true;
  return r;
}

struct BatchAdapterTest : ::testing::Test {
  runtime::TestRuntime rt{true};
  fs::path root;
  std::shared_ptr<FakeSpeechScript> script;
  ParakeetServiceEnvironment env;
  std::shared_ptr<FakeASRService> parent = std::make_shared<FakeASRService>();
  std::shared_ptr<FakeBooster> booster;
  std::shared_ptr<ParakeetTranscriptionService> adapter;
  std::shared_ptr<platform::RecordingLogSink> sink = std::make_shared<platform::RecordingLogSink>();
  std::optional<platform::ScopedProcessLogSink> scopedSink;
  bool connected = true;
  bool boosting = false;
  bool screenText = true;

  void SetUp() override {
    root = fs::temp_directory_path() / ("zorel-batch-" + std::to_string(std::random_device{}()));
    fs::create_directories(root);
    script = std::make_shared<FakeSpeechScript>(root);
    env = fakeEnvironment(script);
    booster = std::static_pointer_cast<FakeBooster>(env.booster);
    env.isConnected = [this] { return connected; };
    env.vocabularyBoostingEnabled = [this] { return boosting; };
    env.captureScreenText = [this] { return screenText; };
    scopedSink.emplace(sink);
  }
  void TearDown() override {
    adapter.reset();
    rt.runUntilIdle();
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  std::shared_ptr<ParakeetTranscriptionService> makeAdapter() {
    adapter = ParakeetTranscriptionService::create(env);
    adapter->parentService = parent;
    return adapter;
  }

  // Runs `work` to its end; returns the error it ended with, if any.
  template <class F>
  std::exception_ptr runCatching(F& work) {
    return runToEnd(rt, work);
  }

  std::vector<TranscriptionPreparationState> prepare(const TranscriptionModelContext& ctx,
                                                     std::exception_ptr* error = nullptr) {
    std::vector<TranscriptionPreparationState> states;
    auto work = [&]() -> runtime::Task<void> {
      co_await adapter->prepare(ctx, [&](const TranscriptionPreparationState& s) { states.push_back(s); });
    };
    auto failure = runCatching(work);
    if (error) {
      *error = failure;
    } else if (failure) {
      ADD_FAILURE() << "prepare failed";
    }
    return states;
  }

  TranscriptionResult transcribe(TranscriptionRequest request, const TranscriptionModelContext& ctx) {
    auto work = [&]() -> runtime::Task<TranscriptionResult> {
      co_return co_await adapter->transcribe(std::move(request), ctx);
    };
    return rt.run(work);
  }

  // Lays out and "downloads" the v2 model, then loads it as the resident model.
  void loadResident() {
    layOutModelFolder(root / brannowick::repoFolderName(brannowick::Repo::parakeetV2),
                      requiredCacheItems(ModelOption::parakeetTdt06b));
    script->present.insert(AsrModelVersion::v2);
    auto load = [&]() -> runtime::Task<void> { co_await adapter->loadDurationSplitModel(ModelOption::parakeetTdt06b); };
    rt.run(load);
    ASSERT_TRUE(adapter->durationSplitActor());
  }

  std::vector<std::string> splitLines() {
    std::vector<std::string> lines;
    for (const auto& r : sink->records("com.tolqa.zorel2", "DurationSplit")) lines.push_back(r.message);
    return lines;
  }
};

}  // namespace zorel::testing
