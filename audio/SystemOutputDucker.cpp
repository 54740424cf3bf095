#include "audio/SystemOutputDucker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/log/UnifiedLog.h"

namespace zorel {
namespace {

std::string codeText(uint32_t code) {
  const unsigned char b[4] = {static_cast<unsigned char>(code >> 24), static_cast<unsigned char>(code >> 16),
                              static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
  bool printable = true;
  for (unsigned char c : b) printable = printable && c >= 0x20 && c <= 0x7E;
  if (printable) return std::string("'") + char(b[0]) + char(b[1]) + char(b[2]) + char(b[3]) + "'";
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", code);
  return buf;
}

bool validVolume(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }

}  // namespace

bool SystemOutputDucker::MediaRoute::isHeadphonesWithBuiltInMic() const {
  bool output = false;
  if (outputTransport == platform::kTransportBuiltIn) {
    output = outputJackConnected || outputDataSource == platform::kDataSourceHeadphones;
  } else if (outputTransport == platform::kTransportBluetooth) {
    output = !outputTerminalTypes.empty();
    for (uint32_t t : outputTerminalTypes)
      output = output && (t == platform::kTerminalHandset || t == platform::kTerminalHeadset ||
                          t == platform::kTerminalHeadphones || t == platform::kTerminalUsbHeadphones);
  }
  const bool input = defaultInputTransport == platform::kTransportBuiltIn &&
                     (!preferredInputTransport || *preferredInputTransport == platform::kTransportBuiltIn);
  return output && input;
}

std::string SystemOutputDucker::MediaRoute::routeDescription() const {
  std::string terminals;
  for (size_t i = 0; i < outputTerminalTypes.size(); ++i) {
    if (i) terminals += ",";
    terminals += codeText(outputTerminalTypes[i]);
  }
  auto opt = [](const std::optional<uint32_t>& v) { return v ? codeText(*v) : std::string("-"); };
  return "out_transport=" + codeText(outputTransport) + " out_terminals=[" + terminals +
         "] data_source=" + opt(outputDataSource) + " jack=" + (outputJackConnected ? "1" : "0") +
         " default_in=" + opt(defaultInputTransport) + " preferred_in=" + opt(preferredInputTransport);
}

std::string SystemOutputDucker::defaultStateFilePath() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/state";
  } else {
    return {};
  }
  return base + "/zorel/ducked-output.json";
}

SystemOutputDucker::SystemOutputDucker(Environment environment) : env_(std::move(environment)) {
  if (!env_.routeLog) {
    env_.routeLog = [](const std::string& line) {
      static const platform::Logger logger("com.tolqa.zorel2", "MediaRoute");
      logger.log(platform::LogLevel::Default, line);
    };
  }
  env_.queue->post([this] { restoreFromStateFile(); });
}

std::optional<uint32_t> SystemOutputDucker::deviceWithUID(const std::string& uid) {
  auto list = env_.system->devices();
  if (!list) return std::nullopt;
  for (const auto& d : *list)
    if (!d.uid.empty() && d.uid == uid && d.outputChannels > 0) return d.id;
  return std::nullopt;
}

SystemOutputDucker::MediaRoute SystemOutputDucker::mediaRoute(uint32_t outputDevice,
                                                              const std::optional<std::string>& preferredUID) {
  MediaRoute route;
  if (auto out = env_.system->device(outputDevice)) {
    route.outputTransport = out->transport.value_or(0);
    route.outputTerminalTypes = out->outputTerminalTypes;
    route.outputDataSource = out->outputDataSource;
    route.outputJackConnected = out->jackConnected.value_or(false);
  }
  if (auto in = env_.system->defaultInputDevice(); in && *in != 0) {
    auto d = env_.system->device(*in);
    route.defaultInputTransport = d ? d->transport.value_or(0) : 0;
  }
  if (preferredUID) {
    auto list = env_.system->devices();
    if (list) {
      for (const auto& d : *list) {
        if (d.uid == *preferredUID && d.inputChannels > 0) {
          route.preferredInputTransport = d.transport.value_or(0);
          break;
        }
      }
    }
  }
  return route;
}

bool SystemOutputDucker::decideDuck(uint32_t outputDevice, const std::optional<std::string>& preferredUID,
                                    const std::string& purpose) {
  const MediaRoute route = mediaRoute(outputDevice, preferredUID);
  const bool skip = route.isHeadphonesWithBuiltInMic();
  env_.routeLog(purpose + " decision=" + (skip ? "skip" : "proceed") + " " + route.routeDescription());
  return skip;
}

void SystemOutputDucker::begin(std::function<void()> completion) {
  auto preferred = env_.preferredInputDeviceUID ? env_.preferredInputDeviceUID() : std::nullopt;
  AudioExecutor* main = env_.main;
  env_.queue->post([this, preferred, main, completion = std::move(completion)] {
    duckOnQueue(preferred);
    if (completion) main->post(completion);
  });
}

void SystemOutputDucker::duckOnQueue(const std::optional<std::string>& preferredUID) {
  if (active_) return;
  auto device = env_.system->defaultOutputDevice();
  if (!device) return;
  if (decideDuck(*device, preferredUID, "duck")) return;
  auto volume = env_.system->outputVolume(*device);
  if (!volume || !validVolume(*volume)) return;
  auto info = env_.system->device(*device);
  if (!info || info->uid.empty()) return;
  if (!env_.system->hasOutputVolume(*device)) return;
  // Remember first, so a crash right after the write still restores.
  capturedDeviceUID_ = info->uid;
  savedVolume_ = *volume;
  writeStateFile();
  if (!env_.system->setOutputVolume(*device, 0.0f)) {
    capturedDeviceUID_.reset();
    savedVolume_.reset();
    removeStateFile();
    return;
  }
  active_ = true;
}

void SystemOutputDucker::restoreOnQueue() {
  if (!active_) return;
  if (capturedDeviceUID_ && savedVolume_ && validVolume(*savedVolume_)) {
    auto id = deviceWithUID(*capturedDeviceUID_);
    if (id && *id != 0 && env_.system->hasOutputVolume(*id)) env_.system->setOutputVolume(*id, *savedVolume_);
  }
  capturedDeviceUID_.reset();
  savedVolume_.reset();
  active_ = false;
  removeStateFile();
}

void SystemOutputDucker::end(std::function<void()> completion) {
  AudioExecutor* main = env_.main;
  env_.queue->post([this, main, completion = std::move(completion)] {
    restoreOnQueue();
    if (completion) main->post(completion);
  });
}

void SystemOutputDucker::endImmediately() {
  env_.queue->runSync([this] { restoreOnQueue(); });
}

void SystemOutputDucker::isRoutedToHeadphonesWithBuiltInMic(std::function<void(bool)> completion) {
  auto preferred = env_.preferredInputDeviceUID ? env_.preferredInputDeviceUID() : std::nullopt;
  AudioExecutor* main = env_.main;
  env_.routeQueue->post([this, preferred, main, completion = std::move(completion)] {
    bool skip = false;
    if (auto device = env_.system->defaultOutputDevice()) {
      skip = decideDuck(*device, preferred, "pause");
    } else {
      env_.routeLog("pause decision=proceed output=unreadable");
    }
    main->post([completion, skip] { completion(skip); });
  });
}

void SystemOutputDucker::writeStateFile() {
  if (env_.stateFilePath.empty() || !capturedDeviceUID_ || !savedVolume_) return;
  const std::string path = env_.stateFilePath;
  const std::string dir = path.substr(0, path.find_last_of('/'));
  if (!dir.empty()) {
    // Create missing parents, private to the user.
    for (size_t pos = 1; pos != std::string::npos;) {
      pos = dir.find('/', pos + 1);
      ::mkdir(dir.substr(0, pos).c_str(), 0700);
    }
  }
  const std::string text = nlohmann::json{{"uid", *capturedDeviceUID_}, {"volume", *savedVolume_}}.dump();
  const std::string tmp = path + ".tmp";
  ::unlink(tmp.c_str());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!written || !synced || ::rename(tmp.c_str(), path.c_str()) != 0) ::unlink(tmp.c_str());
}

void SystemOutputDucker::removeStateFile() {
  if (!env_.stateFilePath.empty()) ::unlink(env_.stateFilePath.c_str());
}

void SystemOutputDucker::restoreFromStateFile() {
  if (env_.stateFilePath.empty()) return;
  const int fd = ::open(env_.stateFilePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  std::string text;
  char buf[512];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < 4096;) text.append(buf, static_cast<size_t>(n));
  ::close(fd);
  try {
    const auto json = nlohmann::json::parse(text);
    const std::string uid = json.at("uid").get<std::string>();
    const float volume = json.at("volume").get<float>();
    if (validVolume(volume)) {
      auto id = deviceWithUID(uid);
      // Only put back what this ducker took: a volume the user has changed since stays.
      if (id && env_.system->hasOutputVolume(*id)) {
        auto current = env_.system->outputVolume(*id);
        if (current && *current == 0.0f) {
          env_.system->setOutputVolume(*id, volume);
          env_.routeLog("restore decision=restored output volume left ducked by an earlier run");
        }
      }
    }
  } catch (const std::exception&) {
    // An unreadable file is dropped below.
  }
  removeStateFile();
}

}  // namespace zorel
