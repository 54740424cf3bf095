#include "insertion/TextInsertionOutcome.h"

namespace zorel {

std::string textInsertionFailureTitle(TextInsertionFailure failure, const std::optional<std::string>& applicationName) {
  const bool named = applicationName && !applicationName->empty();
  switch (failure) {
    case TextInsertionFailure::clipboardRestorationFailed:
    case TextInsertionFailure::deliveryUnconfirmed:
      return named ? "Didn't land in " + *applicationName + "?" : "Didn't land?";
    case TextInsertionFailure::noTextFieldFocused:
      return "No text field to paste into";
    case TextInsertionFailure::accessibilityRequired:
      return "Zorel needs Accessibility to paste";
    case TextInsertionFailure::targetUnavailable:
    case TextInsertionFailure::eventCreationFailed:
    case TextInsertionFailure::modifiersHeld:
    case TextInsertionFailure::queueBusy:
    case TextInsertionFailure::clipboardUnavailable:
    case TextInsertionFailure::clipboardBusy:
    case TextInsertionFailure::clipboardTimedOut:
    case TextInsertionFailure::clipboardChanged:
    case TextInsertionFailure::caretMoved:
      return named ? "Didn't paste into " + *applicationName : "Didn't paste";
  }
  return "Didn't paste";
}

std::string_view textInsertionFailureMessage(TextInsertionFailure failure) {
  switch (failure) {
    case TextInsertionFailure::targetUnavailable:
    case TextInsertionFailure::eventCreationFailed:
    case TextInsertionFailure::queueBusy:
    case TextInsertionFailure::caretMoved:
      return "Zorel couldn't insert your text into the active app. You can view and copy it manually.";
    case TextInsertionFailure::modifiersHeld:
      return "Release the keyboard modifiers before inserting text. Your text is available below.";
    case TextInsertionFailure::accessibilityRequired:
      return "Turn on accessibility support in your desktop's settings (Settings → Accessibility) and allow Zorel "
             "to send keystrokes to insert text.";
    case TextInsertionFailure::clipboardUnavailable:
      return "Zorel couldn't safely preserve your clipboard, so no paste was requested. Select this text and press "
             "Ctrl+C to replace your clipboard, then paste it manually.";
    case TextInsertionFailure::clipboardBusy:
      return "Your clipboard is still busy, so no paste was requested. Your text is available below to copy and "
             "paste manually.";
    case TextInsertionFailure::clipboardTimedOut:
      return "Your clipboard took too long to respond, so no paste was requested. Your text is available below to "
             "copy and paste manually.";
    case TextInsertionFailure::clipboardChanged:
      return "You copied something else before Zorel could paste, so nothing was pasted and your clipboard was left "
             "alone. Select and copy this text to paste it manually.";
    case TextInsertionFailure::clipboardRestorationFailed:
      return "Zorel couldn't restore the previous clipboard. Text may already be pasted; check the target before "
             "trying again.";
    case TextInsertionFailure::deliveryUnconfirmed:
      return "Paste delivery was interrupted and couldn't be confirmed. Check the target before pasting again.";
    case TextInsertionFailure::noTextFieldFocused:
      return "No text field was focused, so Zorel didn't paste. Click where you want the text, then paste it "
             "manually.";
  }
  return "";
}

}  // namespace zorel
