// Why a dictation asked for over the session bus gave no text, with the text
// the caller is shown.
// Plain value; thread-safe.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace zorel {

class IntentDictationError : public std::exception {
 public:
  enum class Kind {
    alreadyWaiting,
    busy,
    notSetUp,
    notReady,
    shortcutUnavailable,
    microphonePermission,
    voiceModelNotReady,
    couldNotStart,
    cancelled,
    noSpeech,
    transcriptionFailed,
    timedOut,
    aiUnavailable,
  };

  explicit IntentDictationError(Kind kind) : kind_(kind) {}
  Kind kind() const { return kind_; }
  const char* what() const noexcept override { return text(kind_).data(); }
  // The user text of each kind.
  static std::string_view text(Kind kind);
  // "AlreadyWaiting", "Busy", ...: the last part of the D-Bus error name.
  static std::string_view name(Kind kind);

  bool operator==(const IntentDictationError& o) const { return kind_ == o.kind_; }

 private:
  Kind kind_;
};

}  // namespace zorel
