// What an adapter reports while it prepares a voice model: checkingCache,
// downloading (a fraction 0...1 and an optional text for the user), loading,
// ready; idle is the resting value of whoever keeps the last state.
// Two downloading states are equal only when progress (exactly) and message
// (absent only equals absent) are.
//
// Plain value; thread-compatible.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zorel {

struct TranscriptionPreparationState {
  enum class Kind { downloading, idle, checkingCache, loading, ready };

  Kind kind = Kind::idle;
  double progress = 0;                 // downloading only
  std::optional<std::string> message;  // downloading only

  static TranscriptionPreparationState downloading(double progress, std::optional<std::string> message) {
    return {Kind::downloading, progress, std::move(message)};
  }
  static TranscriptionPreparationState idle() { return {Kind::idle, 0, std::nullopt}; }
  static TranscriptionPreparationState checkingCache() { return {Kind::checkingCache, 0, std::nullopt}; }
  static TranscriptionPreparationState loading() { return {Kind::loading, 0, std::nullopt}; }
  static TranscriptionPreparationState ready() { return {Kind::ready, 0, std::nullopt}; }

  friend bool operator==(const TranscriptionPreparationState& a, const TranscriptionPreparationState& b) {
    if (a.kind != b.kind) return false;
    return a.kind != Kind::downloading || (a.progress == b.progress && a.message == b.message);
  }
};

// Receives preparation states; the batch adapter calls it on the main actor,
// download relays on the thread that reported the progress.
using PreparationProgressHandler = std::function<void(const TranscriptionPreparationState&)>;

}  // namespace zorel
