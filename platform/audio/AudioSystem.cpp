#include "platform/audio/AudioSystem.h"

namespace zorel::platform {

std::optional<AudioDeviceInfo> AudioSystem::device(uint32_t deviceID) {
  auto list = devices();
  if (!list || deviceID == 0) return std::nullopt;
  for (auto& d : *list)
    if (d.id == deviceID) return d;
  return std::nullopt;
}

std::optional<AudioDeviceInfo> AudioSystem::deviceWithUID(const std::string& uid) {
  auto list = devices();
  if (!list) return std::nullopt;
  for (auto& d : *list)
    if (d.uid == uid) return d;
  return std::nullopt;
}

}  // namespace zorel::platform
