// zorel_audio_tool: list devices, capture, record, play a cue, duck the output.
//
//   zorel_audio_tool devices
//   zorel_audio_tool capture <seconds> [out.wav]     16 kHz mono from the default input
//   zorel_audio_tool record <seconds> <file.caf|.wav> the file recorder
//   zorel_audio_tool cue start|stop [name]           "Pop", "Thud", ... (default: the defaults)
//   zorel_audio_tool cues                            the cue names
//   zorel_audio_tool duck <seconds>                  lower the output, then restore it
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <string>
#include <thread>

#include "audio/AudioDeviceManager.h"
#include "audio/SimpleRecorder.h"
#include "audio/SoundEffectAudioEngine.h"
#include "audio/SoundEffectsService.h"
#include "audio/StreamingCaptureEngine.h"
#include "audio/SystemOutputDucker.h"
#include "platform/audio/PulseAudioSystem.h"
#include "platform/audio/PulseFileRecorder.h"
#include "platform/audio/PulseInputEngine.h"
#include "platform/audio/PulseOutputEngine.h"

using namespace zorel;

namespace {

ThreadAudioExecutor& mainQueue() {
  static ThreadAudioExecutor queue("tool.main");
  return queue;
}

template <typename F>
auto onMain(F&& f) {
  std::packaged_task<decltype(f())()> task(std::forward<F>(f));
  auto future = task.get_future();
  mainQueue().runSync([&] { task(); });
  return future.get();
}

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

int usage() {
  std::cerr << "usage: zorel_audio_tool devices | capture <seconds> [out.wav] | record <seconds> <file> |\n"
               "                        cue start|stop [name] | cues | duck <seconds>\n";
  return 2;
}

std::string code(std::optional<uint32_t> v) {
  if (!v) return "-";
  char buf[16];
  const uint32_t c = *v;
  std::snprintf(buf, sizeof buf, "%c%c%c%c", char(c >> 24), char(c >> 16), char(c >> 8), char(c));
  return buf;
}

int devices() {
  platform::PulseAudioSystem system;
  auto list = system.devices();
  if (!list) {
    std::cerr << "cannot read the device list (no audio server?)\n";
    return 1;
  }
  const auto in = system.defaultInputDevice(), out = system.defaultOutputDevice();
  for (const auto& d : *list) {
    const bool isDefault = (d.inputChannels && in == d.id) || (d.outputChannels && out == d.id);
    std::printf("%s %-6s %3u  %-40s %s  [%s]%s\n", isDefault ? "*" : " ", d.inputChannels ? "input" : "output", d.id,
                d.name.c_str(), d.uid.c_str(), code(d.transport).c_str(), d.isBuiltIn ? " built-in" : "");
  }
  return 0;
}

int capture(double seconds, const char* outPath) {
  ThreadAudioExecutor host("com.vorstane.capture.engine"), processing("com.vorstane.streaming.capture.processing");
  auto engine = onMain([&] {
    return std::make_unique<StreamingCaptureEngine>(std::make_shared<platform::PulseInputEngineFactory>(),
                                                    StreamingCaptureEngine::Queues{mainQueue(), host, processing},
                                                    [] { return StreamingCaptureEngine::InputSelection{}; });
  });
  std::promise<std::optional<CaptureError>> started;
  mainQueue().post([&] { engine->start([&](std::optional<CaptureError> e) { started.set_value(e); }); });
  if (auto error = started.get_future().get()) {
    std::cerr << "capture failed: " << error->what() << "\n";
    return 1;
  }
  sleepSeconds(seconds);
  auto samples = onMain([&] { return engine->stop(); });
  onMain([&] {
    engine.reset();
    return 0;
  });
  std::printf("captured %zu samples (%.2f s at 16 kHz)\n", samples.size(), samples.size() / 16000.0);
  if (outPath) {
    SF_INFO info{};
    info.samplerate = 16000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // The user's audio: a new file only, never through a link, private to the user.
    const int fd = ::open(outPath, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      std::cerr << "cannot create " << outPath << ": " << std::strerror(errno) << "\n";
      return 1;
    }
    SNDFILE* f = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!f) {
      std::cerr << "cannot write " << outPath << ": " << sf_strerror(nullptr) << "\n";
      ::unlink(outPath);
      return 1;
    }
    sf_write_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
  }
  return 0;
}

int record(double seconds, const std::string& path) {
  auto recorder = onMain([] {
    return std::make_unique<SimpleRecorder>(SimpleRecorder::Environment{
        std::make_shared<platform::PulseFileRecorderFactory>(), &mainQueue(), [] { return std::nullopt; },
        [](const std::optional<std::string>&) { return true; }, [] { return std::nullopt; }});
  });
  try {
    onMain([&] {
      recorder->start(path);
      return 0;
    });
  } catch (const std::exception& e) {
    std::cerr << "record failed: " << e.what() << "\n";
    return 1;
  }
  sleepSeconds(seconds);
  auto files = onMain([&] { return recorder->stop(); });
  std::promise<void> done;
  mainQueue().post([&] { recorder->waitForFinalization(0.25, [&] { done.set_value(); }); });
  done.get_future().wait();
  for (const auto& f : files.value_or(std::vector<std::string>{})) std::printf("%s\n", f.c_str());
  onMain([&] {
    recorder.reset();
    return 0;
  });
  return 0;
}

int cue(const std::string& which, const std::optional<std::string>& name) {
  auto service = onMain([] {
    auto engine = std::make_unique<SoundEffectAudioEngine>(std::make_unique<platform::PulseOutputEngine>(), mainQueue());
    return std::make_unique<SoundEffectsService>(
        std::move(engine), CueSettings{[] { return true; }, [] { return std::nullopt; }, [] { return std::nullopt; }});
  });
  std::optional<double> delay;
  if (which == "start") {
    auto type = startSoundTypeFromName(name.value_or(std::string(kDefaultStartSoundName)));
    if (!type) {
      std::cerr << "no start cue named \"" << name.value_or("") << "\"\n";
      return 2;
    }
    delay = onMain([&] { return service->playStartCue("start-" + std::string(storedName(*type)), CueChannel::start, *type); });
  } else if (which == "stop") {
    auto type = stopSoundTypeFromName(name.value_or(std::string(kDefaultStopSoundName)));
    if (!type) {
      std::cerr << "no stop cue named \"" << name.value_or("") << "\"\n";
      return 2;
    }
    delay = onMain([&] { return service->playStopCue("stop-" + std::string(storedName(*type)), CueChannel::stop, *type); });
  } else {
    return usage();
  }
  if (!delay) {
    std::cerr << "the cue could not be played\n";
    return 1;
  }
  std::printf("audible after %.3f s\n", *delay);
  sleepSeconds(0.8);
  onMain([&] {
    service.reset();
    return 0;
  });
  return 0;
}

int duck(double seconds) {
  ThreadAudioExecutor queue("com.vorstane.outputducker"), routeQueue("com.vorstane.outputducker.route");
  SystemOutputDucker ducker(SystemOutputDucker::Environment{
      std::make_shared<platform::PulseAudioSystem>(), &mainQueue(), &queue, &routeQueue, [] { return std::nullopt; },
      SystemOutputDucker::defaultStateFilePath(), [](const std::string& line) { std::printf("%s\n", line.c_str()); }});
  std::promise<void> ducked;
  mainQueue().post([&] { ducker.begin([&] { ducked.set_value(); }); });
  ducked.get_future().wait();
  sleepSeconds(seconds);
  ducker.endImmediately();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  try {
    if (command == "devices") return devices();
    if (command == "capture" && argc >= 3) return capture(std::atof(argv[2]), argc >= 4 ? argv[3] : nullptr);
    if (command == "record" && argc >= 4) return record(std::atof(argv[2]), argv[3]);
    if (command == "cue" && argc >= 3)
      return cue(argv[2], argc >= 4 ? std::optional<std::string>(argv[3]) : std::nullopt);
    if (command == "cues") {
      for (auto t : allStartSoundTypes()) std::printf("start  %s\n", std::string(storedName(t)).c_str());
      for (auto t : allStopSoundTypes()) std::printf("stop   %s\n", std::string(storedName(t)).c_str());
      return 0;
    }
    if (command == "duck" && argc >= 3) return duck(std::atof(argv[2]));
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return usage();
}
