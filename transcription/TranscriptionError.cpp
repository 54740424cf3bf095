#include "transcription/TranscriptionError.h"

#include <cstdio>

namespace zorel {
namespace {

std::string twoDecimals(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return buffer;
}

}  // namespace

TranscriptionError TranscriptionError::audioTooShort(double durationSeconds) {
  return TranscriptionError(Kind::audioTooShort,
                            "Audio too short for transcription (" + twoDecimals(durationSeconds) +
                                " seconds, minimum " + twoDecimals(kMinimumDurationSeconds) + " seconds required)",
                            durationSeconds);
}

TranscriptionError TranscriptionError::modelNotAvailableOffline() {
  return TranscriptionError(Kind::modelNotAvailableOffline,
                            "Speech recognition model not available. Please connect to the internet to download it.",
                            0);
}

std::string TranscriptionError::recoverySuggestion() const {
  switch (kind_) {
    case Kind::audioTooShort: return "Hold the record button longer to capture more audio.";
    case Kind::modelNotAvailableOffline:
      return "Connect to WiFi or cellular data, then try again. Once downloaded, the model works offline.";
  }
  return {};
}

}  // namespace zorel
