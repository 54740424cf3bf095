#include "audio/AudioServices.h"

#include <mutex>

#include "audio/AudioDeviceManager.h"
#include "audio/RuntimeAudioExecutor.h"
#include "audio/SoundEffectAudioEngine.h"
#include "audio/SoundEffectsService.h"
#include "audio/SystemOutputDucker.h"
#include "platform/audio/PulseAudioSystem.h"
#include "platform/audio/PulseFileRecorder.h"
#include "platform/audio/PulseInputEngine.h"
#include "platform/audio/PulseOutputEngine.h"
#include "platform/defaults/JsonFileUserDefaults.h"
#include "runtime/Runtime.h"
#include "runtime/SerialExecutor.h"

namespace zorel {
namespace {

std::mutex gConfigMutex;
std::optional<AudioDeviceManager::Environment> gDeviceEnvironment;
std::optional<SystemOutputDucker::Environment> gDuckerEnvironment;

std::shared_ptr<platform::AudioSystem> systemAudio() {
  static auto system = std::make_shared<platform::PulseAudioSystem>();
  return system;
}

platform::UserDefaults& standardDefaults() { return platform::JsonFileUserDefaults::standard(); }

// A serial queue of the runtime over its background pool. Queues live for the
// process: services made later share them.
AudioExecutor* serialQueue(const char* label) {
  return new RuntimeAudioExecutor(std::make_shared<runtime::SerialExecutor>(runtime::backgroundExecutor(), label),
                                  runtime::timerService());
}
AudioExecutor& captureHostQueue() {
  static AudioExecutor* queue = serialQueue("com.vorstane.capture.engine");
  return *queue;
}
AudioExecutor& captureProcessingQueue() {
  static AudioExecutor* queue = serialQueue("com.vorstane.streaming.capture.processing");
  return *queue;
}

}  // namespace

void AudioDeviceManager::configureShared(Environment environment) {
  std::lock_guard lock(gConfigMutex);
  gDeviceEnvironment = std::move(environment);
}

AudioDeviceManager& AudioDeviceManager::shared() {
  static AudioDeviceManager* manager = [] {
    std::lock_guard lock(gConfigMutex);
    auto env = gDeviceEnvironment.value_or(Environment{systemAudio(), &standardDefaults(),
                                                        &platform::NotificationCenter::defaultCenter(),
                                                        &mainAudioExecutor()});
    return new AudioDeviceManager(env);
  }();
  return *manager;
}

void SystemOutputDucker::configureShared(Environment environment) {
  std::lock_guard lock(gConfigMutex);
  gDuckerEnvironment = std::move(environment);
}

SystemOutputDucker& SystemOutputDucker::shared() {
  static SystemOutputDucker* ducker = [] {
    std::lock_guard lock(gConfigMutex);
    if (gDuckerEnvironment) return new SystemOutputDucker(*gDuckerEnvironment);
    return new SystemOutputDucker(Environment{
        systemAudio(), &mainAudioExecutor(), serialQueue("com.vorstane.outputducker"),
        serialQueue("com.vorstane.outputducker.route"),
        [] { return standardDefaults().stringValue(kPreferredInputDeviceUIDKey); }, defaultStateFilePath(), nullptr});
  }();
  return *ducker;
}

SoundEffectsService& SoundEffectsService::shared() {
  static SoundEffectsService* service = [] {
    auto engine = std::make_unique<SoundEffectAudioEngine>(std::make_unique<platform::PulseOutputEngine>(),
                                                           mainAudioExecutor());
    CueSettings settings{
        [] { return standardDefaults().boolOr(kEnableSoundEffectsKey, true); },
        [] { return standardDefaults().stringValue(kStartSoundTypeKey); },
        [] { return standardDefaults().stringValue(kStopSoundTypeKey); },
    };
    return new SoundEffectsService(std::move(engine), std::move(settings));
  }();
  return *service;
}

std::unique_ptr<StreamingCaptureEngine> makeStreamingCaptureEngine() {
  return std::make_unique<StreamingCaptureEngine>(
      std::make_shared<platform::PulseInputEngineFactory>(),
      StreamingCaptureEngine::Queues{mainAudioExecutor(), captureHostQueue(), captureProcessingQueue()},
      [] {
        auto& devices = AudioDeviceManager::shared();
        auto& system = devices.system();
        auto uid = devices.validatedPreferredInputDeviceUID();
        std::optional<uint32_t> preferred = uid ? audioDeviceID(system, *uid) : std::nullopt;
        if (preferred && *preferred != 0)
          return StreamingCaptureEngine::InputSelection{*preferred,
                                                        audioDeviceName(system, *preferred).value_or("unknown"), true};
        const uint32_t id = system.defaultInputDevice().value_or(0);
        return StreamingCaptureEngine::InputSelection{id, audioDeviceName(system, id).value_or("unknown"), false};
      },
      &platform::NotificationCenter::defaultCenter());
}

std::unique_ptr<SimpleRecorder> makeSimpleRecorder() {
  auto& devices = AudioDeviceManager::shared();
  return std::make_unique<SimpleRecorder>(SimpleRecorder::Environment{
      std::make_shared<platform::PulseFileRecorderFactory>(), &mainAudioExecutor(),
      [&devices] { return devices.validatedPreferredInputDeviceUID(); },
      [&devices](const std::optional<std::string>& uid) { return devices.setDefaultInputDevice(uid); },
      [&devices]() -> std::optional<std::string> {
        auto id = devices.system().defaultInputDevice();
        if (!id) return std::nullopt;
        return audioDeviceName(devices.system(), *id);
      },
      &platform::NotificationCenter::defaultCenter()});
}

}  // namespace zorel
