#include "quickactions/IntentDictationError.h"

namespace zorel {

std::string_view IntentDictationError::text(Kind kind) {
  switch (kind) {
    case Kind::alreadyWaiting:
      return "Another Dictate with Zorel action is already waiting for a dictation. Finish or cancel that one "
             "first.";
    case Kind::busy:
      return "Zorel is already recording or finishing a dictation. Run the shortcut again once it's done.";
    case Kind::notSetUp:
      return "Finish setting up Zorel first: open Zorel from the tray and complete setup.";
    case Kind::notReady: return "Zorel is still starting up. Run the shortcut again in a moment.";
    case Kind::shortcutUnavailable:
      return "Zorel's dictation shortcut isn't running, so there would be no way to stop the dictation. Let "
             "Zorel read the keyboard: add yourself to the \"input\" group, or turn on the accessibility bus in "
             "your desktop's settings.";
    case Kind::microphonePermission:
      return "Zorel can't use the microphone. Check that a microphone is connected and not muted in your "
             "desktop's sound settings, then run the shortcut again.";
    case Kind::voiceModelNotReady:
      return "Zorel's voice model isn't ready yet. Wait for it to finish downloading, then run the shortcut "
             "again.";
    case Kind::couldNotStart: return "Zorel couldn't start recording. Check your microphone and try again.";
    case Kind::cancelled: return "The dictation was cancelled, so there's no text to return.";
    case Kind::noSpeech: return "Zorel didn't hear any words.";
    case Kind::transcriptionFailed:
      return "Zorel couldn't transcribe the recording. It's kept on the overlay card so you can try again.";
    case Kind::timedOut: return "The dictation ran too long without being stopped, so Zorel cancelled it.";
    case Kind::aiUnavailable:
      return "AI cleanup isn't available: turn it on in Zorel's Enhance settings and set up an AI provider, or "
             "choose a different Cleanup.";
  }
  return "";
}

std::string_view IntentDictationError::name(Kind kind) {
  switch (kind) {
    case Kind::alreadyWaiting: return "AlreadyWaiting";
    case Kind::busy: return "Busy";
    case Kind::notSetUp: return "NotSetUp";
    case Kind::notReady: return "NotReady";
    case Kind::shortcutUnavailable: return "ShortcutUnavailable";
    case Kind::microphonePermission: return "MicrophonePermission";
    case Kind::voiceModelNotReady: return "VoiceModelNotReady";
    case Kind::couldNotStart: return "CouldNotStart";
    case Kind::cancelled: return "Cancelled";
    case Kind::noSpeech: return "NoSpeech";
    case Kind::transcriptionFailed: return "TranscriptionFailed";
    case Kind::timedOut: return "TimedOut";
    case Kind::aiUnavailable: return "AIUnavailable";
  }
  return "";
}

}  // namespace zorel
