// Notices of the dictation overlay: short cards keyed by their kind, with the
// optional download progress of the voice model and the AI failure (with its
// follow-up action) they may carry, and their user texts. Value types;
// thread-compatible.
#pragma once

#include "settings/AIProviderSource.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zorel {

struct OverlayNotice {
  enum class Kind {
    draftNeedsProvider,
    draftNeedsScreen,
    draftFailed,
    draftSelectionHasKey,
    enhanceNeedsProvider,
    aiKeyLocked,
    clipboardHadNoText,
    returnNotSent,
    accessibilityOff,
    microphoneOff,
    voiceModelDownloading,
    voiceModelNeedsConnection,
    aiFailed,
  };
  static const std::array<Kind, 13>& allKinds();
  // The identifier used in presentation reasons and traces ("draftFailed").
  static std::string_view identifier(Kind kind);
  static std::optional<Kind> kindFromIdentifier(std::string_view raw);

  struct AIFailure {
    // Offer to unlock the saved key of this provider.
    struct UnlockKey {
      AIProviderSource provider;
      bool operator==(const UnlockKey&) const = default;
    };
    struct OpenEnhance {
      bool operator==(const OpenEnhance&) const = default;
    };
    struct ManageUsage {
      bool operator==(const ManageUsage&) const = default;
    };
    struct AddCredits {
      bool operator==(const AddCredits&) const = default;
    };
    // unlockKey, openEnhance, manageUsage, addCredits.
    using Action = std::variant<UnlockKey, OpenEnhance, ManageUsage, AddCredits>;
    static std::string_view buttonTitle(const Action& action);

    std::string message;
    std::optional<Action> action;
    bool operator==(const AIFailure&) const = default;
  };

  Kind kind = Kind::aiFailed;
  std::optional<double> downloadProgress;  // fraction 0...1, voiceModelDownloading only
  std::optional<AIFailure> aiFailure;      // aiFailed only

  // The text the card shows and its action button's title (none: no button).
  std::string message() const;
  std::optional<std::string> actionTitle() const;

  bool operator==(const OverlayNotice&) const = default;
};

}  // namespace zorel
