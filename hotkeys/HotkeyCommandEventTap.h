// The command tap of the global hotkey manager: over the system-wide key
// source it reports Escape while a recording runs (and asks the source to
// hold Escape back from other applications meanwhile), Ctrl+Super+V (paste the
// last transcription), and every ordinary key-down with its time and flags,
// so that a modifier used in a key chord does not start dictation.
//
// The owner's callbacks live in a registration token kept in a process-wide
// registry; key events look the token up by its id, so unregistering (which
// deactivates the token) makes events still in flight find nothing to call.
//
//   HotkeyCommandEventTap tap(keys);
//   tap.registerCallbacks(onEscape, onPaste, onChordKey);
//   tap.setRecording(true);
//
// The instance is main-thread only; the registry and tokens are thread-safe
// (each under its own mutex, never nested).
#pragma once

#include "platform/globalkeys/GlobalKeys.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zorel {

struct HotkeyTapKeyDown {
  double uptime = 0;                       // seconds, CLOCK_MONOTONIC
  std::uint64_t modifierFlagsRawValue = 0; // device side bits included
  bool operator==(const HotkeyTapKeyDown&) const = default;
};

class HotkeyCommandEventTapCallbackToken : public std::enable_shared_from_this<HotkeyCommandEventTapCallbackToken> {
 public:
  struct State {
    bool isActive = true;
    bool isRecording = false;
    bool watchesChordKeys = false;
    std::function<void()> onEscape;
    std::function<void()> onPasteLastTranscription;
    std::function<void(double)> onChordKey;
    std::vector<HotkeyTapKeyDown> recentKeyDowns;
  };

  HotkeyCommandEventTapCallbackToken(std::function<void()> onEscape, std::function<void()> onPaste,
                                     std::function<void(double)> onChordKey);
  void deactivate();
  void setRecording(bool value);
  void setWatchesChordKeys(bool value);
  bool isActive() const;
  bool isRecording() const;
  // Key-downs at or after `since`, oldest first.
  std::vector<HotkeyTapKeyDown> recentKeyDowns(double since) const;
  // Handles one key event from the source (main actor).
  void handleEvent(const platform::GlobalKeyEvent& event);

  static bool isChordExcluded(std::uint16_t keyCode);

 private:
  mutable std::mutex mutex_;  // guards state_
  State state_;
};

class HotkeyCommandEventTapCallbackRegistry {
 public:
  static HotkeyCommandEventTapCallbackRegistry& shared();
  std::uint64_t add(std::shared_ptr<HotkeyCommandEventTapCallbackToken> token);
  std::shared_ptr<HotkeyCommandEventTapCallbackToken> remove(std::uint64_t id);
  std::shared_ptr<HotkeyCommandEventTapCallbackToken> token(std::uint64_t id) const;

 private:
  mutable std::mutex mutex_;  // guards nextRegistrationID_ and tokens_
  std::uint64_t nextRegistrationID_ = 1;
  std::map<std::uint64_t, std::shared_ptr<HotkeyCommandEventTapCallbackToken>> tokens_;
};

class HotkeyCommandEventTap {
 public:
  explicit HotkeyCommandEventTap(std::shared_ptr<platform::GlobalKeys> keys);
  ~HotkeyCommandEventTap();
  HotkeyCommandEventTap(const HotkeyCommandEventTap&) = delete;
  HotkeyCommandEventTap& operator=(const HotkeyCommandEventTap&) = delete;

  // True when the source observes keys and the registration is live.
  bool registerCallbacks(std::function<void()> onEscape, std::function<void()> onPasteLastTranscription,
                         std::function<void(double)> onChordKey);
  void unregister();
  void setRecording(bool recording);
  void setWatchesChordKeys(bool watches);
  std::vector<HotkeyTapKeyDown> recentKeyDowns(double since) const;
  std::optional<std::uint64_t> callbackRegistrationID() const { return registrationID_; }

 private:
  std::shared_ptr<platform::GlobalKeys> keys_;
  std::unique_ptr<platform::GlobalKeys::Subscription> subscription_;
  std::optional<std::uint64_t> registrationID_;
};

}  // namespace zorel
