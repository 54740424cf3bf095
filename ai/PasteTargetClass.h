// Whether the focused element of the front application can take a paste:
// `editable`, `likelyEditable` or `notEditable` (only the last blocks a paste).
//
//   auto cls = PasteTargetClass::classify({.focusedElement = true, .role = "AXButton"}, true);
//
// Identities are the running-application identities of platform/frontapp
// (Flatpak/snap/scope application ids, else window classes), compared
// without regard to case.
// Plain functions; thread-safe.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zorel {

enum class PasteTargetClassValue { editable, likelyEditable, notEditable };

struct PasteTargetFacts {
  std::optional<bool> focusedElement;
  std::optional<std::string> role;
  std::optional<bool> valueSettable;
  std::optional<std::string> identity;
};

struct PasteTargetClass {
  using Value = PasteTargetClassValue;
  static constexpr std::array<std::string_view, 4> editableRoles = {"AXTextField", "AXTextArea", "AXComboBox",
                                                                   "AXSearchField"};
  // Terminals take a paste whatever their accessibility tree says.
  static constexpr std::array<std::string_view, 11> terminalIdentities = {
      "org.gnome.Terminal", "org.gnome.Console", "org.kde.konsole", "Alacritty", "dev.warp.Warp", "Hyper",
      "kitty", "org.wezfurlong.wezterm", "com.mitchellh.ghostty", "XTerm", "xterm"};
  // File managers: with nothing focused they have no text to paste into.
  static constexpr std::array<std::string_view, 5> fileManagerIdentities = {
      "org.gnome.Nautilus", "org.kde.dolphin", "nemo", "thunar", "pcmanfm"};

  static bool isTerminal(const std::optional<std::string>& identity);
  static bool isFileManager(const std::optional<std::string>& identity);
  static Value classify(const PasteTargetFacts& facts, bool guardsEnabled);
  static std::string_view name(Value value);
};

}  // namespace zorel
