#include "overlay/OverlayNotice.h"

#include <cmath>

namespace zorel {

const std::array<OverlayNotice::Kind, 13>& OverlayNotice::allKinds() {
  static const std::array<Kind, 13> kinds{
      Kind::draftNeedsProvider,   Kind::draftNeedsScreen,      Kind::draftFailed,
      Kind::draftSelectionHasKey, Kind::enhanceNeedsProvider,  Kind::aiKeyLocked,
      Kind::clipboardHadNoText,   Kind::returnNotSent,         Kind::accessibilityOff,
      Kind::microphoneOff,        Kind::voiceModelDownloading, Kind::voiceModelNeedsConnection,
      Kind::aiFailed};
  return kinds;
}

std::string_view OverlayNotice::identifier(Kind kind) {
  switch (kind) {
    case Kind::draftNeedsProvider: return "draftNeedsProvider";
    case Kind::draftNeedsScreen: return "draftNeedsScreen";
    case Kind::draftFailed: return "draftFailed";
    case Kind::draftSelectionHasKey: return "draftSelectionHasKey";
    case Kind::enhanceNeedsProvider: return "enhanceNeedsProvider";
    case Kind::aiKeyLocked: return "aiKeyLocked";
    case Kind::clipboardHadNoText: return "clipboardHadNoText";
    case Kind::returnNotSent: return "returnNotSent";
    case Kind::accessibilityOff: return "accessibilityOff";
    case Kind::microphoneOff: return "microphoneOff";
    case Kind::voiceModelDownloading: return "voiceModelDownloading";
    case Kind::voiceModelNeedsConnection: return "voiceModelNeedsConnection";
    case Kind::aiFailed: return "aiFailed";
  }
  return {};
}

std::optional<OverlayNotice::Kind> OverlayNotice::kindFromIdentifier(std::string_view raw) {
  for (auto k : allKinds())
    if (identifier(k) == raw) return k;
  return std::nullopt;
}

std::string_view OverlayNotice::AIFailure::buttonTitle(const Action& action) {
  struct V {
    std::string_view operator()(const UnlockKey&) const { return "Unlock"; }
    std::string_view operator()(const OpenEnhance&) const { return "Open Enhance"; }
    std::string_view operator()(const ManageUsage&) const { return "Manage usage"; }
    std::string_view operator()(const AddCredits&) const { return "Add credits"; }
  };
  return std::visit(V{}, action);
}

std::string OverlayNotice::message() const {
  switch (kind) {
    case Kind::draftNeedsProvider: return "Draft needs an AI provider.";
    case Kind::draftNeedsScreen: return "Draft reads your screen for context. Turn on screen reading to use it.";
    case Kind::draftFailed: return "Draft didn\u2019t come back, so nothing was pasted.";
    case Kind::draftSelectionHasKey: return "Draft skipped: the selection contains a key.";
    case Kind::enhanceNeedsProvider: return "Enhance needs an AI provider.";
    case Kind::aiKeyLocked: return "Zorel couldn\u2019t unlock your saved API key.";
    case Kind::clipboardHadNoText: return "Clipboard had no text, so nothing was dropped in.";
    case Kind::returnNotSent: return "Return wasn\u2019t sent. Focus a text field and check Accessibility.";
    case Kind::accessibilityOff: return "Accessibility is off, so Zorel can't hear your shortcut.";
    case Kind::microphoneOff: return "Microphone is off, so Zorel can't hear you.";
    case Kind::voiceModelDownloading: {
      if (!downloadProgress) return "The voice model is still downloading. Dictation works once it\u2019s done.";
      // Producers pass fractions 0...1; anything else is shown clamped.
      double p = *downloadProgress;
      if (!std::isfinite(p)) p = 0;
      p = std::min(1.0, std::max(0.0, p));
      const long percent = static_cast<long>(std::floor(p * 100));
      return "The voice model is still downloading (" + std::to_string(percent) +
             "%). Dictation works once it\u2019s done.";
    }
    case Kind::voiceModelNeedsConnection: return "Connect to the internet to download the voice model.";
    case Kind::aiFailed: return aiFailure ? aiFailure->message : "The AI didn\u2019t answer.";
  }
  return {};
}

std::optional<std::string> OverlayNotice::actionTitle() const {
  switch (kind) {
    case Kind::draftNeedsProvider:
    case Kind::enhanceNeedsProvider: return "Set up";
    case Kind::draftNeedsScreen: return "Turn on";
    case Kind::draftFailed: return "Try again";
    case Kind::aiKeyLocked: return "Unlock";
    case Kind::accessibilityOff:
    case Kind::microphoneOff: return "Fix";
    case Kind::aiFailed:
      if (aiFailure && aiFailure->action) return std::string(AIFailure::buttonTitle(*aiFailure->action));
      return std::nullopt;
    case Kind::draftSelectionHasKey:
    case Kind::clipboardHadNoText:
    case Kind::returnNotSent:
    case Kind::voiceModelDownloading:
    case Kind::voiceModelNeedsConnection: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace zorel
