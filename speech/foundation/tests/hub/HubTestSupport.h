#pragma once
// Shared set-up of the hub tests: an in-memory system log, reset process-wide
// switches, a recording retry sleeper (no real waiting), a temporary folder,
// and a loopback fake hub that REGISTRY_URL points at.

#include "speech/foundation/AppLogger.h"
#include "speech/foundation/ModelHub.h"
#include "speech/foundation/ModelRegistry.h"
#include "speech/foundation/RetryPolicy.h"
#include "speech/foundation/platform/MemorySystemLog.h"
#include "speech/foundation/tests/hub/FakeHub.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace brannowick::testing {

// The shared hub session reads the proxy variables once per process: keep
// whatever the machine has out of the tests.
inline const bool kProxyVariablesCleared = [] {
  ::unsetenv("http_proxy");
  ::unsetenv("https_proxy");
  return true;
}();

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

class HubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log = std::make_shared<MemorySystemLog>();
    AppLogger::setSystemLog(log);
    AppLogger::setMirrorsToConsole(false);
    AppLogger::setMinimumLevel(AppLogger::Level::debug);
    ModelHub::setOfflineMode(false);
    ModelRegistry::setBaseURL(std::nullopt);
    ModelRegistry::setRepoPathOverrides({});
    ModelRegistry::setRevisionOverrides({});
    for (const char* name : {"HF_TOKEN", "HUGGING_FACE_HUB_TOKEN", "HUGGINGFACEHUB_API_TOKEN", "REGISTRY_URL",
                             "MODEL_REGISTRY_URL"})
      ::unsetenv(name);
    RetryPolicy::setDefaultSleeper([this](std::chrono::nanoseconds wait, std::stop_token stop) {
      {
        std::lock_guard lock(sleepMutex);
        sleeps.push_back(std::chrono::duration<double>(wait).count());
      }
      throwIfCancelled(stop);
    });
    std::string pattern = (std::filesystem::temp_directory_path() / "brannowick-hub-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    temp = pattern;
  }

  void TearDown() override {
    hub_.reset();
    RetryPolicy::setDefaultSleeper({});
    ModelHub::setOfflineMode(false);
    ::unsetenv("REGISTRY_URL");
    std::error_code ec;
    std::filesystem::remove_all(temp, ec);
  }

  FakeHub& hub() {
    if (!hub_) {
      hub_ = std::make_unique<FakeHub>();
      ::setenv("REGISTRY_URL", hub_->url().c_str(), 1);
    }
    return *hub_;
  }

  std::vector<double> recordedSleeps() {
    std::lock_guard lock(sleepMutex);
    return sleeps;
  }

  std::shared_ptr<MemorySystemLog> log;
  std::filesystem::path temp;
  std::mutex sleepMutex;  // guards sleeps
  std::vector<double> sleeps;

 private:
  std::unique_ptr<FakeHub> hub_;
};

}  // namespace brannowick::testing
