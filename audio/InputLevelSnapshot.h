#pragma once
// Whether the user is still speaking, as the capture engine and the file
// recorder report it to the recording service and the hotkey logic.
// Thread-compatible value type.
#include <cstdint>
#include <optional>

namespace zorel {

inline constexpr float kSpeechFloorDb = -35.0f;

struct InputLevelSnapshot {
  int64_t sequence = 0;
  bool isAboveSpeechFloor = false;  // latest level at least -35 dB
  double capturedSeconds = 0;       // timeline position of the newest audio, in flight included
  double processedSeconds = 0;
  std::optional<double> trailingQuietStartSeconds;
  bool timelineUnavailable = false;
  bool operator==(const InputLevelSnapshot&) const = default;
};

}  // namespace zorel
