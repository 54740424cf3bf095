// The errors the recognizer adapters share, with the texts the user sees.
//
//   throw TranscriptionError::audioTooShort(0.12);
//   // what(): "Audio too short for transcription (0.12 seconds, minimum 0.30 seconds required)"
//
// Callers tell the cases apart by kind(); modelNotAvailableOffline is what
// preparation raises when a model must be downloaded while offline.
// Immutable; thread-safe.
#pragma once

#include <stdexcept>
#include <string>

namespace zorel {

class TranscriptionError : public std::runtime_error {
 public:
  enum class Kind { audioTooShort, modelNotAvailableOffline };

  static constexpr double kMinimumDurationSeconds = 0.3;

  static TranscriptionError audioTooShort(double durationSeconds);
  static TranscriptionError modelNotAvailableOffline();

  Kind kind() const noexcept { return kind_; }
  // audioTooShort only: the duration the adapter measured, in seconds.
  double duration() const noexcept { return duration_; }
  // The localized description (also what()).
  std::string errorDescription() const { return what(); }
  std::string recoverySuggestion() const;

 private:
  TranscriptionError(Kind kind, const std::string& description, double duration)
      : std::runtime_error(description), kind_(kind), duration_(duration) {}
  Kind kind_;
  double duration_ = 0;
};

}  // namespace zorel
