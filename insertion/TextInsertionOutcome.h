// The result of one paste delivery into the front application, and why a
// failed one failed. Plain values; thread-compatible.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zorel {

enum class TextInsertionFailure {
  targetUnavailable,
  eventCreationFailed,
  modifiersHeld,
  queueBusy,
  accessibilityRequired,
  clipboardUnavailable,
  clipboardBusy,
  clipboardTimedOut,
  clipboardChanged,
  clipboardRestorationFailed,
  deliveryUnconfirmed,
  noTextFieldFocused,
  caretMoved,
};

inline constexpr std::array<TextInsertionFailure, 13> kAllTextInsertionFailures{
    TextInsertionFailure::targetUnavailable,     TextInsertionFailure::eventCreationFailed,
    TextInsertionFailure::modifiersHeld,         TextInsertionFailure::queueBusy,
    TextInsertionFailure::accessibilityRequired, TextInsertionFailure::clipboardUnavailable,
    TextInsertionFailure::clipboardBusy,         TextInsertionFailure::clipboardTimedOut,
    TextInsertionFailure::clipboardChanged,      TextInsertionFailure::clipboardRestorationFailed,
    TextInsertionFailure::deliveryUnconfirmed,   TextInsertionFailure::noTextFieldFocused,
    TextInsertionFailure::caretMoved,
};

// The case name, as reports carry it ("targetUnavailable", "clipboardBusy").
constexpr std::string_view caseName(TextInsertionFailure failure) {
  switch (failure) {
    case TextInsertionFailure::targetUnavailable: return "targetUnavailable";
    case TextInsertionFailure::eventCreationFailed: return "eventCreationFailed";
    case TextInsertionFailure::modifiersHeld: return "modifiersHeld";
    case TextInsertionFailure::queueBusy: return "queueBusy";
    case TextInsertionFailure::accessibilityRequired: return "accessibilityRequired";
    case TextInsertionFailure::clipboardUnavailable: return "clipboardUnavailable";
    case TextInsertionFailure::clipboardBusy: return "clipboardBusy";
    case TextInsertionFailure::clipboardTimedOut: return "clipboardTimedOut";
    case TextInsertionFailure::clipboardChanged: return "clipboardChanged";
    case TextInsertionFailure::clipboardRestorationFailed: return "clipboardRestorationFailed";
    case TextInsertionFailure::deliveryUnconfirmed: return "deliveryUnconfirmed";
    case TextInsertionFailure::noTextFieldFocused: return "noTextFieldFocused";
    case TextInsertionFailure::caretMoved: return "caretMoved";
  }
  return "unknown";
}

// The heading of the recovery card; an absent or empty application name
// selects the short form.
std::string textInsertionFailureTitle(TextInsertionFailure failure, const std::optional<std::string>& applicationName);
// The explanation under the heading.
std::string_view textInsertionFailureMessage(TextInsertionFailure failure);

// failed (with its cause), pasteCommandPosted, cancelled or emptyText.
struct TextInsertionOutcome {
  struct Failed {
    TextInsertionFailure failure;
    bool operator==(const Failed&) const = default;
  };
  struct PasteCommandPosted {
    bool operator==(const PasteCommandPosted&) const = default;
  };
  struct Cancelled {
    bool operator==(const Cancelled&) const = default;
  };
  struct EmptyText {
    bool operator==(const EmptyText&) const = default;
  };
  std::variant<Failed, PasteCommandPosted, Cancelled, EmptyText> value;

  static TextInsertionOutcome failed(TextInsertionFailure f) { return {Failed{f}}; }
  static TextInsertionOutcome pasteCommandPosted() { return {PasteCommandPosted{}}; }
  static TextInsertionOutcome cancelled() { return {Cancelled{}}; }
  static TextInsertionOutcome emptyText() { return {EmptyText{}}; }
  bool operator==(const TextInsertionOutcome&) const = default;
};

}  // namespace zorel
