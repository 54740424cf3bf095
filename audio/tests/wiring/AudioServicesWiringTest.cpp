// The application's wiring of the audio services: the runtime's main actor and
// serial queues, the shared device manager, the capture engine factory, on the
// private PulseAudio server scripts/test starts. Skips without one. Takes a
// few seconds: the test server's sine source hands audio over in 2 s blocks.
#include "audio/AudioServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "audio/AudioDeviceManager.h"
#include "audio/RuntimeAudioExecutor.h"
#include "platform/audio/PulseAudioSystem.h"
#include "platform/defaults/InMemoryUserDefaults.h"

namespace zorel {
namespace {

using namespace std::chrono_literals;

template <typename F>
auto onMain(F&& f) {
  std::packaged_task<decltype(f())()> task(std::forward<F>(f));
  auto future = task.get_future();
  mainAudioExecutor().runSync([&] { task(); });
  return future.get();
}

TEST(AudioServicesWiring, CapturesThroughTheSharedServices) {
  const char* server = std::getenv("PULSE_SERVER");
  if (!server || !*server) GTEST_SKIP() << "PULSE_SERVER is not set: no test PulseAudio server (scripts/test starts one)";
  if (!platform::PulseAudioSystem::isServerReachable()) GTEST_SKIP() << "the PulseAudio server is unreachable";

  // Keep the user's own settings out of it.
  static platform::InMemoryUserDefaults defaults;
  static platform::NotificationCenter center([](std::function<void()> f) { mainAudioExecutor().post(std::move(f)); },
                                             [] { return mainAudioExecutor().isCurrent(); });
  AudioDeviceManager::configureShared(AudioDeviceManager::Environment{
      std::make_shared<platform::PulseAudioSystem>(), &defaults, &center, &mainAudioExecutor()});
  defaults.set(kPreferredInputDeviceUIDKey, "zorel_test_sine");

  auto engine = onMain([] { return makeStreamingCaptureEngine(); });
  std::promise<std::optional<CaptureError>> started;
  mainAudioExecutor().post([&] { engine->start([&](std::optional<CaptureError> e) { started.set_value(e); }); });
  auto future = started.get_future();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  auto error = future.get();
  ASSERT_FALSE(error) << error->what();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  std::optional<InputLevelSnapshot> snapshot;
  while (std::chrono::steady_clock::now() < deadline) {
    snapshot = onMain([&] { return engine->tailLevelSnapshot(); });
    if (snapshot && snapshot->processedSeconds >= 0.3) break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(snapshot);
  EXPECT_GE(snapshot->processedSeconds, 0.3);
  auto samples = onMain([&] { return engine->stop(); });
  EXPECT_GE(samples.size(), 4800u);
  onMain([&] {
    engine.reset();
    return 0;
  });
}

}  // namespace
}  // namespace zorel
