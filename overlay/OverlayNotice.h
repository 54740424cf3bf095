// Notices of the dictation overlay, as far as the alert service needs them:
// the follow-up action offered with an AI-failure notice. Value types.
#pragma once

#include "settings/AIProviderSource.h"

#include <variant>

namespace zorel {

struct OverlayNotice {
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
  };
};

}  // namespace zorel
